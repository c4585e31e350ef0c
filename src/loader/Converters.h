#pragma once
// Text-to-enumeration converters of forms.xml attributes. Each converter
// compares the whole text, case-sensitively and without trimming, with the
// value names it accepts; anything else, the empty text included, gives its
// default. A value is the number the project format gives it (cursor numbers,
// image alignment, button style) or else its position in the accepted list;
// the loader writes properties by value name, so the control classes may
// number their enumerations as they like.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace kestro::loader {

struct EnumName {
    const char* name;
    int value;
};

class EnumConverter {
public:
    // Names with the numbers given.
    EnumConverter(const char* typeName, std::initializer_list<EnumName> names, int defaultValue);
    // Names numbered by their place in the list; the default is a name.
    EnumConverter(const char* typeName, std::initializer_list<const char*> names, const char* defaultName);

    int convert(QStringView text) const;
    // The same for an attribute's UTF-8 text as stored (null: no attribute,
    // the empty text); the names are ASCII, so equal bytes are equal texts.
    int convertUtf8(const char* text) const;
    // The first accepted name of a value; empty when the value has none.
    const char* nameOf(int value) const;
    const char* typeName() const { return type_; }
    int defaultValue() const { return default_; }
    const std::vector<EnumName>& names() const { return names_; }

private:
    const char* type_;
    std::vector<EnumName> names_;
    std::vector<qsizetype> lengths_; // of names_, in its order
    int default_;
};

// One converter object per enumeration; the StrTo... functions below use them.
namespace enums {
extern const EnumConverter Cursor, Position, BiDiMode, Alignment, BevelCut, BevelKind, BorderStyle,
    FormBorderStyle, WindowState, DefaultMonitor, TextLayout, ImageAlignment, ButtonStyle,
    EditCharCase, ScrollStyle, ComboBoxStyle, DTCalAlignment, VerticalAlignment, LanguageName,
    MapType, CheckBoxState, GridLinesStyle, GridStyle, HeaderStyle, HomeEndBehaviour,
    SelectionMoveDirection, SortedStyle, LeftRight, RoleBtnBehavior, RoleInputBehavior,
    RoleStdBehavior, MethodInputUsername;
// The "by name" attributes of single kinds: no default of their own, the
// property keeps its value when the text is not one of them (convert gives -1).
extern const EnumConverter ActionDbType, ReportOpenIn, ExportToExcel, TypeFileDatabase, DTDateFormat,
    DTDateMode, DateTimeKindText, TabStyle, TabPosition;
} // namespace enums

int StrToCursor(QStringView text);
int StrToPosition(QStringView text);
int StrToBiDiMode(QStringView text);
int StrToAlignment(QStringView text);
int StrToBevelCut(QStringView text, bool isInner, bool isPanel);
int StrToBevelKind(QStringView text);
int StrToBorderStyle(QStringView text, bool isPanel);
int StrToFormBorderStyle(QStringView text);
int StrToWindowState(QStringView text);
int StrToDefaultMonitor(QStringView text);
int StrToTextLayout(QStringView text);
int StrToImageAlignment(QStringView text);
int StrToButtonStyle(QStringView text);
int StrToEditCharCase(QStringView text);
int StrToScrollStyle(QStringView text);
int StrToComboBoxStyle(QStringView text);
int StrToDTCalAlignment(QStringView text);
int StrToVerticalAlignment(QStringView text);
int StrToLanguageName(QStringView text);
int StrToMapType(QStringView text);
int StrToCheckBoxState(QStringView text);
int StrToGridLinesStyle(QStringView text);
int StrToGridStyle(QStringView text);
int StrToHeaderStyle(QStringView text);
int StrToHomeEndBehaviour(QStringView text);
int StrToSelectionMoveDirection(QStringView text);
int StrToSortedStyle(QStringView text);
int StrToLeftRight(QStringView text);
int StrToRoleBtnBehavior(QStringView text);
int StrToRoleInputBehavior(QStringView text);
int StrToRoleStdBehavior(QStringView text);
int StrToMethodInputUsername(QStringView text);

// A set type: its element names, element i being bit i.
struct SetType {
    const char* typeName;
    std::vector<const char*> elements;
    int byteSize; // 1, 2 or 4: the bits a value of the type can hold
};

namespace sets {
extern const SetType BorderIcons, GridOptions, AppearanceOptions;
}

// Takes the next element name of a set text from `pos`: the characters up to
// the next blank, ",", "]" or the end, then skips blanks, "," and "]".
QString NextSetElementName(QStringView text, qsizetype& pos);
// Keeps the bits that a value of the set type's size can hold.
uint32_t SetOrdinalBySize(const SetType& type, uint32_t bits);
// "[a, b]" -> bits; element names ignore letter case; one unknown name gives
// the empty set, as does the empty text.
uint32_t StrToSetValue(const SetType& type, QStringView text);
// The element names of the bits that are set, in element order.
std::vector<QByteArray> SetElementNames(const SetType& type, uint32_t bits);

// A control's Roles attribute.
using TArrayOfRoles = QStringList;
// Split at every comma, nothing trimmed; the empty text gives no element.
TArrayOfRoles StrToArrayOfRoles(const QString& text);

} // namespace kestro::loader
