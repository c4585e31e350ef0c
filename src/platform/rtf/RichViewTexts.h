#pragma once
// English and Russian texts of the rich-text frame, by key.

#include <QString>

namespace kestro::rtf {

// The text of key in the language ("ru" or "en"); the key itself when unknown.
QString richViewText(const QString& key, const QString& lang);
// A short label for a tool button without an icon.
QString richViewLabel(const QString& actionName);

} // namespace kestro::rtf
