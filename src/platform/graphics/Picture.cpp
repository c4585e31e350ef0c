/*
 * Holds one owned graphic behind a QPointer and passes each change of that graphic, or of the
 * picture, to an optional callback that is guarded against re-entry. Every load and copy builds a
 * new graphic and passes it through adopt, which replaces the old graphic and raises the change.
 */
#include "platform/graphics/Picture.h"

#include <QFileInfo>

namespace kestro::graphics {

void TPicture::adopt(std::unique_ptr<TGraphic> g, bool notify)
{
    // The old graphic is deleted even when g is null; the QPointer then clears itself, leaving the
    // picture empty.
    if (graphic_) delete graphic_.data();
    if (g) {
        g->setParent(this);
        connect(g.get(), &TGraphic::changed, this, &TPicture::changed);
        graphic_ = g.release();
    }
    if (notify) changed();
}

void TPicture::setGraphic(const TGraphic* g)
{
    if (!g || g == graphic_) {
        if (!g) adopt(nullptr);
        return;
    }
    // a graphic of the same kind
    std::unique_ptr<TGraphic> copy = graphicForExtension(QStringLiteral("x.") + g->extension());
    if (!copy) copy = std::make_unique<TBitmap>();
    copy->assign(*g);
    adopt(std::move(copy));
}

TBitmap* TPicture::bitmap()
{
    if (auto* b = qobject_cast<TBitmap*>(graphic_)) return b;
    auto b = std::make_unique<TBitmap>();
    if (graphic_ && !graphic_->isEmpty()) b->setImage(graphic_->toImage().convertToFormat(QImage::Format_RGB32));
    TBitmap* raw = b.get();
    adopt(std::move(b));
    return raw;
}

void TPicture::setBitmap(const TBitmap* b) { setGraphic(b); }

int TPicture::width() const { return graphic_ ? graphic_->size().width() : 0; }
int TPicture::height() const { return graphic_ ? graphic_->size().height() : 0; }

void TPicture::loadFromFile(const QString& fileName)
{
    const QByteArray data = readPictureFile(fileName);
    auto g = graphicForExtension(fileName);
    if (!g) g = graphicForData(data);
    if (!g)
        throw GraphicError(QStringLiteral("Unknown picture file extension (.%1)").arg(QFileInfo(fileName).suffix()));
    // Loading happens before adopt, so a load that throws leaves the current graphic in place.
    g->load(data);
    adopt(std::move(g));
}

void TPicture::saveToFile(const QString& fileName) const
{
    if (graphic_) graphic_->saveToFile(fileName);
}

void TPicture::loadFromData(const QByteArray& data)
{
    auto g = graphicForData(data);
    if (!g) throw GraphicError(QStringLiteral("Unsupported picture format"));
    g->load(data);
    adopt(std::move(g));
}

QByteArray TPicture::saveToData() const { return graphic_ ? graphic_->save() : QByteArray(); }

void TPicture::changed()
{
    if (!onChange_ || notifying_) return;
    notifying_ = true;
    // The guard clears notifying_ even when the callback throws. A change raised from inside the
    // callback is dropped.
    struct Reset { bool& b; ~Reset() { b = false; } } reset{notifying_};
    onChange_(*this);
}

} // namespace kestro::graphics
