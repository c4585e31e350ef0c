/*
 * Implements the serial-port component. Its line settings stay in members until Open. The first
 * Open creates the port object through a function resolved from the devices module, and later
 * Opens reuse it. Text is encoded and decoded in the AnsiCodePage, with Latin-1 when that page is
 * unknown to Qt. Incoming bytes arrive through dataArrived. They are read and sent as text to
 * OnRecieveData only when a handler is connected.
 */
#include "script/api/devices/TComPort.h"

#include "database/Settings.h"
#include "platform/lazy/Module.h"
#include "platform/pascal/Engine.h"

#include <QMetaMethod>
#include <QStringDecoder>
#include <QStringEncoder>

namespace kestro {

namespace {

template <class F> F* devicesFunction(const char* symbol)
{
    QString error;
    // A missing module or symbol becomes a script error carrying the loader's message.
    auto* f = moduleFunction<F>(devices::kModule, symbol, &error);
    if (!f)
        throw pascal::ScriptError(QStringLiteral("Exception"), QStringLiteral("Serial ports cannot be used: ") + error);
    return f;
}

QString decode(const QByteArray& bytes)
{
    QStringDecoder decoder(AnsiCodePage().constData());
    return decoder.isValid() ? decoder.decode(bytes) : QString::fromLatin1(bytes);
}

QByteArray encode(const QString& text)
{
    QStringEncoder encoder(AnsiCodePage().constData());
    return encoder.isValid() ? QByteArray(encoder.encode(text)) : text.toLatin1();
}

} // namespace

TComPort::TComPort(QObject* owner) : QObject(owner) {}

TComPort::~TComPort() = default;

QString TComPort::devicePath(const QString& port)
{
    return port.contains(u'/') ? port : QStringLiteral("/dev/") + port;
}

bool TComPort::Open()
{
    // The port object is not destroyed by Close, so it lives until the component does.
    if (!serial_)
        serial_.reset(devicesFunction<devices::CreatePort>(devices::kCreatePort)(this));
    devices::SerialSettings s;
    s.device = devicePath(port_);
    s.baudRate = baudRate_;
    s.dataBits = dataBits_;
    s.parity = parity_;
    s.stopBits = stopBits_;
    s.flowControl = flowControl_;
    QString error;
    // With an empty Port, the port object is still created, but Open returns false without opening
    // anything.
    return !port_.isEmpty() && serial_->open(s, &error);
}

bool TComPort::Close()
{
    if (serial_)
        serial_->close();
    // Reports true whether or not anything was open.
    return true;
}

bool TComPort::connected() const
{
    return serial_ && serial_->isOpen();
}

bool TComPort::receiving() const
{
    // True only while some slot is connected to OnRecieveData.
    return isSignalConnected(QMetaMethod::fromSignal(&TComPort::OnRecieveData));
}

void TComPort::dataArrived()
{
    if (!receiving() || !serial_)
        return;
    // Takes everything buffered, so a later ReadString will not see these bytes.
    const QByteArray bytes = serial_->read(serial_->bytesAvailable());
    if (!bytes.isEmpty())
        emit OnRecieveData(decode(bytes));
}

int TComPort::ReadString(QString& str, int count)
{
    str.clear();
    if (!connected() || count <= 0)
        return 0;
    // The wait happens only on an empty buffer, and a negative ReadTimeout is treated as 0.
    // `count` limits bytes, not characters: with count 5 and 3 bytes buffered, 3 is returned.
    if (serial_->bytesAvailable() == 0)
        serial_->waitForData(qMax(0, readTimeout_));
    const QByteArray bytes = serial_->read(count);
    str = decode(bytes);
    return int(bytes.size());
}

int TComPort::WriteString(const QString& str)
{
    return WriteBytes(encode(str));
}

int TComPort::WriteBytes(const QByteArray& bytes)
{
    if (!connected())
        return 0;
    // A negative write result is reported as 0 bytes.
    return int(qMax<qint64>(0, serial_->write(bytes)));
}

QStringList TComPort::GetComPorts()
{
    return devicesFunction<devices::PortNames>(devices::kPortNames)();
}

} // namespace kestro
