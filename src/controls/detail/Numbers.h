#pragma once
// Number texts of the controls: a float format in the style of project
// number formats ("0.00", "#,##0.00") with the process-wide settings.

#include <QString>

namespace kestro::detail {

// Fixed-point with `decimals` decimals, grouped when `grouping`.
QString formatFixed(double v, int decimals, bool grouping);
// A number format of the schema: decimals after the point, grouping when it
// holds ","; an empty format gives the general format.
QString formatWithPattern(double v, const QString& pattern);

} // namespace kestro::detail
