#pragma once
// Helpers of the loader tests: fixtures, temporary project files.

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
