// TStream and its kinds: memory (TMemoryStream, TBytesStream) and files
// (TFileStream); string lists read from and write to them.

#include "Streams.h"

#include "LibraryUtil.h"
#include "platform/pascal/Held.h"
#include "StringList.h"

#include <QFile>
#include <QStringDecoder>

namespace kestro::pascal::lib {

namespace {

// The object behind every TStream handle: a file stream uses `file`, a memory stream `data`; `pos`
// is the shared read and write position.
struct Stream {
    QByteArray data;                 // memory streams
    std::unique_ptr<QFile> file;     // file streams
    qint64 pos = 0;

    qint64 size() const { return file ? file->size() : data.size(); }
    QByteArray read(qint64 count)
    {
        // The count is cut to what lies between the position and the end: size 10, pos 8, count 5
        // reads 2 bytes; a position past the end reads nothing.
        count = std::clamp<qint64>(count, 0, std::max<qint64>(0, size() - pos));
        QByteArray out;
        if (file) { file->seek(pos); out = file->read(count); }
        else out = data.mid(pos, count);
        pos += out.size();
        return out;
    }
    void write(const QByteArray& bytes)
    {
        if (file) {
            file->seek(pos);
            if (file->write(bytes) != bytes.size())
                fail(QStringLiteral("EWriteError"), QStringLiteral("Stream write error: %1").arg(file->errorString()));
        } else {
            // Writing past the end grows the buffer to fit before the bytes are copied in at the
            // position.
            if (pos + bytes.size() > data.size()) data.resize(pos + bytes.size());
            std::copy(bytes.begin(), bytes.end(), data.begin() + pos);
        }
        pos += bytes.size();
    }
    void resize(qint64 n)
    {
        n = std::max<qint64>(0, n);
        if (file) file->resize(n);
        else data.resize(n);
        // Shrinking moves the position back to the new end when it lay beyond it.
        pos = std::min(pos, n);
    }
};

Stream* stream(Handle h) { return object<Stream>(h, QStringLiteral("TStream")); }

QString decode(const QByteArray& bytes)
{
    // A UTF-8 or UTF-16 byte-order mark picks the decoding and is dropped; text without a mark is
    // read as UTF-8.
    if (bytes.startsWith("\xEF\xBB\xBF")) return QString::fromUtf8(bytes.mid(3));
    if (bytes.startsWith("\xFF\xFE")) { QStringDecoder d(QStringConverter::Utf16LE); return d(bytes.mid(2)); }
    if (bytes.startsWith("\xFE\xFF")) { QStringDecoder d(QStringConverter::Utf16BE); return d(bytes.mid(2)); }
    return QString::fromUtf8(bytes);
}

} // namespace

Handle newMemoryStream(const QString& className, const QByteArray& data)
{
    auto* st = new Stream;
    st->data = data;
    return adopt(st, className);
}

QByteArray readStream(Handle h, qint64 count)
{
    Stream* st = stream(h);
    // A negative count reads everything from the position to the end, since read() cuts the size
    // down to what remains.
    return st->read(count < 0 ? st->size() : count);
}

void writeStream(Handle h, const QByteArray& bytes) { stream(h)->write(bytes); }
qint64 streamPosition(Handle h) { return stream(h)->pos; }
void setStreamPosition(Handle h, qint64 position)
{
    Stream* st = stream(h);
    // The position is clamped to 0..size, as in the Position property and Seek.
    st->pos = std::clamp<qint64>(position, 0, st->size());
}
qint64 streamSize(Handle h) { return stream(h)->size(); }

void registerStreams(Engine& e)
{
    auto s = addClass(e, QStringLiteral("TStream"), QStringLiteral("TObject"));
    s->addProperty(QStringLiteral("Position"), QStringLiteral("Int64"),
                   [](std::uint32_t h) { return Variant(std::int64_t(stream(h)->pos)); },
                   [](std::uint32_t h, const Variant& v) { Stream* st = stream(h); st->pos = std::clamp<qint64>(v.toInt64(), 0, st->size()); });
    s->addProperty(QStringLiteral("Size"), QStringLiteral("Int64"),
                   [](std::uint32_t h) { return Variant(std::int64_t(stream(h)->size())); },
                   [](std::uint32_t h, const Variant& v) { stream(h)->resize(v.toInt64()); });
    s->addMethod(QStringLiteral("function Seek(const Offset: Int64; Origin: Word): Int64"), [](std::uint32_t h, VariantArray& a) {
        Stream* st = stream(h);
        // Origin 1 counts from the position, 2 from the end, anything else from the start: size
        // 100, pos 40, Seek(-10, 1) gives 30, and Seek(10, 2) is clamped to 100.
        const qint64 base = int32(a, 1) == 1 ? st->pos : int32(a, 1) == 2 ? st->size() : 0;
        st->pos = std::clamp<qint64>(base + integer(a, 0), 0, st->size());
        return Variant(std::int64_t(st->pos));
    });
    s->addMethod(QStringLiteral("function CopyFrom(Source: TStream; Count: Int64): Int64"), [](std::uint32_t h, VariantArray& a) {
        Stream* src = stream(arg(a, 0).toHandle());
        Stream* dst = stream(h);
        qint64 count = integer(a, 1);
        // A count of zero or less rewinds the source and copies all of it; otherwise copying
        // starts at the source's position.
        if (count <= 0) { src->pos = 0; count = src->size(); }
        const QByteArray bytes = src->read(count);
        dst->write(bytes);
        return Variant(std::int64_t(bytes.size()));
    });

    auto memory = addClass(e, QStringLiteral("TMemoryStream"), QStringLiteral("TStream"));
    memory->addConstructor(QStringLiteral("constructor Create"), [](std::uint32_t, VariantArray&) {
        return Variant::object(adopt(new Stream, QStringLiteral("TMemoryStream")));
    });
    memory->addMethod(QStringLiteral("procedure Clear"), [](std::uint32_t h, VariantArray&) { stream(h)->resize(0); return Variant(); });
    memory->addMethod(QStringLiteral("procedure LoadFromFile(const FileName: string)"), [](std::uint32_t h, VariantArray& a) {
        QFile f(text(a, 0));
        if (!f.open(QIODevice::ReadOnly))
            fail(QStringLiteral("EFOpenError"), QStringLiteral("Cannot open file \"%1\". %2").arg(text(a, 0), f.errorString()));
        Stream* st = stream(h);
        // The file's contents replace the buffer and the position goes back to 0.
        st->data = f.readAll();
        st->pos = 0;
        return Variant();
    });
    memory->addMethod(QStringLiteral("procedure SaveToFile(const FileName: string)"), [](std::uint32_t h, VariantArray& a) {
        QFile f(text(a, 0));
        Stream* st = stream(h);
        const QByteArray all = st->file ? QByteArray() : st->data;
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(all) != all.size())
            fail(QStringLiteral("EFCreateError"), QStringLiteral("Cannot create file \"%1\". %2").arg(text(a, 0), f.errorString()));
        return Variant();
    });

