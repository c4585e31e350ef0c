#pragma once
// The Russian captions of the runtime's own windows: one table of window,
// object, property and text, put on the windows when the user's language is
// Russian (LoadLanguage runs it; installCsvDialogs installs it).

#include <QString>
#include <vector>

class QObject;

namespace kestro {

struct RussianCaption {
    const char* window;    // frmMainKestro or a fixed window's name
    const char* object;    // empty: the window itself
    // Caption, Title (a file dialog of the main window), TextHint,
    // dbListFieldsNames, Items[n] (a list's item), Columns[n].Header.Caption.
    const char* property;
    const char16_t* text;  // a lone CR is a line break
};

const std::vector<RussianCaption>& russianCaptions();

// The window a row names; null when it does not exist.
QObject* russianCaptionWindow(const RussianCaption& row);
// The object a row names in its window; null when it is missing (the main
// window's file dialogs stand for themselves: the window is returned).
QObject* russianCaptionTarget(const RussianCaption& row);

void ApplyRussianCaptions();

} // namespace kestro
