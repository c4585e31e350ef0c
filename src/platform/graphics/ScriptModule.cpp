/*
 * Registers the graphics classes, two enums and the Rect function with the Pascal engine. Each
 * script method is bound to a lambda that turns the object handle into a live Qt object and the
 * argument array into plain values. Handles are resolved through HandleTable with qobject_cast, so
 * a handle of the wrong class fails as a script exception; new objects are added to the table and
 * returned as object variants. Rectangles travel as four-element arrays with exclusive right and
 * bottom edges, and rectValue and rectOf convert them. addGraphicsLibraryModule offers the module
 * to engines, and registerGraphicsClasses installs it into one engine directly.
 */
#include "platform/graphics/ScriptModule.h"

#include "platform/graphics/Canvas.h"
#include "platform/graphics/Picture.h"
#include "platform/pascal/Engine.h"
#include "platform/pascal/stdlib/Library.h"
#include "platform/pascal/stdlib/Streams.h"

namespace kestro::graphics {

namespace {

using pascal::MethodFn;
using pascal::GetterFn;
using pascal::SetterFn;

// Every script-facing error raises a ScriptError of class Exception carrying the given message.
[[noreturn]] void fail(const QString& message) { throw pascal::ScriptError(QStringLiteral("Exception"), message); }

template <class T> T* live(Handle h, const char* cls)
{
    const QString name = QString::fromLatin1(cls);
    // qobject_cast turns an object of another class into null, and a null is reported with the
    // table's lookup message.
    auto* o = qobject_cast<T*>(HandleTable::instance().object(h, name));
    if (!o) fail(HandleTable::instance().lookupError(h, name));
    return o;
}

TPicture* pictureOf(Handle h) { return live<TPicture>(h, "TPicture"); }
TBitmap* bitmapOf(Handle h) { return live<TBitmap>(h, "TBitmap"); }

Variant objectValue(QObject* o) { return Variant::object(HandleTable::instance().add(o)); }

// Missing arguments read as 0, an empty string or handle 0, so short calls never index past the
// array.
int i32(const VariantArray& a, int i) { return i < a.size() ? a[i].toInt() : 0; }
QString str(const VariantArray& a, int i) { return i < a.size() ? a[i].toString() : QString(); }
Handle obj(const VariantArray& a, int i) { return i < a.size() ? a[i].toHandle() : 0; }
// Reads four consecutive integers starting at index i and passes them to TCanvas::edges.
QRect edges(const VariantArray& a, int i) { return TCanvas::edges(i32(a, i), i32(a, i + 1), i32(a, i + 2), i32(a, i + 3)); }

// Methods and properties of one class, one line each.
struct ClassMembers {
    std::unique_ptr<pascal::ClassEntry> c;
    void method(const char* sig, MethodFn fn) { c->addMethod(QString::fromLatin1(sig), std::move(fn)); }
    void ctor(const char* sig, MethodFn fn) { c->addConstructor(QString::fromLatin1(sig), std::move(fn)); }
    void prop(const char* name, const char* type, GetterFn get, SetterFn set = {})
    {
        c->addProperty(QString::fromLatin1(name), QString::fromLatin1(type), std::move(get), std::move(set));
    }
};

// The class as the engine knows it, added with `parent` when it is new.
ClassMembers classOf(pascal::Engine& e, const char* name, const char* parent)
{
    // addClass yields nothing for a class the engine already has, so the existing entry is looked
    // up and extended instead.
    auto c = e.addClass(QString::fromLatin1(name), QString::fromLatin1(parent));
    if (!c) c = e.findClass(QString::fromLatin1(name));
    return {std::move(c)};
}

template <class T> MethodFn create()
{
    // Each constructor call creates a fresh object and returns it through the handle table; the
    // handle the call arrived on is ignored.
    return [](std::uint32_t, VariantArray&) { return objectValue(new T); };
}

// LoadFromFile ... Assign, alike for a graphic and a picture.
template <class T, class Get> void fileMembers(ClassMembers& m, Get get)
{
    m.method("procedure LoadFromFile(const FileName: string)", [get](std::uint32_t h, VariantArray& a) {
        get(h)->loadFromFile(str(a, 0));
        return Variant();
    });
    m.method("procedure SaveToFile(const FileName: string)", [get](std::uint32_t h, VariantArray& a) {
        get(h)->saveToFile(str(a, 0));
        return Variant();
    });
    m.method("procedure LoadFromStream(Stream: TStream)", [get](std::uint32_t h, VariantArray& a) {
        T* target = get(h);
        const QByteArray data = pascal::lib::readStream(obj(a, 0));
        // A picture chooses its graphic from the data, while a graphic loads the bytes into
        // itself.
        if constexpr (std::is_same_v<T, TPicture>) target->loadFromData(data);
        else target->load(data);
        return Variant();
    });
    m.method("procedure SaveToStream(Stream: TStream)", [get](std::uint32_t h, VariantArray& a) {
        T* source = get(h);
        if constexpr (std::is_same_v<T, TPicture>) pascal::lib::writeStream(obj(a, 0), source->saveToData());
        else pascal::lib::writeStream(obj(a, 0), source->save());
        return Variant();
    });
}

void registerGraphic(pascal::Engine& e)
{
    auto g = classOf(e, "TGraphic", "TPersistent");
    fileMembers<TGraphic>(g, graphicOf);
    g.method("procedure Assign(Source: TPersistent)", [](std::uint32_t h, VariantArray& a) {
        TGraphic* target = graphicOf(h);
        QObject* src = HandleTable::instance().object(obj(a, 0));
        // A picture source hands over its graphic, and an empty picture leaves the target
        // unchanged. Any other source must be a live graphic, or graphicOf throws.
        if (auto* p = qobject_cast<TPicture*>(src)) {
            if (p->graphic()) target->assign(*p->graphic());
        } else {
            target->assign(*graphicOf(obj(a, 0)));
        }
        return Variant();
    });
    g.prop("Width", "Integer", [](std::uint32_t h) { return Variant(graphicOf(h)->size().width()); },
           [](std::uint32_t h, const Variant& v) {
               TGraphic* gr = graphicOf(h);
               // A negative width becomes 0 and the height is kept, so Width := -5 on a 10 x 20
               // graphic gives 0 x 20.
               gr->setSize(QSize(std::max(0, v.toInt()), gr->size().height()));
           });
    g.prop("Height", "Integer", [](std::uint32_t h) { return Variant(graphicOf(h)->size().height()); },
           [](std::uint32_t h, const Variant& v) {
               TGraphic* gr = graphicOf(h);
               gr->setSize(QSize(gr->size().width(), std::max(0, v.toInt())));
           });

    auto b = classOf(e, "TBitmap", "TGraphic");
    b.ctor("constructor Create", create<TBitmap>());
    // Canvas has no setter, so scripts can only draw on the bitmap's own canvas.
    b.prop("Canvas", "TCanvas", [](std::uint32_t h) { return objectValue(bitmapOf(h)->canvas()); });

    classOf(e, "TJpegImage", "TGraphic").ctor("constructor Create", create<TJpegImage>());
    classOf(e, "TPngImage", "TGraphic").ctor("constructor Create", create<TPngImage>());
    classOf(e, "TMetafile", "TGraphic").ctor("constructor Create", create<TMetafile>());
}

void registerPicture(pascal::Engine& e)
{
    auto p = classOf(e, "TPicture", "TPersistent");
    p.ctor("constructor Create", create<TPicture>());
    fileMembers<TPicture>(p, pictureOf);
    p.method("procedure Assign(Source: TPersistent)", [](std::uint32_t h, VariantArray& a) {
        TPicture* target = pictureOf(h);
        QObject* src = HandleTable::instance().object(obj(a, 0));
        if (auto* other = qobject_cast<TPicture*>(src)) target->assign(*other);
        else target->setGraphic(obj(a, 0) ? graphicOf(obj(a, 0)) : nullptr);
        return Variant();
    });
    // Width and Height are read-only here and give 0 for an empty picture.
    p.prop("Width", "Integer", [](std::uint32_t h) { return Variant(pictureOf(h)->width()); });
    p.prop("Height", "Integer", [](std::uint32_t h) { return Variant(pictureOf(h)->height()); });
}

// Pen, brush and font: their settings are published; Assign copies them.
template <class T> void registerTool(pascal::Engine& e, const char* name)
{
    auto t = classOf(e, name, "TPersistent");
    t.ctor("constructor Create", create<T>());
    t.method("procedure Assign(Source: TPersistent)", [name](std::uint32_t h, VariantArray& a) {
        // Both handles must be live objects of this tool class; the source's settings are copied
        // into the target.
        live<T>(h, name)->assign(*live<T>(obj(a, 0), name));
        return Variant();
    });
}

void registerCanvas(pascal::Engine& e)
{
    auto c = classOf(e, "TCanvas", "TPersistent");
    c.prop("Pen", "TPen", [](std::uint32_t h) { return objectValue(canvasOf(h)->pen()); },
           [](std::uint32_t h, const Variant& v) { canvasOf(h)->pen()->assign(*live<TPen>(v.toHandle(), "TPen")); });
    c.prop("Brush", "TBrush", [](std::uint32_t h) { return objectValue(canvasOf(h)->brush()); },
           [](std::uint32_t h, const Variant& v) { canvasOf(h)->brush()->assign(*live<TBrush>(v.toHandle(), "TBrush")); });
    c.prop("Font", "TFont", [](std::uint32_t h) { return objectValue(canvasOf(h)->font()); },
           [](std::uint32_t h, const Variant& v) { canvasOf(h)->font()->assign(*live<TFont>(v.toHandle(), "TFont")); });
    c.c->addIndexProperty(QStringLiteral("Pixels"), QStringLiteral("Integer, Integer"), QStringLiteral("TColor"),
                          [](std::uint32_t h, VariantArray& a, bool write) {
                              TCanvas* cv = canvasOf(h);
                              if (write) {
                                  cv->setPixel(i32(a, 0), i32(a, 1), i32(a, 2));
                                  return Variant();
                              }
                              return Variant(cv->pixel(i32(a, 0), i32(a, 1)));
                          });
    c.method("procedure MoveTo(X, Y: Integer)", [](std::uint32_t h, VariantArray& a) {
        canvasOf(h)->moveTo(i32(a, 0), i32(a, 1));
        return Variant();
    });
    c.method("procedure LineTo(X, Y: Integer)", [](std::uint32_t h, VariantArray& a) {
        canvasOf(h)->lineTo(i32(a, 0), i32(a, 1));
        return Variant();
    });
    c.method("procedure Rectangle(X1, Y1, X2, Y2: Integer)", [](std::uint32_t h, VariantArray& a) {
        canvasOf(h)->rectangle(edges(a, 0));
        return Variant();
    });
    c.method("procedure Ellipse(X1, Y1, X2, Y2: Integer)", [](std::uint32_t h, VariantArray& a) {
        canvasOf(h)->ellipse(edges(a, 0));
        return Variant();
    });
    c.method("procedure RoundRect(X1, Y1, X2, Y2, X3, Y3: Integer)", [](std::uint32_t h, VariantArray& a) {
        // The first four values are the rectangle corners; the fifth and sixth are passed on as
        // the corner sizes.
        canvasOf(h)->roundRect(edges(a, 0), i32(a, 4), i32(a, 5));
        return Variant();
    });
    c.method("procedure FillRect(const Rect: TRect)", [](std::uint32_t h, VariantArray& a) {
        canvasOf(h)->fillRect(rectOf(a.value(0)));
        return Variant();
    });
    c.method("procedure FrameRect(const Rect: TRect)", [](std::uint32_t h, VariantArray& a) {
        canvasOf(h)->frameRect(rectOf(a.value(0)));
        return Variant();
    });
    c.method("procedure TextOut(X, Y: Integer; const Text: string)", [](std::uint32_t h, VariantArray& a) {
        canvasOf(h)->textOut(i32(a, 0), i32(a, 1), str(a, 2));
        return Variant();
    });
    c.method("procedure TextRect(Rect: TRect; X, Y: Integer; const Text: string)", [](std::uint32_t h, VariantArray& a) {
        canvasOf(h)->textRect(rectOf(a.value(0)), i32(a, 1), i32(a, 2), str(a, 3));
        return Variant();
    });
    c.method("function TextWidth(const Text: string): Integer", [](std::uint32_t h, VariantArray& a) {
        return Variant(canvasOf(h)->textWidth(str(a, 0)));
    });
    c.method("function TextHeight(const Text: string): Integer", [](std::uint32_t h, VariantArray& a) {
        return Variant(canvasOf(h)->textHeight(str(a, 0)));
    });
    c.method("procedure Draw(X, Y: Integer; Graphic: TGraphic)", [](std::uint32_t h, VariantArray& a) {
        // The graphic argument must be a live graphic handle; nil or an object of another class
        // throws before anything is drawn.
        canvasOf(h)->draw(i32(a, 0), i32(a, 1), *graphicOf(obj(a, 2)));
        return Variant();
    });
    c.method("procedure StretchDraw(const Rect: TRect; Graphic: TGraphic)", [](std::uint32_t h, VariantArray& a) {
        canvasOf(h)->stretchDraw(rectOf(a.value(0)), *graphicOf(obj(a, 1)));
        return Variant();
    });
}

void registerModule(pascal::Engine& e)
{
    // rectangles are values scripts hand on, not records
    e.addTypeAlias(QStringLiteral("TRect"), QStringLiteral("Variant"));
    e.addEnum(QStringLiteral("TPenStyle"), QStringLiteral("psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame"));
    e.addEnum(QStringLiteral("TBrushStyle"),
              QStringLiteral("bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross"));
    // The tool classes are registered before TCanvas, whose Pen, Brush and Font properties name
    // them as types.
    registerGraphic(e);
    registerPicture(e);
    registerTool<TPen>(e, "TPen");
    registerTool<TBrush>(e, "TBrush");
    registerTool<TFont>(e, "TFont");
    registerCanvas(e);
    // what TGIFImage.Add hands back
    e.addClass(QStringLiteral("TGIFFrame"), QStringLiteral("TPersistent"));
    e.addFunction(QStringLiteral("function Rect(Left, Top, Right, Bottom: Integer): TRect"), [](VariantArray& a) {
        // Right and Bottom are exclusive. Rect(0, 0, 10, 20) builds a QRect from (0, 0) to (9,
        // 19), 10 wide and 20 high, which rectValue turns back into [0, 0, 10, 20].
        return rectValue(QRect(QPoint(i32(a, 0), i32(a, 1)), QPoint(i32(a, 2) - 1, i32(a, 3) - 1)));
    });
}

} // namespace

Variant rectValue(const QRect& r)
{
    // Adding 1 to right and bottom restores the exclusive edges that QRect stores inclusively.
    return Variant(VariantArray{Variant(r.left()), Variant(r.top()), Variant(r.right() + 1), Variant(r.bottom() + 1)});
}

QRect rectOf(const Variant& v)
{
    const VariantArray& a = v.toArray();
    // Any array that does not have exactly four elements, including an empty one, fails as a
    // script exception.
    if (a.size() != 4) fail(QStringLiteral("A rectangle (Rect) was expected"));
    return TCanvas::edges(a[0].toInt(), a[1].toInt(), a[2].toInt(), a[3].toInt());
}

TCanvas* canvasOf(Handle h) { return live<TCanvas>(h, "TCanvas"); }
TGraphic* graphicOf(Handle h) { return live<TGraphic>(h, "TGraphic"); }

void registerGraphicsClasses(pascal::Engine& e) { registerModule(e); }

void addGraphicsLibraryModule()
{
    // The function-local static makes registration run only on the first call, and C++ initialises
    // it once even when it is called from several threads.
    static const bool once = (pascal::addLibraryModule(QStringLiteral("graphics"), registerModule), true);
    Q_UNUSED(once);
}

} // namespace kestro::graphics
