#pragma once
// The desktop's default programs by MIME type (XDG), and the automation ids
// scripts ask about, answered from them.

#include <QString>

namespace kestro {

// The desktop file id of the default program for a MIME type (the XDG
// mimeapps.list defaults, then any installed program that declares the
// type); empty when there is none.
QString DefaultApplicationFor(const QString& mimeType);

// True for the spreadsheet automation ids ("Excel.Application",
// "com.sun.star.ServiceManager") exactly when the desktop has a default
// program for .xlsx files; false for every other id.
bool ProgIDExists(const QString& progId);

} // namespace kestro
