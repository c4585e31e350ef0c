#pragma once
// Icons whose pictures are made when first drawn or measured: windows built
// at start-up hold many icons and show few of them at once, and the first
// picture read from a file makes the image library load every format it has.

#include <QIcon>
#include <QProxyStyle>

#include <functional>

namespace kestro {

// Behaves as make() once made; `make` runs at most once for the icon and all
// its copies.
QIcon deferredIcon(std::function<QIcon()> make);

// A style whose standard icons are deferred; everything else is the style it
// wraps (the platform's default one when none is given).
class DeferredIconStyle : public QProxyStyle {
public:
    explicit DeferredIconStyle(QStyle* base = nullptr) : QProxyStyle(base) {}
    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
};

} // namespace kestro
