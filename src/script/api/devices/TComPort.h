#pragma once
// The serial-port component scripts make: published line settings, open and
// close, text and bytes written and read. Bytes arriving while OnRecieveData
// is attached go to it as text and are not read again; otherwise ReadString
// takes what has arrived, waiting up to ReadTimeout when nothing has. Text is
// 8-bit in the [Options] AnsiCodePage. The port runs on Qt SerialPort
// through the devices module, opened with the first Open.

#include "platform/devices/SerialModule.h"

#include <QObject>

#include <memory>

namespace kestro {

namespace api {
class Members;
void comPortMembers(Members& c);
} // namespace api

class TComPort : public QObject, private devices::SerialListener {
    Q_OBJECT
    Q_PROPERTY(QString Port READ port WRITE setPort)
    Q_PROPERTY(int BaudRate MEMBER baudRate_)
    Q_PROPERTY(int DataBits MEMBER dataBits_)
    Q_PROPERTY(int Parity MEMBER parity_)
    Q_PROPERTY(int StopBits MEMBER stopBits_)
    Q_PROPERTY(int FlowControl MEMBER flowControl_)
    Q_PROPERTY(int ReadTimeout MEMBER readTimeout_)
public:
    explicit TComPort(QObject* owner = nullptr);
    ~TComPort() override;

    QString port() const { return port_; }
    void setPort(const QString& p) { port_ = p; }
    // The device a port name stands for: a bare name in /dev, a path as given.
    static QString devicePath(const QString& port);

    bool Open();
    bool Close();
    bool connected() const;
    // Reads up to `count` characters into `str`; the number read.
    int ReadString(QString& str, int count);
    int WriteString(const QString& str);
    int WriteBytes(const QByteArray& bytes);
    // The names of the serial ports present; a script error when the
    // devices module cannot be opened.
    static QStringList GetComPorts();

signals:
    void OnRecieveData(const QString& Data);

private:
    void dataArrived() override;
    bool receiving() const;

    std::unique_ptr<devices::SerialPort> serial_;
    QString port_;
    int baudRate_ = 9600;
    int dataBits_ = 8;
    int parity_ = 0;
    int stopBits_ = 1;
    int flowControl_ = 0;
    int readTimeout_ = 100;
};

} // namespace kestro
