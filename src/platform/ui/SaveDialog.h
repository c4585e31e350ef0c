#pragma once
// A save dialog that adds its filter's extension to a name typed without
// one ("invoice" -> "invoice.pdf"), as file choosers of a desktop do; its
// answers in tests are those of Ui::saveFileName.

#include <QString>

class QWidget;

namespace kestro {

QString saveFileNameWithExtension(const QString& caption, const QString& dir, const QString& filter,
                                  QWidget* owner = nullptr);

// The name as it stands when it matches a pattern of the filter (its first
// entry, in either filter form), else with the first plain extension of
// those patterns added.
QString withFilterExtension(const QString& fileName, const QString& filter);

} // namespace kestro
