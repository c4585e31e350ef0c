/*
 * Reads and writes animated GIFs through giflib, which is opened on first use and called only
 * through a table of function pointers filled by LazyLibrary. Decoder pulls the file from memory
 * through a read callback and draws each image record onto a canvas the size of the logical
 * screen. For each record it applies the pending graphic control values (disposal, delay,
 * transparent index) and stores a full copy of the canvas as the frame. The loop count comes from
 * a looping application extension. Encoder turns each frame into 8-bit indexed pixels with an
 * optional see-through slot and writes the frames, each with its own local palette, after a loop
 * block. TGIFImage holds the frames; every edit drops the loaded bytes, so original() is empty
 * afterwards.
 */
#include "platform/graphics/Gif.h"

#include "platform/lazy/LazyLibrary.h"

#include <QPainter>

#include <gif_lib.h>

#include <cstring>

namespace kestro::graphics {

namespace {

// Each pointer stays null until library() binds it to the giflib symbol of the same name; only
// loaded() callers may rely on them being set.
struct GifApi {
    decltype(&DGifOpen) dOpen = nullptr;
    decltype(&DGifGetRecordType) dRecordType = nullptr;
    decltype(&DGifGetImageDesc) dImageDesc = nullptr;
    decltype(&DGifGetLine) dLine = nullptr;
    decltype(&DGifGetExtension) dExtension = nullptr;
    decltype(&DGifGetExtensionNext) dExtensionNext = nullptr;
    decltype(&DGifCloseFile) dClose = nullptr;
    decltype(&EGifOpen) eOpen = nullptr;
    decltype(&EGifSetGifVersion) eVersion = nullptr;
    decltype(&EGifPutScreenDesc) eScreen = nullptr;
    decltype(&EGifPutExtension) eExtension = nullptr;
    decltype(&EGifPutExtensionLeader) eLeader = nullptr;
    decltype(&EGifPutExtensionBlock) eBlock = nullptr;
    decltype(&EGifPutExtensionTrailer) eTrailer = nullptr;
    decltype(&EGifPutImageDesc) eImageDesc = nullptr;
    decltype(&EGifPutLine) eLine = nullptr;
    decltype(&EGifCloseFile) eClose = nullptr;
    decltype(&GifMakeMapObject) makeMap = nullptr;
    decltype(&GifFreeMapObject) freeMap = nullptr;
    decltype(&GifErrorString) errorString = nullptr;
};

// A function-local static, so library() binds into the same table that loaded() hands out.
GifApi& api()
{
    static GifApi a;
    return a;
}

// Pairs each giflib symbol name with the api() field of the matching type; the library is named by
// KESTRO_GIF_SONAME and is built once.
LazyLibrary& library()
{
    GifApi& a = api();
    using L = LazyLibrary;
    static LazyLibrary lib("gif", KESTRO_GIF_SONAME,
        {L::symbol("DGifOpen", a.dOpen), L::symbol("DGifGetRecordType", a.dRecordType),
         L::symbol("DGifGetImageDesc", a.dImageDesc), L::symbol("DGifGetLine", a.dLine),
         L::symbol("DGifGetExtension", a.dExtension), L::symbol("DGifGetExtensionNext", a.dExtensionNext),
         L::symbol("DGifCloseFile", a.dClose), L::symbol("EGifOpen", a.eOpen),
         L::symbol("EGifSetGifVersion", a.eVersion), L::symbol("EGifPutScreenDesc", a.eScreen),
         L::symbol("EGifPutExtension", a.eExtension), L::symbol("EGifPutExtensionLeader", a.eLeader),
         L::symbol("EGifPutExtensionBlock", a.eBlock), L::symbol("EGifPutExtensionTrailer", a.eTrailer),
         L::symbol("EGifPutImageDesc", a.eImageDesc), L::symbol("EGifPutLine", a.eLine),
         L::symbol("EGifCloseFile", a.eClose), L::symbol("GifMakeMapObject", a.makeMap),
         L::symbol("GifFreeMapObject", a.freeMap), L::symbol("GifErrorString", a.errorString)});
    return lib;
}

// Attempts the load on every call and throws GraphicError with the library's own error text when
// it fails, so decoding and encoding never run on null pointers.
const GifApi& loaded()
{
    if (!library().load()) throw GraphicError(QStringLiteral("GIF pictures need giflib: %1").arg(library().errorText()));
    return api();
}

// Bounds for what a file may make us hold.
constexpr int kMaxFrames = 10000;
// kMaxTotalPixels is 268,435,456 pixels over all stored frames; with a 1000 x 1000 screen that
// allows 268 frames, and the 269th is refused.
constexpr qint64 kMaxSidePixels = 16384;
constexpr qint64 kMaxTotalPixels = 256LL << 20;

// Checks the pointer first, so it also works when giflib never loaded; otherwise it uses giflib's
// message, falling back to "error N" when that message is null.
QString gifError(int code)
{
    const char* s = api().errorString ? api().errorString(code) : nullptr;
    return s ? QString::fromLatin1(s) : QStringLiteral("error %1").arg(code);
}

// Always throws; the message joins what failed with giflib's text for the code.
[[noreturn]] void fail(const QString& what, int code)
{
    throw GraphicError(QStringLiteral("%1: %2").arg(what, gifError(code)));
}

// Holds a reference, so the byte array must outlive the decoding; Decoder::run keeps both alive
// for the whole read.
struct Reader {
    const QByteArray& data;
    qsizetype pos = 0;
};

// Input callback for DGifOpen. It copies at most n bytes from the cursor and returns fewer at the
// end of the data. With 10 bytes left and n = 256 it copies 10, and the next call returns 0.
int readBytes(GifFileType* gif, GifByteType* out, int n)
{
    auto* r = static_cast<Reader*>(gif->UserData);
    const int count = int(std::min<qsizetype>(n, r->data.size() - r->pos));
    if (count <= 0) return 0;
    std::memcpy(out, r->data.constData() + r->pos, size_t(count));
    r->pos += count;
    return count;
}

// Output callback for EGifOpen: appends to the QByteArray passed as user data (Encoder::out_) and
// always reports all n bytes as written.
int writeBytes(GifFileType* gif, const GifByteType* in, int n)
{
    static_cast<QByteArray*>(gif->UserData)->append(reinterpret_cast<const char*>(in), n);
    return n;
}

// Values from the last graphic control extension, waiting for the next image record; transparent
// is -1 when no index is see-through.
struct Control {
    int disposal = 0;
    int delay = 0;
    int transparent = -1;
};

// Owns the giflib read handle and closes it in the destructor, so a thrown error does not leak it.
class Decoder {
public:
    explicit Decoder(const GifApi& a) : a_(a) {}
    ~Decoder()
    {
        int err = 0;
        if (gif_) a_.dClose(gif_, &err);
    }

