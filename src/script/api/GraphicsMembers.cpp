/*
 * Binds the script members of pictures, graphics, bitmaps, brushes, canvases, GIF and JPEG images,
 * image lists and printers. Each handler casts the call's object to the class it expects and does
 * nothing when the cast fails. Objects returned to scripts are added to the handle table, so a
 * script holds an id. An image control gets one TPicture child kept in step with the control's
 * held picture: pictureFor reloads it when the control's image changed, and its change callback
 * pushes script edits back to the control and drives a GifPlayer for animated GIFs. The Members
 * functions at the end register these handlers under their script signatures.
 */
#include "script/api/GraphicsMembers.h"

#include "controls/TdbImage.h"
#include "controls/TdbImageDataBase.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Gif.h"
#include "platform/graphics/ImageList.h"
#include "platform/graphics/Picture.h"
#include "platform/graphics/Printer.h"
#include "platform/graphics/ScriptModule.h"
#include "platform/pascal/stdlib/Streams.h"
#include "platform/pascal/stdlib/StringList.h"
#include "script/api/GlobalFunctions.h"
#include "script/api/Members.h"

#include <QPixmap>
#include <QTimer>

namespace kestro::api {

using namespace kestro::graphics;

namespace {

// Marked noreturn so that callers such as setBitmapHandle need no return after it.
[[noreturn]] void fail(const QString& message) { throw pascal::ScriptError(QStringLiteral("Exception"), message); }

// Null when the call has no object or it is not a T; every handler tests this first.
template <class T> T* as(ApiCall& c) { return qobject_cast<T*>(c.object); }
Variant objectValue(QObject* o) { return Variant::object(HandleTable::instance().add(o)); }
QObject* argObject(ApiCall& c, int i) { return HandleTable::instance().object(c.arg(i).toHandle()); }

// ---------------------------------------------------------------- picture, graphic, bitmap, brush

void pictureBitmap(ApiCall& c) { if (auto* p = as<TPicture>(c)) c.result = objectValue(p->bitmap()); }
// Handle 0 clears the bitmap; a handle whose graphic is not a TBitmap also passes null.
void setPictureBitmap(ApiCall& c)
{
    auto* p = as<TPicture>(c);
    if (!p) return;
    const Handle h = c.arg(0).toHandle();
    p->setBitmap(h ? qobject_cast<TBitmap*>(graphicOf(h)) : nullptr);
}
void pictureGraphic(ApiCall& c) { if (auto* p = as<TPicture>(c)) c.result = objectValue(p->graphic()); }
void setPictureGraphic(ApiCall& c)
{
    auto* p = as<TPicture>(c);
    if (!p) return;
    const Handle h = c.arg(0).toHandle();
    p->setGraphic(h ? graphicOf(h) : nullptr);
}

void graphicEmpty(ApiCall& c) { if (auto* g = as<TGraphic>(c)) c.result = Variant(g->isEmpty()); }
void graphicTransparent(ApiCall& c) { if (auto* g = as<TGraphic>(c)) c.result = Variant(g->Transparent()); }
void setGraphicTransparent(ApiCall& c) { if (auto* g = as<TGraphic>(c)) g->setTransparent(c.arg(0).toBool()); }

// Negative sizes are clamped, so SetSize(-5, 20) gives a 0 by 20 bitmap.
void bitmapSetSize(ApiCall& c)
{
    if (auto* b = as<TBitmap>(c)) b->setSize(QSize(std::max(0, c.arg(0).toInt()), std::max(0, c.arg(1).toInt())));
}
// A handle is the bitmap's id in the handle table; only another bitmap's
// id may be written, and its picture is taken over.
void bitmapHandle(ApiCall& c) { c.result = Variant(int(c.instance)); }
void setBitmapHandle(ApiCall& c)
{
    auto* b = as<TBitmap>(c);
    if (!b) return;
    // The image and its original bytes are copied, so both bitmaps stay separate objects; writing
    // the bitmap's own id changes nothing.
    auto* other = qobject_cast<TBitmap*>(HandleTable::instance().object(c.arg(0).toHandle(), QStringLiteral("TBitmap")));
    if (!other) fail(QStringLiteral("Handle %1 is no bitmap's handle").arg(c.arg(0).toInt()));
    if (other != b) b->setImage(other->toImage(), other->original());
}

void brushBitmap(ApiCall& c) { if (auto* b = as<TBrush>(c)) c.result = objectValue(b->bitmap()); }
void setBrushBitmap(ApiCall& c)
{
    auto* b = as<TBrush>(c);
    if (!b) return;
    const Handle h = c.arg(0).toHandle();
    b->setBitmap(h ? qobject_cast<TBitmap*>(graphicOf(h)) : nullptr);
}

// ---------------------------------------------------------------- canvas

TCanvas* canvas(ApiCall& c) { return as<TCanvas>(c); }
// Reads four arguments from i; Arc's eight arguments are this box at 0 to 3 and two points at 4 to
// 5 and 6 to 7.
QRect box(ApiCall& c, int i)
{
    return TCanvas::edges(c.arg(i).toInt(), c.arg(i + 1).toInt(), c.arg(i + 2).toInt(), c.arg(i + 3).toInt());
}
QPoint point(ApiCall& c, int i) { return {c.arg(i).toInt(), c.arg(i + 1).toInt()}; }

void canvasArc(ApiCall& c) { if (auto* k = canvas(c)) k->arc(box(c, 0), point(c, 4), point(c, 6)); }
void canvasArcTo(ApiCall& c) { if (auto* k = canvas(c)) k->arcTo(box(c, 0), point(c, 4), point(c, 6)); }
void canvasPie(ApiCall& c) { if (auto* k = canvas(c)) k->pie(box(c, 0), point(c, 4), point(c, 6)); }
void canvasAngleArc(ApiCall& c)
{
    // Radius is a Cardinal, so it is read as 64 bits and cut to an unsigned 32-bit value.
    if (auto* k = canvas(c))
        k->angleArc(c.arg(0).toInt(), c.arg(1).toInt(), quint32(c.arg(2).toInt64()), float(c.arg(3).toDouble()),
                    float(c.arg(4).toDouble()));
}
void canvasDraw2(ApiCall& c)
{
    // the opacity is a byte: 256 goes out as 0
    if (auto* k = canvas(c)) k->draw(c.arg(0).toInt(), c.arg(1).toInt(), *graphicOf(c.arg(2).toHandle()), c.arg(3).toInt() & 0xFF);
}
void canvasCopyRect(ApiCall& c)
{
    // Arguments 0 to 3 are the destination box, 4 the source canvas's handle, 5 to 8 the source
    // box.
    if (auto* k = canvas(c)) k->copyRect(box(c, 0), *canvasOf(c.arg(4).toHandle()), box(c, 5));
}
// The id of a canvas stands for its surface: writing another canvas's id
// makes this one draw there.
void canvasHandle(ApiCall& c) { c.result = Variant(int(c.instance)); }
void setCanvasHandle(ApiCall& c)
{
    auto* k = canvas(c);
    if (!k) return;
    auto* other = qobject_cast<TCanvas*>(HandleTable::instance().object(c.arg(0).toHandle(), QStringLiteral("TCanvas")));
    if (!other) fail(QStringLiteral("Handle %1 is no canvas's handle").arg(c.arg(0).toInt()));
    // Only the other canvas's target is taken over; an id that is not a canvas's raises an
    // Exception naming it.
    k->setTarget(other->target());
}

// ---------------------------------------------------------------- picture controls

// Plays an animated GIF in a picture control, frame by frame.
class GifPlayer : public QObject {
public:
    // Parented to the label, so it is destroyed with the control; the single-shot timer is
    // restarted by each frame, so playing stops simply by not scheduling again.
    explicit GifPlayer(QLabel* label) : QObject(label), label_(label)
    {
        timer_.setSingleShot(true);
        connect(&timer_, &QTimer::timeout, this, [this] { next(); });
    }
    // Restarts from frame 0 with no loops played; a null GIF, a still image or a single frame only
    // stops the timer, leaving what showPicture set on screen.
    void follow(TGIFImage* gif)
    {
        gif_ = gif;
        frame_ = 0;
        played_ = 0;
        timer_.stop();
        if (gif_ && gif_->Animate() && gif_->frames().size() > 1) schedule();
    }

private:
    void schedule()
    {
        // A GIF's frame delay is in hundredths of a second: delay 5 at speed 100 waits 50 ms, at
        // speed 200 waits 25 ms; no wait is shorter than 10 ms.
        const int speed = std::max(1, gif_->AnimationSpeed());
        // a frame without a delay shows for a tenth of a second
        const int delay = gif_->frames()[size_t(frame_)].delay;
        timer_.start(std::max(10, (delay > 0 ? delay * 10 : 100) * 100 / speed));
    }
    void next()
    {
        // Turning Animate off, or the image being deleted, ends playing here because no next frame
        // is scheduled.
        if (!gif_ || !gif_->Animate() || gif_->frames().size() < 2) return;
        // played_ counts finished passes. With loops 2 the third finished pass makes played_ 3 and
        // stops; kNoLoop stops after the first pass. Either way the last frame stays shown.
        if (++frame_ >= int(gif_->frames().size())) {
            frame_ = 0;
            ++played_;
            const int loops = gif_->loops();
            if (loops == TGIFImage::kNoLoop || (loops > 0 && played_ > loops)) return;
        }
        label_->setPixmap(QPixmap::fromImage(gif_->frames()[size_t(frame_)].image));
        schedule();
    }

