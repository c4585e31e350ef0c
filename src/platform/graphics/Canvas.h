#pragma once
// A drawing surface with the classic rules: rectangles exclude their right
// and bottom edge, arcs are given by a bounding box and two radial points and
// run counter-clockwise, text is drawn from its top-left corner over the
// brush unless the brush is clear, and the pen keeps a current position.
// What is drawn on goes through a CanvasTarget (a bitmap, a control's layer,
// a printer page); a canvas without a target measures and draws nothing.

#include <QFont>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRect>

#include <functional>

class QPainter;
class QPainterPath;

namespace kestro::graphics {

class TBitmap;
class TGraphic;

class TPen : public QObject {
    Q_OBJECT
    Q_PROPERTY(int Color READ Color WRITE setColor)
    Q_PROPERTY(int Width READ Width WRITE setWidth)
    Q_PROPERTY(int Style READ Style WRITE setStyle)
public:
    // psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame
    enum { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
    using QObject::QObject;
    int Color() const { return color_; }
    void setColor(int c) { color_ = c; }
    int Width() const { return width_; }
    void setWidth(int w) { width_ = w < 1 ? 1 : w; }
    int Style() const { return style_; }
    void setStyle(int s) { style_ = s; }
    QPen pen() const;
    void assign(const TPen& o) { color_ = o.color_; width_ = o.width_; style_ = o.style_; }

private:
    int color_ = 0;
    int width_ = 1;
    int style_ = psSolid;
};

class TBrush : public QObject {
    Q_OBJECT
    Q_PROPERTY(int Color READ Color WRITE setColor)
    Q_PROPERTY(int Style READ Style WRITE setStyle)
public:
    enum { bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross };
    using QObject::QObject;
    int Color() const { return color_; }
    void setColor(int c) { color_ = c; if (style_ == bsClear) style_ = bsSolid; }
    int Style() const { return style_; }
    void setStyle(int s) { style_ = s; }
    // The pattern; a copy of the one given, null for none.
    TBitmap* bitmap() const;
    void setBitmap(const TBitmap* b);
    QBrush brush() const;
    bool isClear() const;
    void assign(const TBrush& o);

private:
    int color_ = 0xFFFFFF;
    int style_ = bsSolid;
    QPointer<TBitmap> bitmap_;
};

// General enough for every user of fonts (canvases, charts): size in points,
// height in pixels at the canvas's resolution (negative: without the
// internal leading, as Height is given by convention).
class TFont : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Name READ Name WRITE setName)
    Q_PROPERTY(int Size READ Size WRITE setSize)
    Q_PROPERTY(int Height READ Height WRITE setHeight)
    Q_PROPERTY(int Color READ Color WRITE setColor)
    Q_PROPERTY(int Style READ Style WRITE setStyle)
    Q_PROPERTY(int Charset MEMBER charset_)
    Q_PROPERTY(int Orientation MEMBER orientation_)
    Q_PROPERTY(int PixelsPerInch READ PixelsPerInch WRITE setPixelsPerInch)
public:
    enum { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
    using QObject::QObject;
    QString Name() const { return name_; }
    void setName(const QString& n) { name_ = n; }
    int Size() const { return size_; }
    void setSize(int s) { size_ = s; }
    int Height() const;
    void setHeight(int h);
    int Color() const { return color_; }
    void setColor(int c) { color_ = c; }
    int Style() const { return style_; }
    void setStyle(int s) { style_ = s & 15; }
    int PixelsPerInch() const { return ppi_; }
    void setPixelsPerInch(int v) { if (v > 0) ppi_ = v; }
    int orientation() const { return orientation_; }
    // Sized in pixels at PixelsPerInch, so it draws alike on every device.
    QFont font() const;
    void assign(const TFont& o);

private:
    QString name_ = QStringLiteral("Segoe UI");
    int size_ = 9;
    int color_ = 0;
    int style_ = 0;
    int charset_ = 1;
    int orientation_ = 0;
    int ppi_ = 96;
};

// Where a canvas draws. begin() gives a painter on the surface (null: draw
// nothing), end() finishes one operation and shows it.
class CanvasTarget : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual QPainter* begin() = 0;
    virtual void end() = 0;
    // The pixels, when the surface has them.
    virtual QImage* image() { return nullptr; }
    virtual int dpi() const { return 96; }
    virtual QSize size() const = 0;
    // Pixels were set without a painter.
    virtual void changed() {}
};

// A target over an image someone else owns; `changed` runs after each operation.
class ImageTarget : public CanvasTarget {
    Q_OBJECT
public:
    using Image = std::function<QImage*()>;
    ImageTarget(Image image, std::function<void()> changed, QObject* parent = nullptr)
        : CanvasTarget(parent), image_(std::move(image)), changed_(std::move(changed)) {}
    ~ImageTarget() override;
    QPainter* begin() override;
    void end() override;
    QImage* image() override { return image_(); }
    QSize size() const override;
    void changed() override { if (changed_) changed_(); }

private:
    Image image_;
    std::function<void()> changed_;
    QPainter* painter_ = nullptr;
};

class TCanvas : public QObject {
    Q_OBJECT
public:
    explicit TCanvas(CanvasTarget* target = nullptr, QObject* parent = nullptr);

    CanvasTarget* target() const { return target_; }
    // Draws on another canvas's surface from now on.
    void setTarget(CanvasTarget* t) { target_ = t; }

    TPen* pen();
    TBrush* brush();
    TFont* font();
    QPoint penPos() const { return penPos_; }
    void setPenPos(QPoint p) { penPos_ = p; }

    int pixel(int x, int y) const;
    void setPixel(int x, int y, int color);
    void moveTo(int x, int y) { penPos_ = {x, y}; }
    void lineTo(int x, int y);
    void rectangle(const QRect& r);
    void ellipse(const QRect& r);
    void roundRect(const QRect& r, int w, int h);
    void fillRect(const QRect& r);
    void frameRect(const QRect& r);
    void arc(const QRect& box, QPoint start, QPoint end);
    void arcTo(const QRect& box, QPoint start, QPoint end);
    void pie(const QRect& box, QPoint start, QPoint end);
    void chord(const QRect& box, QPoint start, QPoint end);
    void angleArc(int x, int y, quint32 radius, float startAngle, float sweepAngle);
    void textOut(int x, int y, const QString& text);
    void textRect(const QRect& r, int x, int y, const QString& text);
    int textWidth(const QString& text) const;
    int textHeight(const QString& text) const;
    void draw(int x, int y, const TGraphic& g, int opacity = 255);
    void stretchDraw(const QRect& r, const TGraphic& g);
    // Scales the source rectangle of `source` into `dest`.
    void copyRect(const QRect& dest, TCanvas& source, const QRect& src);

    // The rectangle from its four edges as given (right and bottom excluded).
    static QRect edges(int left, int top, int right, int bottom)
    {
        return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
    }

private:
    template <class F> void paint(F&& f, bool usePen = true, bool useBrush = true);
    QPointF arcPath(QPainterPath& path, const QRect& box, QPoint start, QPoint end, bool moveFirst) const;
    QFont scaledFont() const;

    QPointer<CanvasTarget> target_;
    QPointer<TPen> pen_;
    QPointer<TBrush> brush_;
    QPointer<TFont> font_;
    QPoint penPos_;
};

} // namespace kestro::graphics
