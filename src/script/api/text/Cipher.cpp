/*
 * Runs the script's RC5 functions over a file, a script stream or a text, keyed by the second
 * argument and using the ANSI code page. The file forms resolve the script's name to a local path
 * and raise EFOpenError only when the file cannot be opened. The stream forms give the cipher a
 * QIODevice whose reads, writes, seeks and size go to the script library's stream calls. That
 * device starts at the stream's current position.
 */
#include "script/api/text/Cipher.h"

#include "database/Settings.h"
#include "platform/pascal/Engine.h"
#include "platform/pascal/stdlib/LibraryUtil.h"
#include "platform/pascal/stdlib/Streams.h"
#include "platform/text/Rc5.h"
#include "script/api/files/ScriptPath.h"

#include <QIODevice>

#include <cstring>

namespace kestro::api {

namespace {

using pascal::lib::text;
namespace cipher = kestro::text;
using cipher::Rc5Direction;

// Zeroes each byte through a volatile pointer so the writes are not dropped as dead stores; the
// array keeps its size.
void wipe(QByteArray& b)
{
    volatile char* p = b.data();
    for (qsizetype i = 0; i < b.size(); ++i) p[i] = 0;
}

// A script's stream as a device the cipher reads and writes in large steps;
// a failing read or write answers -1, so the cipher answers False.
class ScriptStreamDevice : public QIODevice {
public:
    explicit ScriptStreamDevice(Handle stream) : stream_(stream)
    {
        // a handle that is no stream is the script's error, before anything is done
        const qint64 position = pascal::lib::streamPosition(stream_);
        // Unbuffered sends each read and write straight to readData and writeData, so the script
        // stream's position moves in step with the device's. Seeking the base class then starts
        // the device's own position where the stream already stood.
        open(QIODevice::ReadWrite | QIODevice::Unbuffered);
        QIODevice::seek(position);
    }
    bool isSequential() const override { return false; }
    qint64 size() const override { return guarded([&] { return pascal::lib::streamSize(stream_); }); }
    bool seek(qint64 position) override
    {
        // A failed move of the stream makes guarded answer -1, not 0, so seek answers false and
        // the device's position stays where it was.
        return guarded([&] { pascal::lib::setStreamPosition(stream_, position); return qint64(0); }) == 0
               && QIODevice::seek(position);
    }

protected:
    qint64 readData(char* data, qint64 max) override
    {
        return guarded([&] {
            // The bytes read, possibly fewer than max, are copied out, and their count is the
            // answer.
            QByteArray bytes = pascal::lib::readStream(stream_, max);
            std::memcpy(data, bytes.constData(), std::size_t(bytes.size()));
            wipe(bytes);
            return qint64(bytes.size());
        });
    }
    qint64 writeData(const char* data, qint64 size) override
    {
        return guarded([&] {
            QByteArray bytes(data, size);
            pascal::lib::writeStream(stream_, bytes);
            wipe(bytes);
            return size;
        });
    }

private:
    // Turns a script error or a standard exception from a stream call into -1, the failure value
    // QIODevice expects from reads, writes and size.
    template <class F>
    static qint64 guarded(F&& f)
    {
        try {
            return f();
        } catch (const pascal::ScriptError&) {
            return -1;
        } catch (const std::exception&) {
            return -1;
        }
    }
    Handle stream_;
};

// A name with no local path keeps the default reason and counts as NotOpened. Only NotOpened
// raises, so a file that opened but failed later answers False, and Done answers True.
Variant fileForm(VariantArray& a, Rc5Direction direction)
{
    const QString name = text(a, 0);
    const std::optional<QString> path = localPath(name);
    QString error = QStringLiteral("The file does not exist");
    const cipher::Rc5FileResult result =
        path ? cipher::rc5File(*path, text(a, 1), AnsiCodePage(), direction, &error) : cipher::Rc5FileResult::NotOpened;
    if (result == cipher::Rc5FileResult::NotOpened)
        pascal::lib::fail(QStringLiteral("EFOpenError"), QStringLiteral("Cannot open file \"%1\". %2").arg(name, error));
    return Variant(result == cipher::Rc5FileResult::Done);
}

// From the stream's position to its end (a count of its whole size from
// there would run past the end).
Variant streamForm(VariantArray& a, Rc5Direction direction)
{
    ScriptStreamDevice device(pascal::lib::arg(a, 0).toHandle());
    return Variant(cipher::rc5Device(device, text(a, 1), AnsiCodePage(), direction));
}

} // namespace

Variant encryptFileRC5(VariantArray& a) { return fileForm(a, Rc5Direction::Encrypt); }
Variant decryptFileRC5(VariantArray& a) { return fileForm(a, Rc5Direction::Decrypt); }
Variant encryptStreamRC5(VariantArray& a) { return streamForm(a, Rc5Direction::Encrypt); }
Variant decryptStreamRC5(VariantArray& a) { return streamForm(a, Rc5Direction::Decrypt); }
Variant encryptRC5(VariantArray& a) { return Variant(cipher::rc5EncryptText(text(a, 0), text(a, 1), AnsiCodePage())); }
Variant decryptRC5(VariantArray& a) { return Variant(cipher::rc5DecryptText(text(a, 0), text(a, 1), AnsiCodePage())); }

} // namespace kestro::api