    auto bytes = addClass(e, QStringLiteral("TBytesStream"), QStringLiteral("TMemoryStream"));
    bytes->addConstructor(QStringLiteral("constructor Create"), [](std::uint32_t, VariantArray&) {
        return Variant::object(adopt(new Stream, QStringLiteral("TBytesStream")));
    });

    auto file = addClass(e, QStringLiteral("TFileStream"), QStringLiteral("TStream"));
    file->addConstructor(QStringLiteral("constructor Create(const FileName: string; Mode: Word)"), [](std::uint32_t, VariantArray& a) {
        const QString path = text(a, 0);
        const int mode = int32(a, 1);
        auto st = std::make_unique<Stream>();
        st->file = std::make_unique<QFile>(path);
        // A mode whose high byte is all set (0xFF00) creates or truncates the file for reading and
        // writing; otherwise the low two bits pick write-only (1), read-write (2) or read-only.
        const bool create = (mode & 0xFF00) == 0xFF00;
        QIODevice::OpenMode m = create ? (QIODevice::ReadWrite | QIODevice::Truncate)
                              : (mode & 3) == 1 ? QIODevice::WriteOnly
                              : (mode & 3) == 2 ? QIODevice::ReadWrite : QIODevice::ReadOnly;
        // Without the create bit a missing file is reported before any open is tried.
        if (!create && !st->file->exists())
            fail(QStringLiteral("EFOpenError"), QStringLiteral("Cannot open file \"%1\". The file does not exist").arg(path));
        if (!st->file->open(m))
            fail(create ? QStringLiteral("EFCreateError") : QStringLiteral("EFOpenError"),
                 QStringLiteral("Cannot %1 file \"%2\". %3").arg(create ? QStringLiteral("create") : QStringLiteral("open"), path, st->file->errorString()));
        return Variant::object(holdUntilCleared(adopt(st.release(), QStringLiteral("TFileStream"))));
    });

    // TStrings must already be registered; installStandardModules calls registerStringLists before
    // registerStreams.
    auto strings = e.findClass(QStringLiteral("TStrings"));
    strings->addMethod(QStringLiteral("procedure LoadFromStream(Stream: TStream)"), [](std::uint32_t h, VariantArray& a) {
        Stream* st = stream(arg(a, 0).toHandle());
        // Reads from the stream's current position to its end and replaces the list's text with
        // the decoded result.
        object<StringList>(h, QStringLiteral("TStrings"))->setText(decode(st->read(st->size())));
        listCalled(h);
        return Variant();
    });
    strings->addMethod(QStringLiteral("procedure SaveToStream(Stream: TStream)"), [](std::uint32_t h, VariantArray& a) {
        Stream* st = stream(arg(a, 0).toHandle());
        // The list's text goes out as UTF-8 without a byte-order mark, written at the stream's
        // current position.
        st->write(object<StringList>(h, QStringLiteral("TStrings"))->text().toUtf8());
        return Variant();
    });
}

} // namespace kestro::pascal::lib