    // Checks the screen size, starts from a fully transparent canvas, then reads records until the
    // terminator. Image records become frames, and extension records may update control_ or loops.
    void run(const QByteArray& data, std::vector<TGIFImage::Frame>& frames, int& loops)
    {
        Reader reader{data};
        int err = 0;
        gif_ = a_.dOpen(&reader, readBytes, &err);
        if (!gif_) fail(QStringLiteral("Not a GIF picture"), err);
        const qint64 w = gif_->SWidth, h = gif_->SHeight;
        if (w <= 0 || h <= 0 || w > kMaxSidePixels || h > kMaxSidePixels)
            throw GraphicError(QStringLiteral("The GIF picture's size %1 x %2 is out of bounds").arg(w).arg(h));
        canvas_ = QImage(int(w), int(h), QImage::Format_ARGB32);
        canvas_.fill(0);
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        do {
            if (a_.dRecordType(gif_, &type) == GIF_ERROR) fail(QStringLiteral("Damaged GIF picture"), gif_->Error);
            if (type == IMAGE_DESC_RECORD_TYPE) {
                // Counts the frame about to be added, so both the frame count and the total stored
                // pixels stay within their bounds.
                if (int(frames.size()) >= kMaxFrames || qint64(frames.size() + 1) * w * h > kMaxTotalPixels)
                    throw GraphicError(QStringLiteral("The GIF picture has too many frames"));
                // The frame takes the pending delay; control_ is then reset, so a control
                // extension affects only the one image that follows it.
                frames.push_back({frame(), control_.delay});
                control_ = {};
            } else if (type == EXTENSION_RECORD_TYPE) {
                extension(loops);
            }
        } while (type != TERMINATE_RECORD_TYPE);
        if (frames.empty()) throw GraphicError(QStringLiteral("The GIF picture has no frames"));
    }

private:
    QImage frame()
    {
        // Uses the frame's local colour map if it has one, otherwise the global map; either may be
        // null.
        if (a_.dImageDesc(gif_) == GIF_ERROR) fail(QStringLiteral("Damaged GIF frame"), gif_->Error);
        const GifImageDesc& d = gif_->Image;
        const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif_->SColorMap;
        // a frame may stick out of the picture, but not by much
        const qint64 canvasPixels = qint64(canvas_.width()) * canvas_.height();
        // A frame may cover up to 4 times the canvas area or 1,048,576 pixels, whichever is
        // larger. For a 100 x 100 canvas, 4 x 10,000 is smaller, so the limit is 1,048,576 pixels.
        if (d.Width <= 0 || d.Height <= 0 || d.Width > kMaxSidePixels || d.Height > kMaxSidePixels
            || qint64(d.Width) * d.Height > std::max<qint64>(4 * canvasPixels, 1 << 20))
            throw GraphicError(QStringLiteral("A GIF frame's size is out of bounds"));
        // Colour indexes for the whole frame, row-major, filled line by line by readLine.
        std::vector<GifPixelType> lines(size_t(d.Width) * size_t(d.Height));
        auto readLine = [&](int row) {
            if (a_.dLine(gif_, lines.data() + size_t(row) * size_t(d.Width), d.Width) == GIF_ERROR)
                fail(QStringLiteral("Damaged GIF frame"), gif_->Error);
        };
        // Interlaced rows arrive in four passes: every 8th row from 0, every 8th from 4, every 4th
        // from 2, then every 2nd from 1. For a height of 5 the order is 0, 4, 2, 1, 3, and each
        // row is stored at its real position.
        if (d.Interlace) {
            static const int start[] = {0, 4, 2, 1}, step[] = {8, 8, 4, 2};
            for (int pass = 0; pass < 4; ++pass)
                for (int row = start[pass]; row < d.Height; row += step[pass]) readLine(row);
        } else {
            for (int row = 0; row < d.Height; ++row) readLine(row);
        }
        // Disposal 3 restores the canvas as it was before this frame, so the snapshot must be
        // taken before drawing.
        const QImage before = control_.disposal == 3 ? canvas_.copy() : QImage();
        // With no map, colors is 0 and every index falls back to black; so do indexes past the end
        // of the map.
        const int colors = map ? map->ColorCount : 0;
        for (int y = 0; y < d.Height; ++y) {
            const int cy = d.Top + y;
            if (cy < 0 || cy >= canvas_.height()) continue;
            auto* out = reinterpret_cast<QRgb*>(canvas_.scanLine(cy));
            for (int x = 0; x < d.Width; ++x) {
                const int cx = d.Left + x;
                const int index = lines[size_t(y) * size_t(d.Width) + size_t(x)];
                // Pixels outside the canvas are skipped, and the transparent index leaves the
                // canvas pixel as it was, so earlier frames show through.
                if (cx < 0 || cx >= canvas_.width() || index == control_.transparent) continue;
                const GifColorType c = index < colors ? map->Colors[index] : GifColorType{0, 0, 0};
                out[cx] = qRgb(c.Red, c.Green, c.Blue);
            }
        }
        // The frame stores the canvas with its own drawing; its disposal only changes the canvas
        // that the next frame starts from.
        QImage shown = canvas_.copy();
        if (control_.disposal == 2) {
            QPainter p(&canvas_);
            // Source mode writes the transparent colour itself; the default SourceOver would leave
            // the rectangle unchanged.
            p.setCompositionMode(QPainter::CompositionMode_Source);
            p.fillRect(QRect(d.Left, d.Top, d.Width, d.Height), Qt::transparent);
        } else if (control_.disposal == 3) {
            canvas_ = before;
        }
        return shown;
    }

