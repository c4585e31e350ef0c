#pragma once
// Helpers of the loader tests: fixtures, temporary project files.

#include "controls/TAForm.h"
#include "loader/FormsLoader.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

inline QString fixture(const QString& name)
{
    return QStringLiteral(KESTRO_TEST_DIR "/fixtures/") + name;
}

// A forms.xml written into a private temporary folder.
class TempForms {
public:
    explicit TempForms(const QByteArray& xml, const QString& name = QStringLiteral("forms.xml"))
    {
        path_ = dir_.filePath(name);
        QFile f(path_);
        f.open(QIODevice::WriteOnly);
        f.write(xml);
    }
    const QString& path() const { return path_; }
    QString dir() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
    QString path_;
};

// A fixture file loaded onto a main window; the forms after it are freed at the end.
class LoadedForms : public testing::Test {
protected:
    void load(const char* file, int dpi = 96)
    {
        kestro::loader::LoadOptions options;
        options.screenDpi = dpi;
        result = kestro::loader::loadFormsXml(&main, fixture(QString::fromLatin1(file)), options);
        ASSERT_TRUE(result.ok) << qPrintable(result.error.text());
    }
    void TearDown() override { qDeleteAll(result.forms.mid(1)); }

    TAForm main;
    kestro::loader::LoadResult result;
};
