#pragma once
// A project folder, a private XDG_CONFIG_HOME and clean globals per test:
// the per-user settings store and the dialogs read both.

#include "database/Globals.h"
#include "database/Lang.h"

#include "test_helpers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace kestro::test {

class ProjectFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        config_ = std::make_unique<EnvVar>("XDG_CONFIG_HOME", QFile::encodeName(configDir()));
        project = root_.filePath(QStringLiteral("shop")) + u'/';
        QDir().mkpath(project);
        ProjectDir = project;
        SettingsDir = project;
        IsMySQL = false;
        LoadLanguage(false);
    }
    void TearDown() override
    {
        ProjectDir.clear();
        SettingsDir.clear();
        IsMySQL = false;
    }
    QString configDir() const { return root_.filePath(QStringLiteral("config")); }

    QTemporaryDir root_;
    std::unique_ptr<EnvVar> config_;
    QString project;
};

} // namespace kestro::test
