#pragma once

#include <QColor>
#include <QPicture>
#include <QString>
#include <memory>

namespace kestro::report {

// The bars of `text` in `size` (design pixels); null when the text cannot
// be encoded in that kind of code (`error` says why).
std::shared_ptr<QPicture> drawBarcode(const QString& barType, const QString& text, const QSizeF& size, const QColor& color,
                                      QString* error = nullptr);

} // namespace kestro::report
