// Start-up's picture container: 400 PNG and JPEG entries (about 80 MB
// inflated) read into TdbImages, against a bare zlib inflate plus
// QImage::loadFromData loop over the same entries, turned into the pixmap
// the control paints.
#include "controls/TAForm.h"
#include "controls/TdbImage.h"
#include "platform/archive/Archive.h"
#include "shell/ProjectPictures.h"
#include "../support/CpuTimeRecorder.h"

#include <benchmark/benchmark.h>
#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <zlib.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr int Entries = 400;

// The form owns one TdbImage per entry, named Image0 to Image399. inflated sums the encoded file
// sizes, which is the entries' size after inflation.
struct Data {
    QTemporaryDir dir;
    QString archive;
    std::unique_ptr<TAForm> form;
    qint64 inflated = 0;
};

// Builds a 360×264 picture and returns it encoded in the given format at quality 100.
QByteArray encoded(int seed, const char* format)
{
    // Noise compresses little, so each picture is a few hundred KB as a file.
    QImage img(360, 264, QImage::Format_RGB32);
    QRandomGenerator gen(seed);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            img.setPixel(x, y, (gen.generate() & 0x3F3F3F) | qRgb(x & 0xC0, y & 0xC0, (x ^ y) & 0xC0));
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, format, 100);
    return bytes;
}

Data& data()
{
    // Built once, on the first call. Only 20 distinct files are encoded: even numbers as PNG, odd
    // numbers as JPEG.
    static Data d = [] {
        Data d;
        QStringList files, names;
        for (int i = 0; i < 20; ++i) {
            const char* format = i % 2 ? "JPEG" : "PNG";
            const QString file = d.dir.filePath(QStringLiteral("p%1").arg(i));
            QFile f(file);
            f.open(QIODevice::WriteOnly);
            f.write(encoded(i, format));
            files << file;
        }
        QStringList entryFiles;
        d.form = std::make_unique<TAForm>();
        d.form->setObjectName(QStringLiteral("frmBench"));
        for (int i = 0; i < Entries; ++i) {
            // Entry i reuses file i % 20. Since 20 is even, i and i % 20 have the same parity, so
            // the jpg or png extension in the name always matches the file's real format.
            entryFiles << files[i % 20];
            // The names carry the form's object name, frmBench, and the matching ImageN child
            // name.
            names << QStringLiteral("x.frmBench.Image%1.%2").arg(i).arg(i % 2 ? QStringLiteral("jpg") : QStringLiteral("png"));
            d.inflated += QFileInfo(files[i % 20]).size();
            (new TdbImage(d.form.get()))->setObjectName(QStringLiteral("Image%1").arg(i));
        }
        d.archive = d.dir.filePath(QStringLiteral("graphics.dll"));
        kestro::archive::CompressFiles(entryFiles, names, d.archive, "windows-1252");
        std::printf("%d entries, %.1f MB inflated\n", Entries, double(d.inflated) / 1e6);
        return d;
    }();
    return d;
}

void BM_LoadPicturesFromArchive(benchmark::State& state)
{
    Data& d = data();
    for (auto _ : state)
        kestro::LoadPicturesFromArchive(d.archive, QString());
    // Only the last image is checked, once, after all iterations.
    if (d.form->findChild<TdbImage*>(QStringLiteral("Image399"))->pixmap().isNull())
        state.SkipWithError("pictures were not loaded");
}

// The same entries with nothing around them: raw zlib, then the decoder.
void BM_BareInflateAndDecode(benchmark::State& state)
{
    Data& d = data();
    // Keeps each converted pixmap, so the conversion's result is stored on every pass.
    QList<QPixmap> shown(Entries);
    for (auto _ : state) {
        QFile f(d.archive);
        f.open(QIODevice::ReadOnly);
        const QByteArray all = f.readAll();
        const auto* p = reinterpret_cast<const unsigned char*>(all.constData());
        // memcpy reads a 4-byte value in host byte order at any offset, without an aligned load.
        auto int32 = [&](qsizetype at) { qint32 v; std::memcpy(&v, p + at, 4); return v; };
        // Layout as read here: 4 leading bytes are skipped, then each entry has a name length, the
        // name, the inflated size and a zlib stream.
        qsizetype pos = 4;
        for (int i = 0; i < Entries; ++i) {
            const qint32 nameLength = int32(pos);
            pos += 4 + nameLength;
            const qint32 size = int32(pos);
            pos += 4;
            QByteArray out(size, Qt::Uninitialized);
            z_stream z{};
            inflateInit(&z);
            z.next_in = const_cast<Bytef*>(p + pos);
            z.avail_in = uInt(all.size() - pos);
            z.next_out = reinterpret_cast<Bytef*>(out.data());
            z.avail_out = uInt(size);
            inflate(&z, Z_FINISH);
            // The compressed length is not read from the file, so the next entry's position is
            // found from the input that inflate left unconsumed.
            pos = all.size() - z.avail_in;
            inflateEnd(&z);
            QImage img;
            img.loadFromData(out, i % 2 ? "JPEG" : "PNG");
            shown[i] = QPixmap::fromImage(img);
        }
    }
}

BENCHMARK(BM_LoadPicturesFromArchive)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareInflateAndDecode)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Uses the offscreen platform unless one is set, so the QApplication needed for QPixmap starts
    // without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Builds the files and the archive before any timing starts, so set-up is not counted in
    // either benchmark.
    data();
    kestro::bench::CpuTimeRecorder recorder;
    benchmark::RunSpecifiedBenchmarks(&recorder);
    const double ours = recorder.seconds["BM_LoadPicturesFromArchive"];
    const double bare = recorder.seconds["BM_BareInflateAndDecode"];
    // The ratio is printed only when both CPU times were recorded.
    if (ours > 0 && bare > 0)
        std::printf("BM_LoadPicturesFromArchive / BM_BareInflateAndDecode = %.2f (CPU time; target at most 1.15)\n",
                    ours / bare);
    benchmark::Shutdown();
    return 0;
}