    // block[0] is the sub-block length. The first sub-block carries either the control data (a
    // packed byte, delay low and high, transparent index) or the application identifier. For
    // example, the packed byte 0x09 gives disposal 2 with transparency on, and delay bytes 0x0A
    // 0x00 give 10 hundredths.
    void extension(int& loops)
    {
        int code = 0;
        GifByteType* block = nullptr;
        if (a_.dExtension(gif_, &code, &block) == GIF_ERROR) fail(QStringLiteral("Damaged GIF extension"), gif_->Error);
        bool netscape = false;
        bool first = true;
        while (block) {
            const int len = block[0];
            const GifByteType* b = block + 1;
            if (code == GRAPHICS_EXT_FUNC_CODE && first && len >= 4) {
                control_.disposal = (b[0] >> 2) & 7;
                control_.delay = b[1] | (b[2] << 8);
                control_.transparent = (b[0] & 1) ? b[3] : -1;
            } else if (code == APPLICATION_EXT_FUNC_CODE && first) {
                netscape = len == 11 && (std::memcmp(b, "NETSCAPE2.0", 11) == 0 || std::memcmp(b, "ANIMEXTS1.0", 11) == 0);
            } else if (netscape && len >= 3 && b[0] == 1) {
                loops = b[1] | (b[2] << 8);
            }
            first = false;
            // dExtensionNext leaves block null after the last sub-block, which ends the loop.
            if (a_.dExtensionNext(gif_, &block) == GIF_ERROR) fail(QStringLiteral("Damaged GIF extension"), gif_->Error);
        }
    }

