/*
 * Turns the text values of forms.xml into the numbers the controls take. Each EnumConverter holds
 * one enumeration's names with their values and a default, and each SetType holds a set's element
 * names in bit order with the byte size of its stored value. The converters in enums and sets are
 * const globals that are only read once built, and the StrTo functions are thin entry points onto
 * them, two of which pick a default that depends on the control. Set text such as "[biMinimize,
 * biMaximize]" is split by NextSetElementName, folded into a bit mask by StrToSetValue, then cut
 * to the set's size by SetOrdinalBySize.
 */
#include "loader/Converters.h"

#include <cstring>

namespace kestro::loader {

// Each name comes with its own value; defaultValue is what convert returns for text that matches
// no name.
EnumConverter::EnumConverter(const char* typeName, std::initializer_list<EnumName> names, int defaultValue)
    : type_(typeName), names_(names), default_(defaultValue)
{
    // The cached lengths let convert and convertUtf8 reject most names by size before comparing
    // any characters.
    for (const EnumName& n : names_)
        lengths_.push_back(qsizetype(std::strlen(n.name)));
}

// Names are numbered 0, 1, 2 … in the order given. default_ becomes the index of defaultName, or
// stays -1 when defaultName is null or matches no entry, so unknown text then converts to -1.
EnumConverter::EnumConverter(const char* typeName, std::initializer_list<const char*> names,
                             const char* defaultName)
    : type_(typeName), default_(-1)
{
    int i = 0;
    for (const char* n : names) {
        if (defaultName && qstrcmp(n, defaultName) == 0)
            default_ = i;
        names_.push_back({n, i++});
        lengths_.push_back(qsizetype(std::strlen(n)));
    }
}

// Exact, case-sensitive match, and the first matching entry wins. With Position, "poDefault" gives
// 1, while "PODEFAULT" or an empty view gives the default 4 (poScreenCenter).
int EnumConverter::convert(QStringView text) const
{
    for (size_t i = 0; i < names_.size(); ++i)
        if (text.size() == lengths_[i] && text == QLatin1StringView(names_[i].name, lengths_[i]))
            return names_[i].value;
    return default_;
}

// The same search over the bytes of a NUL-terminated string. A null pointer counts as empty text,
// which matches no name in these tables because none is empty, so it returns default_.
int EnumConverter::convertUtf8(const char* text) const
{
    const qsizetype size = text ? qsizetype(std::strlen(text)) : 0;
    for (size_t i = 0; i < names_.size(); ++i)
        if (size == lengths_[i] && std::memcmp(text ? text : "", names_[i].name, size_t(size)) == 0)
            return names_[i].value;
    return default_;
}

// Reverse lookup: returns the first name in table order whose value matches, or an empty string
// when none does.
const char* EnumConverter::nameOf(int value) const
{
    for (const EnumName& n : names_)
        if (n.value == value)
            return n.name;
    return "";
}

namespace enums {

// The values are listed explicitly, so a name maps to its listed number, not its position; unknown
// text gives 0 (crDefault).
const EnumConverter Cursor("TCursor",
    {{"crDefault", 0}, {"crNone", -1}, {"crArrow", -2}, {"crCross", -3}, {"crIBeam", -4},
     {"crSize", -22}, {"crSizeNESW", -6}, {"crSizeNS", -7}, {"crSizeNWSE", -8}, {"crSizeWE", -9},
     {"crUpArrow", -10}, {"crHourGlass", -11}, {"crDrag", -12}, {"crNoDrop", -13},
     {"crHSplit", -14}, {"crVSplit", -15}, {"crMultiDrag", -16}, {"crSQLWait", -17}, {"crNo", -18},
     {"crAppStart", -19}, {"crHelp", -20}, {"crHandPoint", -21}, {"crSizeAll", -22}},
    0);
// A default given by name: poScreenCenter is the fifth name, so unmatched text converts to 4.
const EnumConverter Position("TPosition",
    {"poDesigned", "poDefault", "poDefaultPosOnly", "poDefaultSizeOnly", "poScreenCenter",
     "poDesktopCenter", "poMainFormCenter", "poOwnerFormCenter"},
    "poScreenCenter");
const EnumConverter BiDiMode("TBiDiMode",
    {"bdLeftToRight", "bdRightToLeft", "bdRightToLeftNoAlign", "bdRightToLeftReadingOnly"},
    "bdLeftToRight");
const EnumConverter Alignment("TAlignment", {"taLeftJustify", "taCenter", "taRightJustify"}, "taLeftJustify");
// The default of a bevel depends on two flags; StrToBevelCut supplies it.
const EnumConverter BevelCut("TBevelCut", {"bvLowered", "bvNone", "bvRaised", "bvSpace"}, nullptr);
const EnumConverter BevelKind("TBevelKind", {"bkFlat", "bkNone", "bkSoft", "bkTile"}, "bkNone");
// With no default, unknown text gives -1, which StrToBorderStyle replaces with a value chosen by
// isPanel.
const EnumConverter BorderStyle("TBorderStyle", {"bsNone", "bsSingle"}, nullptr);
const EnumConverter FormBorderStyle("TFormBorderStyle",
    {"bsNone", "bsSingle", "bsSizeable", "bsDialog", "bsToolWindow", "bsSizeToolWin"}, "bsSingle");
const EnumConverter WindowState("TWindowState", {"wsNormal", "wsMinimized", "wsMaximized"}, "wsNormal");
const EnumConverter DefaultMonitor("TDefaultMonitor",
    {"dmDesktop", "dmPrimary", "dmMainForm", "dmActiveForm"}, "dmActiveForm");
const EnumConverter TextLayout("TTextLayout", {"tlBottom", "tlCenter", "tlTop"}, "tlTop");
// Explicit values: iaCenter is 4, not its position 3, so nameOf(3) returns an empty string.
const EnumConverter ImageAlignment("TImageAlignment",
    {{"iaLeft", 0}, {"iaRight", 1}, {"iaTop", 2}, {"iaCenter", 4}}, 0);
const EnumConverter ButtonStyle("TButtonStyle",
    {{"bsPushButton", 0}, {"bsCommandLink", 1}, {"bsSplitButton", 2}}, 0);
const EnumConverter EditCharCase("TEditCharCase", {"ecNormal", "ecUpperCase", "ecLowerCase"}, "ecNormal");
const EnumConverter ScrollStyle("TScrollStyle", {"ssNone", "ssBoth", "ssHorizontal", "ssVertical"}, "ssNone");
const EnumConverter ComboBoxStyle("TComboBoxStyle",
    {"csDropDown", "csSimple", "csDropDownList", "csOwnerDrawFixed", "csOwnerDrawVariable"},
    "csDropDownList");
const EnumConverter DTCalAlignment("TDTCalAlignment", {"dtaLeft", "dtaRight"}, "dtaLeft");
const EnumConverter VerticalAlignment("TVerticalAlignment",
    {"taVerticalCenter", "taAlignBottom", "taAlignTop"}, "taVerticalCenter");
const EnumConverter LanguageName("TLanguageName",
    {"lnDefault", "lnArabic", "lnBasque", "lnBulgarian", "lnBengali", "lnCatalan", "lnCzech",
     "lnDanish", "lnGerman", "lnGreek", "lnEnglish", "lnEnglish_Australian",
     "lnEnglish_GreatBritain", "lnSpanish", "lnFarsi", "lnFinnish", "lnFilipino", "lnFrench",
     "lnGalician", "lnGujarati", "lnHindi", "lnCroatian", "lnHungarian", "lnIndonesian",
     "lnItalian", "lnHebrew", "lnJapanese", "lnKannada", "lnKorean", "lnLithuanian", "lnLatvian",
     "lnMalayalam", "lnMarathi", "lnDutch", "lnNorwegian", "lnPolish", "lnPortuguese",
     "lnPortuguese_Brazil", "lnPortuguese_Portugal", "lnRomanian", "lnRussian", "lnSlovak",
     "lnSlovenian", "lnSerbian", "lnSwedish", "lnTagalog", "lnTamil", "lnTelugu", "lnThai",
     "lnTurkish", "lnUkrainian", "lnVietnamese", "lnChinese_Simplified", "lnChinese_Tradtional"},
    "lnDefault");
const EnumConverter MapType("TMapType", {"mtDefault", "mtSatellite", "mtHybrid", "mtTerrain"}, "mtDefault");
const EnumConverter CheckBoxState("TCheckBoxState", {"cbUnchecked", "cbChecked", "cbGrayed"}, "cbUnchecked");
const EnumConverter GridLinesStyle("TGridLinesStyle",
    {"lsNormal", "lsActiveHorzOnly", "lsActiveRows", "lsFramed", "lsHorizontalOnly", "lsVerticalOnly"},
    "lsActiveRows");
const EnumConverter GridStyle("TGridStyle", {"gsReport", "gsSlides"}, "gsReport");
const EnumConverter HeaderStyle("THeaderStyle",
    {"hsAuto", "hsFlatBorders", "hsOffice2007", "hsOffice2010", "hsOldStyle", "hsOutlook", "hsVista"},
    "hsAuto");
const EnumConverter HomeEndBehaviour("THomeEndBehaviour", {"hebTopBottom", "hebLeftRight"}, "hebTopBottom");
const EnumConverter SelectionMoveDirection("TSelectionMoveDirection",
    {"mdDown", "mdNone", "mdUp", "mdLeft", "mdRight"}, "mdDown");
const EnumConverter SortedStyle("TSortedStyle", {"soDefault", "soDarker", "soWhite"}, "soDefault");
// The default is the second name, so unknown text gives 1 (taRightJustify), whereas Alignment
// gives 0 for the same names.
const EnumConverter LeftRight("TLeftRight", {"taLeftJustify", "taRightJustify"}, "taRightJustify");
const EnumConverter RoleBtnBehavior("TRoleBtnBehavior", {"rbbDisabled", "rbbHide", "rbbShowMessage"}, "rbbDisabled");
const EnumConverter RoleInputBehavior("TRoleInputBehavior", {"ribDisabled", "ribHide", "ribReadOnly"}, "ribDisabled");
const EnumConverter RoleStdBehavior("TRoleStdBehavior", {"rsbDisabled", "rsbHide"}, "rsbDisabled");
const EnumConverter MethodInputUsername("TMethodInputUsername",
    {"miuDropDownList", "miuTextField"}, "miuDropDownList");

// Every converter from here to the end of enums has a null default, so convert returns -1 for text
// it does not know, and callers have to handle that value themselves.
const EnumConverter ActionDbType("TActionDbType",
    {"adbNone", "adbSearch", "adbNewRecord", "adbShowRecord", "adbSaveRecord", "adbDelete", "adbSQL",
     "adbReportNoSQL", "adbReport", "adbShowForm", "adbCloseForm", "adbGridToExcel"},
    nullptr);
const EnumConverter ReportOpenIn("TReportOpenIn",
    {"rpoPreview", "rpoPrint", "rpoPrintQuick", "rpoExcel", "rpoWord", "rpoPDF", "rpoHTML", "rpoODT",
     "rpoODS", "rpoJPEG", "rpoTIFF", "rpoDesigner"},
    nullptr);
const EnumConverter ExportToExcel("TExportToExcel", {"exptExcel", "exptOpenOfficeCalc", "exptAuto"}, nullptr);
const EnumConverter TypeFileDatabase("TTypeFileDatabase", {"tflStore", "tflLinkFile", "tflLinkFolder"}, nullptr);
const EnumConverter DTDateFormat("TDTDateFormat", {"dfShort", "dfLong"}, nullptr);
const EnumConverter DTDateMode("TDTDateMode", {"dmComboBox", "dmUpDown"}, nullptr);
const EnumConverter DateTimeKindText("dbKind", {"dtkTime", "dtkDate", "dtkDateTime", "dtkMonthYear", "dtkYear"},
                                     nullptr);
const EnumConverter TabStyle("TTabStyle", {"tsTabs", "tsFlatButtons", "tsButtons"}, nullptr);
const EnumConverter TabPosition("TTabPosition", {"tpTop", "tpRight", "tpLeft", "tpBottom"}, nullptr);

} // namespace enums

int StrToCursor(QStringView t) { return enums::Cursor.convert(t); }
int StrToPosition(QStringView t) { return enums::Position.convert(t); }
int StrToBiDiMode(QStringView t) { return enums::BiDiMode.convert(t); }
int StrToAlignment(QStringView t) { return enums::Alignment.convert(t); }

// The fallback depends on the control. For a panel's inner bevel with unknown text, "bvNone"
// converts to 1. For a non-panel outer bevel, "bvLowered" converts to 0. A known name is returned
// unchanged whatever the flags.
int StrToBevelCut(QStringView t, bool isInner, bool isPanel)
{
    int v = enums::BevelCut.convert(t);
    if (v >= 0)
        return v;
    const QStringView def = isPanel ? (isInner ? u"bvNone" : u"bvRaised") : (isInner ? u"bvRaised" : u"bvLowered");
    return enums::BevelCut.convert(def);
}

int StrToBevelKind(QStringView t) { return enums::BevelKind.convert(t); }

// Unknown or empty text falls back to bsNone (0) on a panel and to bsSingle (1) on any other
// control.
int StrToBorderStyle(QStringView t, bool isPanel)
{
    int v = enums::BorderStyle.convert(t);
    if (v >= 0)
        return v;
    return enums::BorderStyle.convert(isPanel ? u"bsNone" : u"bsSingle");
}

int StrToFormBorderStyle(QStringView t) { return enums::FormBorderStyle.convert(t); }
int StrToWindowState(QStringView t) { return enums::WindowState.convert(t); }
int StrToDefaultMonitor(QStringView t) { return enums::DefaultMonitor.convert(t); }
int StrToTextLayout(QStringView t) { return enums::TextLayout.convert(t); }
int StrToImageAlignment(QStringView t) { return enums::ImageAlignment.convert(t); }
int StrToButtonStyle(QStringView t) { return enums::ButtonStyle.convert(t); }
int StrToEditCharCase(QStringView t) { return enums::EditCharCase.convert(t); }
int StrToScrollStyle(QStringView t) { return enums::ScrollStyle.convert(t); }
int StrToComboBoxStyle(QStringView t) { return enums::ComboBoxStyle.convert(t); }
int StrToDTCalAlignment(QStringView t) { return enums::DTCalAlignment.convert(t); }
int StrToVerticalAlignment(QStringView t) { return enums::VerticalAlignment.convert(t); }
int StrToLanguageName(QStringView t) { return enums::LanguageName.convert(t); }
int StrToMapType(QStringView t) { return enums::MapType.convert(t); }
int StrToCheckBoxState(QStringView t) { return enums::CheckBoxState.convert(t); }
int StrToGridLinesStyle(QStringView t) { return enums::GridLinesStyle.convert(t); }
int StrToGridStyle(QStringView t) { return enums::GridStyle.convert(t); }
int StrToHeaderStyle(QStringView t) { return enums::HeaderStyle.convert(t); }
int StrToHomeEndBehaviour(QStringView t) { return enums::HomeEndBehaviour.convert(t); }
int StrToSelectionMoveDirection(QStringView t) { return enums::SelectionMoveDirection.convert(t); }
int StrToSortedStyle(QStringView t) { return enums::SortedStyle.convert(t); }
int StrToLeftRight(QStringView t) { return enums::LeftRight.convert(t); }
int StrToRoleBtnBehavior(QStringView t) { return enums::RoleBtnBehavior.convert(t); }
int StrToRoleInputBehavior(QStringView t) { return enums::RoleInputBehavior.convert(t); }
int StrToRoleStdBehavior(QStringView t) { return enums::RoleStdBehavior.convert(t); }
int StrToMethodInputUsername(QStringView t) { return enums::MethodInputUsername.convert(t); }

namespace sets {
// Element i is bit i. The last number is the byte size of the stored ordinal: GridOptions has 18
// elements stored in 4 bytes, and AppearanceOptions has 10 stored in 2.
const SetType BorderIcons{"TBorderIcons", {"biSystemMenu", "biMinimize", "biMaximize", "biHelp"}, 1};
const SetType GridOptions{"TGridOptions",
    {"goArrowKeyExitEditing", "goCanHideColumn", "goDisableColumnMoving", "goDisableKeys",
     "goEscClearEdit", "goFooter", "goGrid", "goHeader", "goIndicator", "goInput", "goLockFixedCols",
     "goMultiSelect", "goRowResizing", "goRowMoving", "goSecondClickEdit", "goSelectFullRow",
     "goUseDefaultValues", "goInplaceEditEvents"},
    4};
const SetType AppearanceOptions{"TAppearanceOptions",
    {"ao3DGridLines", "aoAlphaBlendedSelection", "aoBoldTextSelection", "aoDontFillCells",
     "aoHideFocus", "aoHideSelection", "aoHighlightSlideCells", "aoHintMarks",
     "aoIndicateSelectedCell", "aoIndicateSortedColumn"},
    2};
} // namespace sets

namespace {
// A name ends at a blank, a comma or a closing bracket.
bool isNameEnd(QChar c) { return c == u' ' || c == u',' || c == u']'; }
// The same three characters are skipped after a name, so ", " and a trailing "]" between or after
// names all vanish.
bool isSkipAfter(QChar c) { return c == u' ' || c == u',' || c == u']'; }
} // namespace

// Reads from pos up to the next delimiter, then moves pos past every delimiter that follows. It
// returns an empty string once pos reaches the end, or when pos already stands on a delimiter.
QString NextSetElementName(QStringView text, qsizetype& pos)
{
    const qsizetype start = pos;
    while (pos < text.size() && !isNameEnd(text[pos]))
        ++pos;
    QString name = text.mid(start, pos - start).toString();
    while (pos < text.size() && isSkipAfter(text[pos]))
        ++pos;
    return name;
}

// Keeps only the bits that fit the set's stored size. With byteSize 1, a mask of 0x1FF becomes
// 0xFF.
uint32_t SetOrdinalBySize(const SetType& type, uint32_t bits)
{
    switch (type.byteSize) {
    case 1: return bits & 0xFFu;
    case 2: return bits & 0xFFFFu;
    default: return bits;
    }
}

// For "[biMinimize, biMaximize]" with BorderIcons, the leading "[" is skipped, "biMinimize" sets
// bit 1 and "biMaximize" sets bit 2, giving 6. Names match without regard to case.
uint32_t StrToSetValue(const SetType& type, QStringView text)
{
    if (text.isEmpty())
        return 0;
    // Only blanks and "[" are skipped here. A leading comma yields an empty first name, which ends
    // the loop and leaves 0.
    qsizetype pos = 0;
    while (pos < text.size() && (text[pos] == u' ' || text[pos] == u'['))
        ++pos;
    uint32_t bits = 0;
    // The loop stops at the first empty name, so "[]" and " [ " both give 0.
    for (QString name = NextSetElementName(text, pos); !name.isEmpty(); name = NextSetElementName(text, pos)) {
        int element = -1;
        for (size_t i = 0; i < type.elements.size(); ++i)
            if (name.compare(QLatin1StringView(type.elements[i]), Qt::CaseInsensitive) == 0) {
                element = int(i);
                break;
            }
        // One unknown name discards the whole set, not only that element.
        if (element < 0)
            return 0;
        // Shifting 1u by 32 or more is undefined, so an element past bit 31 adds nothing to the
        // mask.
        if (element <= 31)
            bits |= 1u << element;
    }
    return SetOrdinalBySize(type, bits);
}

// The inverse of StrToSetValue without size cutting: names for the set bits, in element order,
// looking at no more than 32 elements.
std::vector<QByteArray> SetElementNames(const SetType& type, uint32_t bits)
{
    std::vector<QByteArray> names;
    for (size_t i = 0; i < type.elements.size() && i < 32; ++i)
        if (bits & (1u << i))
            names.emplace_back(type.elements[i]);
    return names;
}

// The parts are split on commas and not trimmed, so " admin" keeps its blank (which the loader's
// roles warns about), and "a,,b" yields an empty middle role.
TArrayOfRoles StrToArrayOfRoles(const QString& text)
{
    if (text.isEmpty())
        return {};
    return text.split(u',');
}

} // namespace kestro::loader
