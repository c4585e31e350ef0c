#pragma once
// The loopback stand-in for the map's web services (map_services.py): tiles,
// geocoding, reverse geocoding and elevation, answering every result kind.

#include <QProcess>
#include <QString>

class MapServiceServer {
public:
    MapServiceServer()
    {
        process_.start(QStringLiteral("python3"), {QStringLiteral(KESTRO_SOURCE_DIR "/tests/support/map_services.py")});
        if (!process_.waitForStarted(10000)) return;
        // the first line is the port; a busy machine may take a while to get there
        for (int i = 0; i < 60 && !process_.canReadLine(); ++i) process_.waitForReadyRead(500);
        if (process_.canReadLine()) port_ = process_.readLine().trimmed().toInt();
    }
    ~MapServiceServer()
    {
        process_.kill();
        process_.waitForFinished(3000);
    }
    bool running() const { return port_ > 0; }
    QString url(const QString& path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(path); }

private:
    QProcess process_;
    int port_ = 0;
};
