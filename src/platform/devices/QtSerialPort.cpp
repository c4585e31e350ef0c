// The devices module: serial ports on Qt SerialPort behind the interface of
// SerialModule.h.

#include "platform/devices/SerialModule.h"

#include <QSerialPort>
#include <QSerialPortInfo>

namespace kestro::devices {

namespace {

// The limit in milliseconds that write() waits for bytes to go out; when it runs out, write still
// returns the count that port_.write accepted.
constexpr int kWriteWaitMs = 2000;

class QtSerialPort final : public SerialPort {
public:
    explicit QtSerialPort(SerialListener* listener) : listener_(listener)
    {
        // readyRead is forwarded to the listener; port_ is a member, so the connection goes when
        // port_ is destroyed.
        QObject::connect(&port_, &QSerialPort::readyRead, [this] {
            if (listener_)
                listener_->dataArrived();
        });
    }
    ~QtSerialPort() override
    {
        // listener_ is cleared first, so a readyRead during close does not reach the listener.
        listener_ = nullptr;
        port_.close();
    }

    bool open(const SerialSettings& s, QString* error) override
    {
        // An open port is closed first, so open can be called again with new settings.
        port_.close();
        port_.setPortName(s.device);
        static constexpr QSerialPort::Parity parities[] = {QSerialPort::NoParity, QSerialPort::OddParity,
                                                           QSerialPort::EvenParity, QSerialPort::MarkParity,
                                                           QSerialPort::SpaceParity};
        static constexpr QSerialPort::FlowControl flows[] = {QSerialPort::NoFlowControl, QSerialPort::HardwareControl,
                                                             QSerialPort::SoftwareControl};
        // The port is opened before the line settings are applied; if any setter fails, the port
        // is closed again, so a failed open leaves it closed.
        if (!port_.open(QIODevice::ReadWrite)) {
            *error = port_.errorString();
            return false;
        }
        // Out-of-range settings are clamped, not rejected: dataBits 9 becomes 8, parity 7 becomes
        // index 4 (space), and any stopBits other than 2 means one stop bit.
        const bool set = port_.setBaudRate(s.baudRate) && port_.setDataBits(QSerialPort::DataBits(qBound(5, s.dataBits, 8)))
            && port_.setParity(parities[qBound(0, s.parity, 4)])
            && port_.setStopBits(s.stopBits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop)
            && port_.setFlowControl(flows[qBound(0, s.flowControl, 2)]);
        if (!set) {
            *error = port_.errorString();
            port_.close();
        }
        return set;
    }
    void close() override { port_.close(); }
    bool isOpen() const override { return port_.isOpen(); }
    qint64 bytesAvailable() const override { return port_.bytesAvailable(); }
    // Bytes already buffered count at once, without waiting.
    bool waitForData(int ms) override { return port_.bytesAvailable() > 0 || port_.waitForReadyRead(ms); }
    QByteArray read(qint64 max) override { return port_.read(max); }
    qint64 write(const QByteArray& data) override
    {
        const qint64 n = port_.write(data);
        if (n > 0)
            port_.waitForBytesWritten(kWriteWaitMs);
        return n;
    }

private:
    SerialListener* listener_;
    QSerialPort port_;
};

} // namespace

} // namespace kestro::devices

// Exported under a plain C name so the loader can find it by the kCreatePort string; the caller
// owns the returned port.
extern "C" __attribute__((visibility("default"))) kestro::devices::SerialPort* kestro_devices_create_port(
    kestro::devices::SerialListener* listener)
{
    return new kestro::devices::QtSerialPort(listener);
}

extern "C" __attribute__((visibility("default"))) QStringList kestro_devices_port_names()
{
    QStringList names;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        names << info.portName();
    return names;
}
