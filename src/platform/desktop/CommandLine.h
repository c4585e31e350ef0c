#pragma once
// Parameter text written for a Windows command line, split into the argument
// list a program gets here. Programs are then started with that list, never
// through a shell, so ";", "|" or "$(...)" in the text stay plain text.

#include <QString>
#include <QStringList>

namespace kestro {

// Blanks and tabs separate arguments; double quotes group (and are
// dropped); "" inside quotes is one quote; 2n backslashes before a quote
// are n backslashes, 2n+1 are n and a literal quote; other backslashes stay.
QStringList splitCommandLine(const QString& text);

} // namespace kestro
