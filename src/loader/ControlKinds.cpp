#include "loader/ControlKinds.h"

#include "loader/ControlHeaders.h"
#include "loader/KindReader.h"

#include <QObject>
#include <QWidget>

#include <cstring>

namespace kestro::loader {

namespace {

template <class T> QWidget* make(QWidget* parent) { return new T(parent); }

// In the order the element names are tested.
const KindInfo kinds[] = {
    {"TdbButton", "TdbButton", Kind::Button, FontKind | TabKind | Windowed, make<TdbButton>, readButton},
    {"TdbEdit", "TdbEdit", Kind::Edit, FontKind | TabKind | Windowed | AlignKind | BevelKinds | BorderKind | ColorWindow, make<TdbEdit>, readEdit},
    {"TdbEditCount", "TdbEditCount", Kind::EditCount, FontKind | TabKind | Windowed | AlignKind | BevelKinds | BorderKind | ColorWindow, make<TdbEditCount>, readEditCount},
    {"TdbMemo", "TdbMemo", Kind::Memo, FontKind | TabKind | Windowed | AlignKind | BevelKinds | BorderKind | ColorWindow, make<TdbMemo>, readMemo},
    {"TdbCheckBox", "TdbCheckBox", Kind::CheckBox, FontKind | TabKind | Windowed, make<TdbCheckBox>, readCheckBox},
    {"TdbDateTimePicker", "TdbDateTimePicker", Kind::DateTimePicker, FontKind | TabKind | Windowed | BevelKinds, make<TdbDateTimePicker>, readDateTimePicker},
    {"TdbMonthCalendar", "TdbMonthCalendar", Kind::MonthCalendar, TabKind | Windowed, make<TdbMonthCalendar>, readMonthCalendar},
    {"TdbComboBox", "TdbComboBox", Kind::ComboBox, FontKind | TabKind | Windowed | BevelKinds | ColorWindow, make<TdbComboBox>, readComboBox},
    {"TdbStringGrid", "TdbStringGridEx", Kind::Grid, FontKind | TabKind | Windowed | ColorWindow, make<TdbStringGridEx>, readGrid},
    {"TdbTreeView", "TdbTreeView", Kind::TreeView, FontKind | TabKind | Windowed | ColorWindow, make<TdbTreeView>, readTreeView},
    {"TdbLabel", "TdbLabel", Kind::Label, FontKind | AlignKind | ColorFace, make<TdbLabel>, readLabel},
    {"TdbRichEdit", "TdbRichEdit", Kind::RichEdit, TabKind | Windowed, make<TdbRichEdit>, readRichEdit},
    {"TdbPanel", "TdbPanel", Kind::Panel, FontKind | TabKind | Windowed | AlignKind | BevelKinds | BorderKind | ColorFace, make<TdbPanel>, readPanel},
    {"TdbGroupBox", "TdbGroupBox", Kind::GroupBox, FontKind | TabKind | Windowed, make<TdbGroupBox>, readGroupBox},
    {"TdbPageControl", "TdbPageControl", Kind::PageControl, FontKind | TabKind | Windowed, make<TdbPageControl>, readPageControl},
    {"TdbTabSheet", "TdbTabSheet", Kind::TabSheet, Windowed, make<TdbTabSheet>, readTabSheet},
    {"TdbImage", "TdbImage", Kind::Image, 0, make<TdbImage>, readImage},
    {"TdbImageDataBase", "TdbImageDataBase", Kind::ImageDataBase, Windowed, make<TdbImageDataBase>, readImageDataBase},
    {"TdbFileToDatabase", "TdbFileToDatabase", Kind::FileToDatabase, FontKind | TabKind | Windowed | AlignKind | BevelKinds | BorderKind | ColorWindow, make<TdbFileToDatabase>, readFileToDatabase},
    {"TdbMap", "TdbMap", Kind::Map, TabKind | Windowed, make<TdbMap>, readMap},
};

} // namespace

const KindInfo* kindForElement(const char* element)
{
    for (const KindInfo& k : kinds)
        if (std::strcmp(k.element, element) == 0)
            return &k;
    return nullptr;
}

const KindInfo* kindOf(const QObject* control)
{
    if (!control)
        return nullptr;
    const char* name = control->metaObject()->className();
    for (const KindInfo& k : kinds)
        if (std::strcmp(k.className, name) == 0)
            return &k;
    return nullptr;
}

} // namespace kestro::loader
