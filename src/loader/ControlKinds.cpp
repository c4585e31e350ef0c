/*
 * Keeps one static table of KindInfo rows, each pairing a forms.xml element name with the class's
 * meta-object, its Kind, flag bits, a factory and a reader. Two linear lookups serve the loader:
 * kindForElement, by element name, picks what to build, and kindOf, by a live object's exact
 * meta-object, tells later passes such as font and page handling what a widget is.
 */
#include "loader/ControlKinds.h"

#include "loader/ControlHeaders.h"
#include "loader/KindReader.h"

#include <QObject>
#include <QWidget>

#include <cstring>

namespace kestro::loader {

namespace {

// make<T> gives each row a plain function pointer that constructs the class under `parent`, which
// then owns it as its Qt child.
template <class T> QWidget* make(QWidget* parent) { return new T(parent); }

// In the order the element names are tested.
const KindInfo kinds[] = {
    {"TdbButton", &TdbButton::staticMetaObject, Kind::Button, FontKind | TabKind | Windowed, make<TdbButton>, readButton},
    {"TdbEdit", &TdbEdit::staticMetaObject, Kind::Edit, FontKind | TabKind | Windowed | AlignKind | BevelKinds | BorderKind | ColorWindow, make<TdbEdit>, readEdit},
    {"TdbEditCount", &TdbEditCount::staticMetaObject, Kind::EditCount, FontKind | TabKind | Windowed | AlignKind | BevelKinds | BorderKind | ColorWindow, make<TdbEditCount>, readEditCount},
    {"TdbMemo", &TdbMemo::staticMetaObject, Kind::Memo, FontKind | TabKind | Windowed | AlignKind | BevelKinds | BorderKind | ColorWindow, make<TdbMemo>, readMemo},
    {"TdbCheckBox", &TdbCheckBox::staticMetaObject, Kind::CheckBox, FontKind | TabKind | Windowed, make<TdbCheckBox>, readCheckBox},
    {"TdbDateTimePicker", &TdbDateTimePicker::staticMetaObject, Kind::DateTimePicker, FontKind | TabKind | Windowed | BevelKinds, make<TdbDateTimePicker>, readDateTimePicker},
    {"TdbMonthCalendar", &TdbMonthCalendar::staticMetaObject, Kind::MonthCalendar, TabKind | Windowed, make<TdbMonthCalendar>, readMonthCalendar},
    {"TdbComboBox", &TdbComboBox::staticMetaObject, Kind::ComboBox, FontKind | TabKind | Windowed | BevelKinds | ColorWindow, make<TdbComboBox>, readComboBox},
    {"TdbStringGrid", &TdbStringGridEx::staticMetaObject, Kind::Grid, FontKind | TabKind | Windowed | ColorWindow, make<TdbStringGridEx>, readGrid},
    {"TdbTreeView", &TdbTreeView::staticMetaObject, Kind::TreeView, FontKind | TabKind | Windowed | ColorWindow, make<TdbTreeView>, readTreeView},
    {"TdbLabel", &TdbLabel::staticMetaObject, Kind::Label, FontKind | AlignKind | ColorFace, make<TdbLabel>, readLabel},
    {"TdbRichEdit", &TdbRichEdit::staticMetaObject, Kind::RichEdit, TabKind | Windowed, make<TdbRichEdit>, readRichEdit},
    {"TdbPanel", &TdbPanel::staticMetaObject, Kind::Panel, FontKind | TabKind | Windowed | AlignKind | BevelKinds | BorderKind | ColorFace, make<TdbPanel>, readPanel},
    {"TdbGroupBox", &TdbGroupBox::staticMetaObject, Kind::GroupBox, FontKind | TabKind | Windowed, make<TdbGroupBox>, readGroupBox},
    {"TdbPageControl", &TdbPageControl::staticMetaObject, Kind::PageControl, FontKind | TabKind | Windowed, make<TdbPageControl>, readPageControl},
    {"TdbTabSheet", &TdbTabSheet::staticMetaObject, Kind::TabSheet, Windowed, make<TdbTabSheet>, readTabSheet},
    {"TdbImage", &TdbImage::staticMetaObject, Kind::Image, 0, make<TdbImage>, readImage},
    {"TdbImageDataBase", &TdbImageDataBase::staticMetaObject, Kind::ImageDataBase, Windowed, make<TdbImageDataBase>, readImageDataBase},
    {"TdbFileToDatabase", &TdbFileToDatabase::staticMetaObject, Kind::FileToDatabase, FontKind | TabKind | Windowed | AlignKind | BevelKinds | BorderKind | ColorWindow, make<TdbFileToDatabase>, readFileToDatabase},
    {"TdbMap", &TdbMap::staticMetaObject, Kind::Map, TabKind | Windowed, make<TdbMap>, readMap},
};

} // namespace

// An exact, case-sensitive match, so "TdbEdit" never matches "TdbEditCount"; "TdbStringGrid"
// yields the TdbStringGridEx row, and an unknown name gives nullptr.
const KindInfo* kindForElement(const char* element)
{
    for (const KindInfo& k : kinds)
        if (std::strcmp(k.element, element) == 0)
            return &k;
    return nullptr;
}

// Null input gives nullptr, and so does a subclass of a listed class, since its meta-object is its
// own; each call scans up to all twenty rows.
const KindInfo* kindOf(const QObject* control)
{
    if (!control)
        return nullptr;
    // by class, not by a base: the meta-object is the class's own
    const QMetaObject* meta = control->metaObject();
    // Meta-objects are compared by address, which is unique per class, so no string comparison or
    // cast is needed.
    for (const KindInfo& k : kinds)
        if (k.meta == meta)
            return &k;
    return nullptr;
}

} // namespace kestro::loader