    QLabel* label_;
    // Becomes null when the image is deleted, which next() tests before reading frames.
    QPointer<TGIFImage> gif_;
    QTimer timer_;
    int frame_ = 0;
    int played_ = 0;
};

// Qt's format name for the graphic's extension; other extensions give no format.
const char* heldFormat(const TGraphic& g)
{
    const QString ext = g.extension();
    if (ext == u"bmp") return "BMP";
    if (ext == u"jpg") return "JPEG";
    if (ext == u"png") return "PNG";
    if (ext == u"gif") return "GIF";
    return "";
}

template <class Control> void showPicture(Control* control, TPicture& picture)
{
    TGraphic* g = picture.graphic();
    // An empty or missing graphic leaves the held picture empty; a format is recorded only when
    // original bytes exist to go with it.
    HeldPicture held;
    if (g && !g->isEmpty()) {
        held.image = g->toImage();
        held.bytes = g->original();
        if (!held.bytes.isEmpty()) held.format = heldFormat(*g);
    }
    control->setPicture(std::move(held));
    // An existing player is reused; one is created only for a GIF, and follow(nullptr) stops it
    // when the picture no longer is one.
    GifPlayer* player = nullptr;
    for (QObject* child : control->children())
        if ((player = dynamic_cast<GifPlayer*>(child))) break;
    auto* gif = qobject_cast<TGIFImage*>(g);
    if (gif && !player) player = new GifPlayer(control);
    if (player) player->follow(gif);
}

// The control's picture as a graphic of its kind, sharing the pixels.
std::unique_ptr<TGraphic> graphicOfHeld(const HeldPicture& held)
{
    if (held.isNull()) return nullptr;
    // GIFs are decoded from their bytes so their frames survive; other formats only carry the held
    // image.
    if (held.format == "GIF") {
        auto gif = std::make_unique<TGIFImage>();
        gif->load(held.bytes);
        return gif;
    }
    std::unique_ptr<TGraphic> g = graphicForData(held.bytes);
    auto* raster = dynamic_cast<RasterGraphic*>(g.get());
    // When the bytes give no raster graphic, the pixels are kept in a TBitmap.
    if (!raster) {
        g = std::make_unique<TBitmap>();
        raster = static_cast<RasterGraphic*>(g.get());
    }
    raster->setImage(held.image, held.bytes);
    return g;
}

template <class Control> TPicture* pictureFor(Control* control)
{
    // One TPicture per control, found as a direct child and created on first use.
    auto* picture = control->template findChild<TPicture*>(QString(), Qt::FindDirectChildrenOnly);
    if (!picture) {
        picture = new TPicture(control);
        // A script's change is drawn on the control, marks a database image as changed, and
        // records the shown cache key so the next pictureFor does not reload what it just showed.
        picture->setOnChange([control](TPicture& p) {
            showPicture(control, p);
            if constexpr (std::is_same_v<Control, TdbImageDataBase>) control->setdbImageIsChanged(true);
            p.setProperty("shown", control->picture().image.cacheKey());
        });
    }
    // the control may have changed its picture since (a record shown, a file loaded)
    const qint64 key = control->picture().image.cacheKey();
    // Reloads when the control shows another image than the one recorded, or when emptiness
    // disagrees: key 0 with a graphic still held, or an image with no graphic.
    if (picture->property("shown").toLongLong() != key || (key == 0) != !picture->graphic()) {
        picture->setProperty("shown", key);
        picture->adopt(graphicOfHeld(control->picture()), false);
    }
    return picture;
}

void imagePicture(ApiCall& c)
{
    // Controls other than the two image controls give no result.
    if (TPicture* p = controlPicture(qobject_cast<QWidget*>(c.object))) c.result = objectValue(p);
}
// Drawing on the picture turns it into a bitmap of the control's size when empty.
void imageCanvas(ApiCall& c)
{
    auto* w = qobject_cast<QWidget*>(c.object);
    TPicture* p = controlPicture(w);
    if (!p) return;
    // The bitmap is sized to the widget, so drawing starts on a surface of the control's size.
    if (!p->graphic() || p->graphic()->isEmpty()) {
        TBitmap b;
        b.setSize(w->size());
        p->setBitmap(&b);
    }
    c.result = objectValue(p->bitmap()->canvas());
}

// ---------------------------------------------------------------- GIF, JPEG

void gifCreate(ApiCall& c) { c.result = objectValue(new TGIFImage); }
// Nulls the call's object after deleting it, so the caller sees it gone.
void freeObject(ApiCall& c)
{
    delete c.object;
    c.object = nullptr;
}
void gifAdd(ApiCall& c)
{
    auto* gif = as<TGIFImage>(c);
    if (!gif) return;
    QObject* src = argObject(c, 0);
    int index = -1;
    // A TPicture source adds its graphic; any other source is resolved by handle as a graphic. The
    // returned frame refers to the index that add gave.
    if (auto* p = qobject_cast<TPicture*>(src); p && p->graphic()) index = gif->add(*p->graphic(), c.arg(1).toInt());
    else index = gif->add(*graphicOf(c.arg(0).toHandle()), c.arg(1).toInt());
    c.result = objectValue(new TGIFFrame(gif, index));
}
// Loops is a word, so the count is cut to 16 bits: 65537 becomes 1.
void gifLoops(ApiCall& c) { if (auto* g = as<TGIFImage>(c)) g->setLoops(quint16(c.arg(0).toInt())); }
void gifSave(ApiCall& c) { if (auto* g = as<TGIFImage>(c)) g->saveToFile(c.arg(0).toString()); }
void gifLoad(ApiCall& c) { if (auto* g = as<TGIFImage>(c)) g->loadFromFile(c.arg(0).toString()); }
void gifSpeed(ApiCall& c) { if (auto* g = as<TGIFImage>(c)) c.result = Variant(g->AnimationSpeed()); }
void setGifSpeed(ApiCall& c) { if (auto* g = as<TGIFImage>(c)) g->setAnimationSpeed(c.arg(0).toInt()); }
void gifAnimate(ApiCall& c) { if (auto* g = as<TGIFImage>(c)) c.result = Variant(g->Animate()); }
void setGifAnimate(ApiCall& c) { if (auto* g = as<TGIFImage>(c)) g->setAnimate(c.arg(0).toBool()); }

// Writes the bytes that save() gives into the stream with that handle.
void jpegSaveToStream(ApiCall& c) { if (auto* j = as<TJpegImage>(c)) pascal::lib::writeStream(c.arg(0).toHandle(), j->save()); }

// ---------------------------------------------------------------- image lists

void imageListCreate(ApiCall& c) { c.result = objectValue(new TImageList(argObject(c, 0))); }
// The picture is decoded into a temporary that is gone whatever happens;
// the list changes only when it decoded.
void addPngBytes(ApiCall& c, const QByteArray& data)
{
    // Calls on anything but an image list decode nothing.
    if (auto* l = as<TImageList>(c)) l->add(decodePng(data));
}
void addPng(ApiCall& c) { addPngBytes(c, readPictureFile(c.arg(0).toString())); }
void addPngFromStream(ApiCall& c)
{
    const Handle stream = c.arg(0).toHandle();
    // Rewound first, so the whole stream is read whatever position the script left it at.
    pascal::lib::setStreamPosition(stream, 0);
    addPngBytes(c, pascal::lib::readStream(stream));
}
void addPngFromDatabase(ApiCall& c)
{
    // False unless the database read succeeds; true does not mean the PNG decoded, only that the
    // bytes were read.
    c.result = Variant(false);
    const GlobalFunction* read = findGlobalFunction(QStringLiteral("SAVEFILEFROMDATABASETOSTREAM"));
    // The reading function is reached through the global table, so a row without a handler also
    // answers false.
    if (!read || !read->handler) return;
    const Handle stream = pascal::lib::newMemoryStream(QStringLiteral("TMemoryStream"));
    // Frees the temporary stream on every return and on any exception.
    struct Release { Handle h; ~Release() { HandleTable::instance().release(h); } } release{stream};
    // Table name, field name and id are passed through as given, with the stream as the fourth
    // argument to be filled.
    VariantArray args{c.arg(0), c.arg(1), c.arg(2), Variant::object(stream)};
    try {
        if (!read->handler(args).toBool()) return;
    } catch (const pascal::ScriptError&) {
        // a missing table or field is no picture there
        return;
    }
    pascal::lib::setStreamPosition(stream, 0);
    addPngBytes(c, pascal::lib::readStream(stream));
    c.result = Variant(true);
}
void imageListDepth(ApiCall& c) { if (auto* l = as<TImageList>(c)) c.result = Variant(l->ColorDepth()); }
void setImageListDepth(ApiCall& c) { if (auto* l = as<TImageList>(c)) l->setColorDepth(c.arg(0).toInt()); }

// ---------------------------------------------------------------- printer

TPrinter* printer(ApiCall& c) { return as<TPrinter>(c); }
Variant stringList(const QStringList& items) { return Variant::object(pascal::lib::newStringList(items)); }
void printerAbort(ApiCall& c) { if (auto* p = printer(c)) p->abort(); }
void printerBeginDoc(ApiCall& c) { if (auto* p = printer(c)) p->beginDoc(); }
void printerEndDoc(ApiCall& c)
{
    auto* p = printer(c);
    if (!p) return;
    QString error;
    // A failed print raises EPrinter with the printer's message, or a generic one when it gave
    // none.
    if (!p->endDoc(&error)) throw pascal::ScriptError(QStringLiteral("EPrinter"), error.isEmpty() ? QStringLiteral("Printing failed") : error);
}
void printerNewPage(ApiCall& c) { if (auto* p = printer(c)) p->newPage(); }
void printerRefresh(ApiCall& c) { if (auto* p = printer(c)) p->refresh(); }
void printerAborted(ApiCall& c) { if (auto* p = printer(c)) c.result = Variant(p->aborted()); }
void printerCanvas(ApiCall& c) { if (auto* p = printer(c)) c.result = objectValue(p->canvas()); }
void printerFonts(ApiCall& c) { if (auto* p = printer(c)) c.result = stringList(p->fonts()); }
// the printer's surface as canvases know it: its canvas's id
void printerHandle(ApiCall& c) { if (auto* p = printer(c)) c.result = Variant(int(HandleTable::instance().add(p->canvas()))); }
void printerPageHeight(ApiCall& c) { if (auto* p = printer(c)) c.result = Variant(p->pageHeight()); }
void printerPageWidth(ApiCall& c) { if (auto* p = printer(c)) c.result = Variant(p->pageWidth()); }
void printerPrinters(ApiCall& c) { if (auto* p = printer(c)) c.result = stringList(p->printers()); }
void printerPrinting(ApiCall& c) { if (auto* p = printer(c)) c.result = Variant(p->printing()); }
void printerCopies(ApiCall& c) { if (auto* p = printer(c)) c.result = Variant(p->copies()); }
void setPrinterCopies(ApiCall& c) { if (auto* p = printer(c)) p->setCopies(c.arg(0).toInt()); }
void printerOrientation(ApiCall& c) { if (auto* p = printer(c)) c.result = Variant(p->orientation()); }
void setPrinterOrientation(ApiCall& c) { if (auto* p = printer(c)) p->setOrientation(c.arg(0).toInt()); }
void printerIndex(ApiCall& c) { if (auto* p = printer(c)) c.result = Variant(p->printerIndex()); }
void setPrinterIndex(ApiCall& c) { if (auto* p = printer(c)) p->setPrinterIndex(c.arg(0).toInt()); }
void printerTitle(ApiCall& c) { if (auto* p = printer(c)) c.result = Variant(p->title()); }
void setPrinterTitle(ApiCall& c) { if (auto* p = printer(c)) p->setTitle(c.arg(0).toString()); }

} // namespace

// Only the two image control classes have a picture; any other widget, or null, gives null.
TPicture* controlPicture(QWidget* control)
{
    if (auto* i = qobject_cast<TdbImage*>(control)) return pictureFor(i);
    if (auto* i = qobject_cast<TdbImageDataBase*>(control)) return pictureFor(i);
    return nullptr;
}

void pictureMembers(Members& c)
{
    c.property("Bitmap", "TBitmap", pictureBitmap, setPictureBitmap);
    c.property("Graphic", "TGraphic", pictureGraphic, setPictureGraphic);
}

void graphicMembers(Members& c)
{
    c.readOnly("Empty", "Boolean", graphicEmpty);
    c.property("Transparent", "Boolean", graphicTransparent, setGraphicTransparent);
}

void bitmapMembers(Members& c)
{
    c.method("procedure SetSize(AWidth, AHeight: Integer)", bitmapSetSize);
    // Readable and writable; writing copies another bitmap's picture.
    c.property("Handle", "Integer", bitmapHandle, setBitmapHandle);
}

void imageMembers(Members& c)
{
    c.readOnly("Canvas", "TCanvas", imageCanvas);
    c.readOnly("Picture", "TPicture", imagePicture);
}

void brushMembers(Members& c) { c.property("Bitmap", "TBitmap", brushBitmap, setBrushBitmap); }

void canvasMembers(Members& c)
{
    c.method("procedure Arc(X1, Y1, X2, Y2, X3, Y3, X4, Y4: Integer)", canvasArc);
    c.method("procedure ArcTo(X1, Y1, X2, Y2, X3, Y3, X4, Y4: Integer)", canvasArcTo);
    // Argument order here must match the indices canvasAngleArc reads.
    c.method("procedure AngleArc(X, Y: Integer; Radius: Cardinal; StartAngle, SweepAngle: Single)", canvasAngleArc);
    c.method("procedure Draw2(X, Y: Integer; Graphic: TGraphic; Opacity: Byte)", canvasDraw2);
    c.method("procedure CopyRect(destLeft, destTop, destRight, destBottom: integer; Canvas: TCanvas; srcLeft, srcTop, srcRight, srcBottom: integer)",
             canvasCopyRect);
    c.method("procedure Pie(X1, Y1, X2, Y2, X3, Y3, X4, Y4: Integer)", canvasPie);
    // Writing another canvas's id redirects drawing to its surface.
    c.property("Handle", "Integer", canvasHandle, setCanvasHandle);
}

void gifImageMembers(Members& c)
{
    // Free deletes the image; its frames come from Add.
    c.constructor("constructor Create", gifCreate);
    c.method("procedure Free", freeObject);
    c.method("function Add(Source: TPersistent; Delay: Integer = 0): TGIFFrame", gifAdd);
    c.method("procedure Loops(i: word)", gifLoops);
    c.method("procedure SaveToFile(const Filename: string)", gifSave);
    c.method("procedure LoadFromFile(const Filename: string)", gifLoad);
    c.property("AnimationSpeed", "Integer", gifSpeed, setGifSpeed);
    c.property("Animate", "Boolean", gifAnimate, setGifAnimate);
}

void jpegImageMembers(Members& c) { c.method("procedure SaveToStream(Stream: TStream)", jpegSaveToStream); }

void imageListMembers(Members& c)
{
    c.constructor("constructor Create(AOwner:TComponent)", imageListCreate);
    c.method("procedure Free", freeObject);
    c.method("procedure AddPng(FileName: string)", addPng);
    c.method("procedure AddPngFromStream(Stream: TStream)", addPngFromStream);
    // Answers false when the table or field is missing rather than raising.
    c.method("function AddPngFromDatabase(TableName, FieldName: string; id: integer): boolean", addPngFromDatabase);
    c.property("ColorDepth", "TColorDepth", imageListDepth, setImageListDepth);
}

void printerMembers(Members& c)
{
    c.method("procedure Abort", printerAbort);
    c.method("procedure BeginDoc", printerBeginDoc);
    c.method("procedure EndDoc", printerEndDoc);
    c.method("procedure NewPage", printerNewPage);
    c.method("procedure Refresh", printerRefresh);
    c.readOnly("Aborted", "boolean", printerAborted);
    c.readOnly("Canvas", "TCanvas", printerCanvas);
    c.readOnly("Fonts", "TStrings", printerFonts);
    // Read-only: the id of the printer's canvas, which a canvas's Handle can take.
    c.readOnly("Handle", "integer", printerHandle);
    c.readOnly("PageHeight", "integer", printerPageHeight);
    c.readOnly("PageWidth", "integer", printerPageWidth);
    c.readOnly("Printers", "TStrings", printerPrinters);
    c.readOnly("Printing", "boolean", printerPrinting);
    c.property("Copies", "integer", printerCopies, setPrinterCopies);
    c.property("Orientation", "TPrinterOrientation", printerOrientation, setPrinterOrientation);
    c.property("PrinterIndex", "integer", printerIndex, setPrinterIndex);
    c.property("Title", "String", printerTitle, setPrinterTitle);
}

} // namespace kestro::api
