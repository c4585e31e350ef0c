#pragma once
// Shared by the database tests: readable Qt strings in failures, scoped
// environment variables, fixture files, and the logged Ui mode with its
// boxes read back.

#include "platform/core/Ui.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <ostream>

#include <gtest/gtest.h>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) { *os << '[' << l.join(u'|').toStdString() << ']'; }

namespace kestro::test {

// Sets one environment variable for the life of the object.
class EnvVar {
public:
    EnvVar(const char* name, const QByteArray& value)
        : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name))
    {
        qputenv(name, value);
    }
    ~EnvVar()
    {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }
    EnvVar(const EnvVar&) = delete;
    EnvVar& operator=(const EnvVar&) = delete;

private:
    const char* name_;
    bool had_;
    QByteArray old_;
};

// Boxes are logged and answered from `answers` while the object lives.
class UiLog {
public:
    explicit UiLog(const QStringList& answers = {})
    {
        path_ = dir_.filePath(QStringLiteral("ui.log"));
        Ui::setLogForTests(path_, answers);
    }
    ~UiLog() { Ui::setLogForTests(QString(), {}); }
    UiLog(const UiLog&) = delete;
    UiLog& operator=(const UiLog&) = delete;

    QList<QJsonObject> boxes() const
    {
        QList<QJsonObject> out;
        QFile f(path_);
        if (!f.open(QIODevice::ReadOnly))
            return out;
        for (const QByteArray& line : f.readAll().split('\n')) {
            if (!line.trimmed().isEmpty())
                out << QJsonDocument::fromJson(line).object();
        }
        return out;
    }
    QStringList texts() const
    {
        QStringList out;
        for (const QJsonObject& b : boxes())
            out << b.value(QStringLiteral("text")).toString();
        return out;
    }

private:
    QTemporaryDir dir_;
    QString path_;
};

// Writes a fixture file, making its folder first.
inline void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

} // namespace kestro::test
