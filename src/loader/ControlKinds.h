#pragma once
// The control elements of forms.xml: element name -> class, and what each
// kind takes part in. One table, read by the control loader, the tab order
// and the finishing steps.

#include <QByteArray>

class QObject;
struct QMetaObject;
class QWidget;

namespace kestro::loader {

class KindReader;

enum class Kind {
    Button, Edit, EditCount, Memo, CheckBox, DateTimePicker, MonthCalendar, ComboBox, Grid,
    TreeView, Label, RichEdit, Panel, GroupBox, PageControl, TabSheet, Image, ImageDataBase,
    FileToDatabase, Map
};

enum KindFlag : unsigned {
    FontKind = 1,      // stored fonts (FontName ... FontStyle)
    TabKind = 2,       // TabStop and TabOrder
    Windowed = 4,      // may hold controls
    AlignKind = 8,     // common Alignment
    BevelKinds = 16,   // BevelInner, BevelOuter, BevelKind
    BorderKind = 32,   // BorderStyle
    ColorFace = 64,    // Color, default clBtnFace
    ColorWindow = 128, // Color, default clWindow
};

struct KindInfo {
    const char* element;   // element name in forms.xml
    const QMetaObject* meta; // class the element creates
    Kind kind;
    unsigned flags;
    // Creates the control with `parent`.
    QWidget* (*create)(QWidget* parent);
    // Reads the kind's own attributes (placement, name, procedures) and wires
    // its events; the common attributes follow.
    void (*readOwn)(KindReader& k);
};

// Kinds in the order the element names are tested.
const KindInfo* kindForElement(const char* element);
// The kind of a control the loader built (by its exact class).
const KindInfo* kindOf(const QObject* control);

// Colours in the project's encoding (negative = system colour).
constexpr int clBtnFace = int(0xFF00000F);
constexpr int clWindow = int(0xFF000005);
constexpr int clWindowText = int(0xFF000008);
constexpr int clHighlight = int(0xFF00000D);

} // namespace kestro::loader
