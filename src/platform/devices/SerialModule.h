#pragma once
// What the devices module (libkestro_devices.so, on Qt SerialPort) offers the
// program: serial ports behind plain virtual calls, so that the program never
// links the serial-port library and start-up never loads it.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace kestro::devices {

// Told when bytes have arrived.
class SerialListener {
public:
    virtual ~SerialListener() = default;
    virtual void dataArrived() = 0;
};

struct SerialSettings {
    QString device;    // a path, such as /dev/ttyS0
    int baudRate = 9600;
    int dataBits = 8;  // 5 to 8
    int parity = 0;    // none, odd, even, mark, space
    int stopBits = 1;  // 1 or 2
    int flowControl = 0; // none, hardware, software
};

class SerialPort {
public:
    virtual ~SerialPort() = default;
    // False with *error saying why.
    virtual bool open(const SerialSettings& settings, QString* error) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    virtual qint64 bytesAvailable() const = 0;
    // Waits at most `ms` for bytes; true when some are there.
    virtual bool waitForData(int ms) = 0;
    // Up to `max` of the bytes that have arrived.
    virtual QByteArray read(qint64 max) = 0;
    // Writes all of `data`, waiting until it has gone out; the count written, -1 on failure.
    virtual qint64 write(const QByteArray& data) = 0;
};

inline constexpr const char* kModule = "devices";
inline constexpr const char* kCreatePort = "kestro_devices_create_port";
inline constexpr const char* kPortNames = "kestro_devices_port_names";
using CreatePort = SerialPort*(SerialListener* listener);
// The names of the serial ports present.
using PortNames = QStringList();

} // namespace kestro::devices
