#pragma once
// A private X server (Xvfb) for the tests that need a real desktop
// connection: it picks a free display itself and stops with the object.
// Where Xvfb is missing or does not start, running() is false and the test
// skips.

#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

namespace kestro::test {

class XServer {
public:
    XServer()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
            return;
        // -displayfd: the server writes its display number once it takes clients
        server_.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"),
                                               QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                                               QStringLiteral("-screen"), QStringLiteral("0"),
                                               QStringLiteral("800x600x24")});
        if (!server_.waitForStarted(5000))
            return;
        QElapsedTimer clock;
        clock.start();
        while (!server_.canReadLine() && clock.elapsed() < 10000 && server_.state() == QProcess::Running)
            server_.waitForReadyRead(200);
        const QString number = QString::fromLatin1(server_.readLine()).trimmed();
        if (!number.isEmpty())
            display_ = u':' + number;
    }
    ~XServer()
    {
        if (server_.state() != QProcess::NotRunning) {
            server_.terminate();
            if (!server_.waitForFinished(5000))
                server_.kill();
            server_.waitForFinished(2000);
        }
    }
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    bool running() const { return !display_.isEmpty(); }
    QString display() const { return display_; }

    // Runs an X client on this display; true when it ended with 0.
    bool client(const QString& program, const QStringList& args, const QByteArray& input = {},
                QByteArray* output = nullptr) const
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display_);
        p.setProcessEnvironment(env);
        p.start(program, args);
        if (!p.waitForStarted(5000))
            return false;
        if (!input.isNull()) {
            p.write(input);
            p.closeWriteChannel();
        }
        if (!p.waitForFinished(10000)) {
            p.kill();
            p.waitForFinished(2000);
            return false;
        }
        if (output)
            *output = p.readAllStandardOutput();
        return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

private:
    QProcess server_;
    QString display_;
};

} // namespace kestro::test