    const GifApi& a_;
    GifFileType* gif_ = nullptr;
    QImage canvas_;
    Control control_;
};

// A frame in at most 256 colours; `transparent` gets the index standing for
// see-through pixels, or -1 when there are none.
QImage indexed(const QImage& frame, int& transparent)
{
    // Only pixels with alpha below 128 count as see-through, and only images with an alpha channel
    // are scanned.
    transparent = -1;
    const QImage argb = frame.convertToFormat(QImage::Format_ARGB32);
    bool seeThrough = false;
    if (frame.hasAlphaChannel()) {
        for (int y = 0; y < argb.height() && !seeThrough; ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
            for (int x = 0; x < argb.width(); ++x)
                if (qAlpha(line[x]) < 128) { seeThrough = true; break; }
        }
    }
    // Alpha is dropped before the reduction to at most 256 colours, so see-through pixels first
    // get an ordinary index and are overwritten below.
    QImage out = argb.convertToFormat(QImage::Format_RGB32).convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
    if (!seeThrough) return out;
    QVector<QRgb> table = out.colorTable();
    // When the table has room, a new entry is appended; either way the last index is the one
    // reported as transparent.
    if (table.size() < 256) table.append(0);
    transparent = int(table.size()) - 1;
    out.setColorTable(table);
    for (int y = 0; y < argb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        uchar* px = out.scanLine(y);
        for (int x = 0; x < argb.width(); ++x)
            if (qAlpha(line[x]) < 128) px[x] = uchar(transparent);
    }
    return out;
}

// Owns the giflib write handle and closes it in the destructor unless run already closed it; out_
// receives the bytes through writeBytes.
class Encoder {
public:
    explicit Encoder(const GifApi& a) : a_(a) {}
    ~Encoder()
    {
        int err = 0;
        if (gif_) a_.eClose(gif_, &err);
    }

