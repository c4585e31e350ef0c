/*
 * Makes an icon's picture with a factory on first use. deferredIcon puts the factory in a shared
 * Made record and wraps it in a QIconEngine whose drawing and measuring calls go through
 * Made::get, which runs the factory once and keeps its icon. Clones of the engine share the
 * record, so every copy of the icon sees the one made picture. DeferredIconStyle builds such icons
 * for the wrapped style's standard icons, holding the style and widget through QPointer.
 */
#include "platform/ui/DeferredIcon.h"

#include <QIconEngine>
#include <QPainter>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

namespace kestro {

namespace {

struct Made {
    std::function<QIcon()> make;
    std::optional<QIcon> icon;

    const QIcon& get()
    {
        if (!icon) {
            icon = make();
            // Dropping the factory after its one run releases what it captured.
            make = nullptr;
        }
        return *icon;
    }
};

class DeferredEngine : public QIconEngine {
public:
    explicit DeferredEngine(std::shared_ptr<Made> made) : made_(std::move(made)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        made_->get().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return made_->get().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        return made_->get().pixmap(size, scale, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return made_->get().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return made_->get().availableSizes(mode, state);
    }
    // Not yet made counts as a picture: asking would make it.
    bool isNull() override { return made_->icon && made_->icon->isNull(); }
    QString key() const override { return QStringLiteral("kestro.deferred"); }
    // Shares made_ instead of copying it, so make still runs once across copies.
    QIconEngine* clone() const override { return new DeferredEngine(made_); }

private:
    std::shared_ptr<Made> made_;
};

} // namespace

QIcon deferredIcon(std::function<QIcon()> make)
{
    auto made = std::make_shared<Made>();
    made->make = std::move(make);
    return QIcon(new DeferredEngine(std::move(made)));
}

QIcon DeferredIconStyle::standardIcon(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const
{
    // An option describes the moment of the call: such icons are made now.
    if (option)
        return QProxyStyle::standardIcon(icon, option, widget);
    // The factory may run after the style or widget is deleted; QPointer lets it see that and
    // return a null icon.
    const QPointer<QStyle> base(baseStyle());
    const QPointer<QWidget> forWidget(const_cast<QWidget*>(widget));
    // Tells a call made without a widget, which still makes its icon, from one whose widget has
    // gone since.
    const bool hadWidget = widget != nullptr;
    return deferredIcon([base, forWidget, hadWidget, icon] {
        if (!base || (hadWidget && !forWidget))
            return QIcon();
        return base->standardIcon(icon, nullptr, forWidget.data());
    });
}

} // namespace kestro
