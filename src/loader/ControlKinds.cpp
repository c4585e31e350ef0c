#include "loader/ControlKinds.h"

#include "loader/KindReader.h"

#include <QObject>
#include <QWidget>

#include <cstring>

#include "loader/ControlHeaders.h"

namespace kestro::loader {

namespace {
template <class T> QWidget* make(QWidget* parent) { return new T(parent); }
} // namespace

static const KindInfo kinds[] = {
#ifdef KESTRO_HAS_TdbButton
    {"TdbButton", "TdbButton", Kind::Button, FontKind | TabKind | Windowed, make<TdbButton>, readButton},
#else
    {"TdbButton", "TdbButton", Kind::Button, FontKind | TabKind | Windowed, nullptr, readButton},
#endif
#ifdef KESTRO_HAS_TdbEdit
    {"TdbEdit", "TdbEdit", Kind::Edit, FontKind | TabKind | Windowed | AlignKind | BevelKinds | BorderKind | ColorWindow, make<TdbEdit>, readEdit},
#else
    {"TdbEdit", "TdbEdit", Kind::Edit, FontKind | TabKind | Windowed | AlignKind | BevelKinds | BorderKind | ColorWindow, nullptr, readEdit},
#endif
#ifdef KESTRO_HAS_TdbEditCount
    {"TdbEditCount", "TdbEditCount", Kind::EditCount, FontKind | TabKind | Windowed | AlignKind | BevelKinds | BorderKind | ColorWindow, make<TdbEditCount>, readEditCount},
#else
    {"TdbEditCount", "TdbEditCount", Kind::EditCount, FontKind | TabKind | Windowed | AlignKind | BevelKinds | BorderKind | ColorWindow, nullptr, readEditCount},
#endif
#ifdef KESTRO_HAS_TdbMemo
    {"TdbMemo", "TdbMemo", Kind::Memo, FontKind | TabKind | Windowed | AlignKind | BevelKinds | BorderKind | ColorWindow, make<TdbMemo>, readMemo},
#else
    {"TdbMemo", "TdbMemo", Kind::Memo, FontKind | TabKind | Windowed | AlignKind | BevelKinds | BorderKind | ColorWindow, nullptr, readMemo},
#endif
#ifdef KESTRO_HAS_TdbCheckBox
    {"TdbCheckBox", "TdbCheckBox", Kind::CheckBox, FontKind | TabKind | Windowed, make<TdbCheckBox>, readCheckBox},
#else
    {"TdbCheckBox", "TdbCheckBox", Kind::CheckBox, FontKind | TabKind | Windowed, nullptr, readCheckBox},
#endif
#ifdef KESTRO_HAS_TdbDateTimePicker
    {"TdbDateTimePicker", "TdbDateTimePicker", Kind::DateTimePicker, FontKind | TabKind | Windowed | BevelKinds, make<TdbDateTimePicker>, readDateTimePicker},
#else
    {"TdbDateTimePicker", "TdbDateTimePicker", Kind::DateTimePicker, FontKind | TabKind | Windowed | BevelKinds, nullptr, readDateTimePicker},
#endif
#ifdef KESTRO_HAS_TdbMonthCalendar
    {"TdbMonthCalendar", "TdbMonthCalendar", Kind::MonthCalendar, TabKind | Windowed, make<TdbMonthCalendar>, readMonthCalendar},
#else
    {"TdbMonthCalendar", "TdbMonthCalendar", Kind::MonthCalendar, TabKind | Windowed, nullptr, readMonthCalendar},
#endif
#ifdef KESTRO_HAS_TdbComboBox
    {"TdbComboBox", "TdbComboBox", Kind::ComboBox, FontKind | TabKind | Windowed | BevelKinds | ColorWindow, make<TdbComboBox>, readComboBox},
#else
    {"TdbComboBox", "TdbComboBox", Kind::ComboBox, FontKind | TabKind | Windowed | BevelKinds | ColorWindow, nullptr, readComboBox},
#endif
#ifdef KESTRO_HAS_TdbStringGridEx
    {"TdbStringGrid", "TdbStringGridEx", Kind::Grid, FontKind | TabKind | Windowed | ColorWindow, make<TdbStringGridEx>, readGrid},
#else
    {"TdbStringGrid", "TdbStringGridEx", Kind::Grid, FontKind | TabKind | Windowed | ColorWindow, nullptr, readGrid},
#endif
#ifdef KESTRO_HAS_TdbTreeView
    {"TdbTreeView", "TdbTreeView", Kind::TreeView, FontKind | TabKind | Windowed | ColorWindow, make<TdbTreeView>, readTreeView},
#else
    {"TdbTreeView", "TdbTreeView", Kind::TreeView, FontKind | TabKind | Windowed | ColorWindow, nullptr, readTreeView},
#endif
#ifdef KESTRO_HAS_TdbLabel
    {"TdbLabel", "TdbLabel", Kind::Label, FontKind | AlignKind | ColorFace, make<TdbLabel>, readLabel},
#else
    {"TdbLabel", "TdbLabel", Kind::Label, FontKind | AlignKind | ColorFace, nullptr, readLabel},
#endif
#ifdef KESTRO_HAS_TdbRichEdit
    {"TdbRichEdit", "TdbRichEdit", Kind::RichEdit, TabKind | Windowed, make<TdbRichEdit>, readRichEdit},
#else
    {"TdbRichEdit", "TdbRichEdit", Kind::RichEdit, TabKind | Windowed, nullptr, readRichEdit},
#endif
#ifdef KESTRO_HAS_TdbPanel
    {"TdbPanel", "TdbPanel", Kind::Panel, FontKind | TabKind | Windowed | AlignKind | BevelKinds | BorderKind | ColorFace, make<TdbPanel>, readPanel},
#else
    {"TdbPanel", "TdbPanel", Kind::Panel, FontKind | TabKind | Windowed | AlignKind | BevelKinds | BorderKind | ColorFace, nullptr, readPanel},
#endif
#ifdef KESTRO_HAS_TdbGroupBox
    {"TdbGroupBox", "TdbGroupBox", Kind::GroupBox, FontKind | TabKind | Windowed, make<TdbGroupBox>, readGroupBox},
#else
    {"TdbGroupBox", "TdbGroupBox", Kind::GroupBox, FontKind | TabKind | Windowed, nullptr, readGroupBox},
#endif
#ifdef KESTRO_HAS_TdbPageControl
    {"TdbPageControl", "TdbPageControl", Kind::PageControl, FontKind | TabKind | Windowed, make<TdbPageControl>, readPageControl},
#else
    {"TdbPageControl", "TdbPageControl", Kind::PageControl, FontKind | TabKind | Windowed, nullptr, readPageControl},
#endif
#ifdef KESTRO_HAS_TdbTabSheet
    {"TdbTabSheet", "TdbTabSheet", Kind::TabSheet, Windowed, make<TdbTabSheet>, readTabSheet},
#else
    {"TdbTabSheet", "TdbTabSheet", Kind::TabSheet, Windowed, nullptr, readTabSheet},
#endif
#ifdef KESTRO_HAS_TdbImage
    {"TdbImage", "TdbImage", Kind::Image, 0, make<TdbImage>, readImage},
#else
    {"TdbImage", "TdbImage", Kind::Image, 0, nullptr, readImage},
#endif
#ifdef KESTRO_HAS_TdbImageDataBase
    {"TdbImageDataBase", "TdbImageDataBase", Kind::ImageDataBase, Windowed, make<TdbImageDataBase>, readImageDataBase},
#else
    {"TdbImageDataBase", "TdbImageDataBase", Kind::ImageDataBase, Windowed, nullptr, readImageDataBase},
#endif
#ifdef KESTRO_HAS_TdbFileToDatabase
    {"TdbFileToDatabase", "TdbFileToDatabase", Kind::FileToDatabase, FontKind | TabKind | Windowed | AlignKind | BevelKinds | BorderKind | ColorWindow, make<TdbFileToDatabase>, readFileToDatabase},
#else
    {"TdbFileToDatabase", "TdbFileToDatabase", Kind::FileToDatabase, FontKind | TabKind | Windowed | AlignKind | BevelKinds | BorderKind | ColorWindow, nullptr, readFileToDatabase},
#endif
#ifdef KESTRO_HAS_TdbMap
    {"TdbMap", "TdbMap", Kind::Map, TabKind | Windowed, make<TdbMap>, readMap},
#else
    {"TdbMap", "TdbMap", Kind::Map, TabKind | Windowed, nullptr, readMap},
#endif
};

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