    // Writes a GIF89 screen as wide and as high as the largest frame, with colour resolution 8,
    // background 0 and no global colour map.
    QByteArray run(const std::vector<TGIFImage::Frame>& frames, int loops)
    {
        int err = 0;
        gif_ = a_.eOpen(&out_, writeBytes, &err);
        if (!gif_) fail(QStringLiteral("Cannot write the GIF picture"), err);
        a_.eVersion(gif_, true);
        QSize screen;
        for (const auto& f : frames) screen = screen.expandedTo(f.image.size());
        if (a_.eScreen(gif_, screen.width(), screen.height(), 8, 0, nullptr) == GIF_ERROR) failed();
        for (size_t i = 0; i < frames.size(); ++i) {
            // The loop block goes only before the first frame, and only when loops is not kNoLoop.
            if (i == 0 && loops >= 0) loopBlock(loops);
            put(frames[i]);
        }
        // Closing writes the rest of the file; gif_ is cleared before the check so the destructor
        // does not close it a second time.
        const int closed = a_.eClose(gif_, &err);
        gif_ = nullptr;
        if (closed == GIF_ERROR) fail(QStringLiteral("Cannot write the GIF picture"), err);
        return out_;
    }

private:
    [[noreturn]] void failed() { fail(QStringLiteral("Cannot write the GIF picture"), gif_->Error); }

