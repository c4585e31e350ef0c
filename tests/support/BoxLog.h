#pragma once
// The boxes shown while a BoxLog lives: logged instead of waiting for a
// person, answered from a list, and read back.

#include "platform/ui/Ui.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace kestro::test {

class BoxLog {
public:
    explicit BoxLog(const QStringList& answers = {}) : path_(dir_.filePath(QStringLiteral("ui.log")))
    {
        Ui::setLogForTests(path_, answers);
    }
    ~BoxLog() { Ui::setLogForTests(QString(), {}); }
    BoxLog(const BoxLog&) = delete;
    BoxLog& operator=(const BoxLog&) = delete;

    QList<QJsonObject> boxes() const
    {
        QList<QJsonObject> out;
        QFile f(path_);
        if (!f.open(QIODevice::ReadOnly))
            return out;
        for (const QByteArray& line : f.readAll().split('\n'))
            if (!line.trimmed().isEmpty())
                out << QJsonDocument::fromJson(line).object();
        return out;
    }
    // The text of each box, in order.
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

} // namespace kestro::test