    // Writes a NETSCAPE2.0 application extension whose sub-block is id 1 plus the count in
    // little-endian order; loops = 300 gives the bytes 1, 44, 1.
    void loopBlock(int loops)
    {
        const GifByteType sub[3] = {1, GifByteType(loops & 0xFF), GifByteType((loops >> 8) & 0xFF)};
        if (a_.eLeader(gif_, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR
            || a_.eBlock(gif_, 11, "NETSCAPE2.0") == GIF_ERROR || a_.eBlock(gif_, 3, sub) == GIF_ERROR
            || a_.eTrailer(gif_) == GIF_ERROR)
            failed();
    }

    void put(const TGIFImage::Frame& f)
    {
        int transparent = -1;
        QImage img = indexed(f.image, transparent);
        // a see-through frame clears itself before the next one is drawn
        const GifByteType control[4] = {GifByteType((transparent >= 0 ? 2 << 2 : 1 << 2) | (transparent >= 0 ? 1 : 0)),
                                        GifByteType(f.delay & 0xFF), GifByteType((f.delay >> 8) & 0xFF),
                                        GifByteType(std::max(transparent, 0))};
        if (a_.eExtension(gif_, GRAPHICS_EXT_FUNC_CODE, 4, control) == GIF_ERROR) failed();
        const QVector<QRgb> table = img.colorTable();
        // A GIF colour map needs a power-of-two size of at least 2; 5 colours give bits = 3 and 8
        // entries, the last 3 black.
        int bits = 1;
        while ((1 << bits) < table.size()) ++bits;
        std::vector<GifColorType> colors(size_t(1) << bits, GifColorType{0, 0, 0});
        for (int i = 0; i < table.size(); ++i)
            colors[size_t(i)] = GifColorType{GifByteType(qRed(table[i])), GifByteType(qGreen(table[i])), GifByteType(qBlue(table[i]))};
        ColorMapObject* map = a_.makeMap(1 << bits, colors.data());
        if (!map) throw GraphicError(QStringLiteral("Cannot write the GIF picture: out of memory"));
        // Each frame is placed at the screen origin without interlacing, so smaller frames sit at
        // the top-left.
        const int put = a_.eImageDesc(gif_, 0, 0, img.width(), img.height(), false, map);
        // The map is freed before the result is checked, so it is released on both the success and
        // the error path.
        a_.freeMap(map);
        if (put == GIF_ERROR) failed();
        // Indexed8 scanlines hold one index byte per pixel, which is the form eLine takes.
        for (int y = 0; y < img.height(); ++y)
            if (a_.eLine(gif_, img.scanLine(y), img.width()) == GIF_ERROR) failed();
    }

    const GifApi& a_;
    GifFileType* gif_ = nullptr;
    QByteArray out_;
};

} // namespace

// ---------------------------------------------------------------- frames

TGIFFrame::TGIFFrame(TGIFImage* gif, int index) : QObject(gif), gif_(gif), index_(index) {}

// An index past the end of the frames (they can shrink through setSize or assign) reads as delay
// 0.
int TGIFFrame::Delay() const
{
    const auto& f = gif_->frames();
    return index_ < int(f.size()) ? f[size_t(index_)].delay : 0;
}

// Bounds checks and clamping happen in TGIFImage::setDelay.
void TGIFFrame::setDelay(int d) { gif_->setDelay(index_, d); }

// ---------------------------------------------------------------- TGIFImage

bool TGIFImage::available(QString* error)
{
    // Attempts the load; the error text is filled only when a pointer is given and the load fails.
    const bool ok = library().load();
    if (!ok && error) *error = library().errorText();
    return ok;
}

// Takes the largest width and the largest height separately over all frames; with no frames it is
// the default, invalid QSize.
QSize TGIFImage::size() const
{
    QSize s;
    for (const Frame& f : frames_) s = s.expandedTo(f.image.size());
    return s;
}

// Drops the loaded bytes, so original() turns empty, then emits changed().
void TGIFImage::edited()
{
    loaded_.clear();
    touch();
}

// Replaces every frame with one transparent frame of delay 0; the loop count is kept.
void TGIFImage::setSize(QSize s)
{
    QImage img(s, QImage::Format_ARGB32);
    img.fill(0);
    frames_ = {Frame{img, 0}};
    edited();
}

QImage TGIFImage::toImage() const { return frames_.empty() ? QImage() : frames_.front().image; }

// Decodes into locals first, so a failure leaves the current frames, loops and loaded bytes
// unchanged.
void TGIFImage::load(const QByteArray& data)
{
    std::vector<Frame> frames;
    int loops = kNoLoop;
    Decoder(loaded()).run(data, frames, loops);
    frames_ = std::move(frames);
    loops_ = loops;
    loaded_ = data;
    touch();
}

// Always encodes anew from the frames, even right after load; with no frames it returns empty
// bytes without opening giflib.
QByteArray TGIFImage::save() const
{
    if (frames_.empty()) return {};
    return Encoder(loaded()).run(frames_, loops_);
}

// Another GIF is copied whole, including Animate and AnimationSpeed. Any other kind becomes one
// frame of delay 0, or no frames when it is empty. Transparent is left as it was in both branches.
void TGIFImage::assign(const TGraphic& other)
{
    if (auto* gif = qobject_cast<const TGIFImage*>(&other)) {
        frames_ = gif->frames_;
        loops_ = gif->loops_;
        loaded_ = gif->loaded_;
        animate_ = gif->animate_;
        speed_ = gif->speed_;
        touch();
        return;
    }
    frames_.clear();
    loops_ = kNoLoop;
    if (!other.isEmpty()) add(other);
    else edited();
}

int TGIFImage::add(const TGraphic& source, int delay)
{
    if (auto* gif = qobject_cast<const TGIFImage*>(&source)) {
        // Each of the source's frames is appended with the same given delay; the result is the
        // index of the last one.
        for (const Frame& f : gif->frames_) frames_.push_back({f.image, delay});
        edited();
        return int(frames_.size()) - 1;
    }
    return add(source.toImage(), delay);
}

int TGIFImage::add(const QImage& image, int delay)
{
    // Clamped to 0..65535 so it fits the 16-bit delay field the encoder writes.
    frames_.push_back({image, std::clamp(delay, 0, 0xFFFF)});
    edited();
    return int(frames_.size()) - 1;
}

void TGIFImage::setDelay(int frame, int delay)
{
    if (frame < 0 || frame >= int(frames_.size())) return;
    frames_[size_t(frame)].delay = std::clamp(delay, 0, 0xFFFF);
    edited();
}

// Clears the loaded bytes but emits no changed() signal.
void TGIFImage::setLoops(quint16 loops)
{
    if (frames_.empty()) return;
    loops_ = loops;
    loaded_.clear();
}

void TGIFImage::setAnimate(bool v)
{
    if (animate_ == v) return;
    animate_ = v;
    touch();
}

// Clamped to 0..1000; changed() is emitted even when the value stays the same.
void TGIFImage::setAnimationSpeed(int v)
{
    speed_ = std::clamp(v, 0, 1000);
    touch();
}

} // namespace kestro::graphics
