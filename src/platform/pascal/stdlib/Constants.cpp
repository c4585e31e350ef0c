// Dialog, colour, cursor, key and file-mode constants and the small types
// scripts name.

#include "LibraryUtil.h"

namespace kestro::pascal::lib {

namespace {

// Each entry pairs a script-visible name with its value; the value is held as 64 bits so that
// addAll can pick, entry by entry, the narrowest Variant that holds it.
struct Const {
    const char* name;
    std::int64_t value;
};

// TColor values: RGB as $00BBGGRR; system colours as $FF0000nn (negative).
const Const kColors[] = {
    {"clBlack", 0x000000}, {"clMaroon", 0x000080}, {"clGreen", 0x008000}, {"clOlive", 0x008080},
    {"clNavy", 0x800000}, {"clPurple", 0x800080}, {"clTeal", 0x808000}, {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0}, {"clRed", 0x0000FF}, {"clLime", 0x00FF00}, {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000}, {"clFuchsia", 0xFF00FF}, {"clAqua", 0xFFFF00}, {"clWhite", 0xFFFFFF},
    {"clLtGray", 0xC0C0C0}, {"clDkGray", 0x808080}, {"clMoneyGreen", 0xC0DCC0}, {"clSkyBlue", 0xF0CAA6},
    {"clCream", 0xF0FBFF}, {"clMedGray", 0xA4A0A0}, {"clNone", 0x1FFFFFFF}, {"clDefault", 0x20000000},
    {"clScrollBar", -16777216}, {"clBackground", -16777215}, {"clActiveCaption", -16777214},
    {"clInactiveCaption", -16777213}, {"clMenu", -16777212}, {"clWindow", -16777211},
    {"clWindowFrame", -16777210}, {"clMenuText", -16777209}, {"clWindowText", -16777208},
    {"clCaptionText", -16777207}, {"clActiveBorder", -16777206}, {"clInactiveBorder", -16777205},
    {"clAppWorkSpace", -16777204}, {"clHighlight", -16777203}, {"clHighlightText", -16777202},
    {"clBtnFace", -16777201}, {"clBtnShadow", -16777200}, {"clGrayText", -16777199},
    {"clBtnText", -16777198}, {"clInactiveCaptionText", -16777197}, {"clBtnHighlight", -16777196},
    {"cl3DDkShadow", -16777195}, {"cl3DLight", -16777194}, {"clInfoText", -16777193},
    {"clInfoBk", -16777192}, {"clHotLight", -16777190}, {"clGradientActiveCaption", -16777189},
    {"clGradientInactiveCaption", -16777188}, {"clMenuHighlight", -16777187}, {"clMenuBar", -16777186},
};

// crSize and crSizeAll share -22, which is harmless because scripts look constants up by name, not
// by value.
const Const kCursors[] = {
    {"crDefault", 0}, {"crNone", -1}, {"crArrow", -2}, {"crCross", -3}, {"crIBeam", -4},
    {"crSizeNESW", -6}, {"crSizeNS", -7}, {"crSizeNWSE", -8}, {"crSizeWE", -9}, {"crUpArrow", -10},
    {"crHourGlass", -11}, {"crDrag", -12}, {"crNoDrop", -13}, {"crHSplit", -14}, {"crVSplit", -15},
    {"crMultiDrag", -16}, {"crSQLWait", -17}, {"crNo", -18}, {"crAppStart", -19}, {"crHelp", -20},
    {"crHandPoint", -21}, {"crSizeAll", -22}, {"crSize", -22},
};

// These numbers are the same modal results that messageDlg in Dialogs.cpp returns through its
// kButtons table, so a change here must be made there too.
const Const kModalResults[] = {
    {"mrNone", 0}, {"mrOk", 1}, {"mrCancel", 2}, {"mrAbort", 3}, {"mrRetry", 4}, {"mrIgnore", 5},
    {"mrYes", 6}, {"mrNo", 7}, {"mrAll", 8}, {"mrNoToAll", 9}, {"mrYesToAll", 10}, {"mrClose", 11},
};

// Only the named keys are listed here; VK_NUMPAD0..9 and VK_F1..F24 are generated in
// registerConstants because their codes run in unbroken sequences.
const Const kKeys[] = {
    {"VK_LBUTTON", 1}, {"VK_RBUTTON", 2}, {"VK_CANCEL", 3}, {"VK_MBUTTON", 4}, {"VK_BACK", 8},
    {"VK_TAB", 9}, {"VK_CLEAR", 12}, {"VK_RETURN", 13}, {"VK_SHIFT", 16}, {"VK_CONTROL", 17},
    {"VK_MENU", 18}, {"VK_PAUSE", 19}, {"VK_CAPITAL", 20}, {"VK_ESCAPE", 27}, {"VK_SPACE", 32},
    {"VK_PRIOR", 33}, {"VK_NEXT", 34}, {"VK_END", 35}, {"VK_HOME", 36}, {"VK_LEFT", 37}, {"VK_UP", 38},
    {"VK_RIGHT", 39}, {"VK_DOWN", 40}, {"VK_SELECT", 41}, {"VK_PRINT", 42}, {"VK_EXECUTE", 43},
    {"VK_SNAPSHOT", 44}, {"VK_INSERT", 45}, {"VK_DELETE", 46}, {"VK_HELP", 47}, {"VK_LWIN", 91},
    {"VK_RWIN", 92}, {"VK_APPS", 93}, {"VK_MULTIPLY", 106}, {"VK_ADD", 107}, {"VK_SEPARATOR", 108},
    {"VK_SUBTRACT", 109}, {"VK_DECIMAL", 110}, {"VK_DIVIDE", 111}, {"VK_NUMLOCK", 144},
    {"VK_SCROLL", 145}, {"VK_LSHIFT", 160}, {"VK_RSHIFT", 161}, {"VK_LCONTROL", 162},
    {"VK_RCONTROL", 163}, {"VK_LMENU", 164}, {"VK_RMENU", 165},
};

// fmOpenRead and fmShareCompat are both 0, so a mode of 0 means a read-only open in compatibility
// share mode; the so* entries are stream seek origins registered under the same Integer type.
const Const kFileModes[] = {
    {"fmCreate", 0xFF00}, {"fmOpenRead", 0}, {"fmOpenWrite", 1}, {"fmOpenReadWrite", 2},
    {"fmShareCompat", 0}, {"fmShareExclusive", 0x10}, {"fmShareDenyWrite", 0x20},
    {"fmShareDenyRead", 0x30}, {"fmShareDenyNone", 0x40},
    {"soFromBeginning", 0}, {"soFromCurrent", 1}, {"soFromEnd", 2},
    {"MaxInt", 2147483647},
};

// Registers n entries under one type name, with no check for duplicates. A value inside the 32-bit
// range becomes an int Variant and anything wider becomes an int64 Variant. For example, clBlue =
// 0xFF0000 = 16711680 fits, so it is stored as an int.
void addAll(Engine& e, const QString& type, const Const* table, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        const std::int64_t v = table[i].value;
        e.addConstant(QString::fromLatin1(table[i].name), type,
                      v >= INT32_MIN && v <= INT32_MAX ? Variant(int(v)) : Variant(v));
    }
}

} // namespace

// The plain tables are registered first, then the generated key codes, then the enums and sets
// with the button combinations built on TMsgDlgButtons.
void registerConstants(Engine& e)
{
    addAll(e, QStringLiteral("TColor"), kColors, std::size(kColors));
    addAll(e, QStringLiteral("Integer"), kCursors, std::size(kCursors));
    addAll(e, QStringLiteral("Integer"), kModalResults, std::size(kModalResults));
    addAll(e, QStringLiteral("Word"), kKeys, std::size(kKeys));
    // The numpad keys run from 96 to 105: VK_NUMPAD0 = 96 and VK_NUMPAD9 = 105.
    for (int i = 0; i <= 9; ++i) e.addConstant(QStringLiteral("VK_NUMPAD%1").arg(i), QStringLiteral("Word"), Variant(96 + i));
    // The function keys run from 112 to 135: VK_F1 = 112, VK_F12 = 123 and VK_F24 = 135.
    for (int i = 1; i <= 24; ++i) e.addConstant(QStringLiteral("VK_F%1").arg(i), QStringLiteral("Word"), Variant(111 + i));
    addAll(e, QStringLiteral("Integer"), kFileModes, std::size(kFileModes));

    // Dialogs.cpp reads DlgType as an integer from 0 to 4 and indexes its icon list and caption
    // switch in this same order, so the items must not be reordered.
    e.addEnum(QStringLiteral("TMsgDlgType"), QStringLiteral("mtWarning, mtError, mtInformation, mtConfirmation, mtCustom"));
    // Item k of this set is bit 1 << k, which gives mbYes = 1, mbNo = 2, mbOK = 4, mbCancel = 8
    // and so on up to mbClose = 2048. The combinations below are built from these bits.
    e.addSet(QStringLiteral("TMsgDlgButtons"),
             QStringLiteral("mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp, mbClose"));
    const QString buttons = QStringLiteral("TMsgDlgButtons");
    // mbYes | mbNo = 3.
    e.addConstant(QStringLiteral("mbYesNo"), buttons, Variant(1 | 2));
    // mbYes | mbNo | mbCancel = 1 + 2 + 8 = 11.
    e.addConstant(QStringLiteral("mbYesNoCancel"), buttons, Variant(1 | 2 | 8));
    // Yes 1, All 128, No 2, NoToAll 256 and Cancel 8 add up to 395.
    e.addConstant(QStringLiteral("mbYesAllNoAllCancel"), buttons, Variant(1 | 128 | 2 | 256 | 8));
    // mbOK | mbCancel = 4 + 8 = 12.
    e.addConstant(QStringLiteral("mbOKCancel"), buttons, Variant(4 | 8));
    // Abort 16, Retry 32 and Ignore 64 add up to 112.
    e.addConstant(QStringLiteral("mbAbortRetryIgnore"), buttons, Variant(16 | 32 | 64));
    // mbAbort | mbIgnore = 16 + 64 = 80.
    e.addConstant(QStringLiteral("mbAbortIgnore"), buttons, Variant(16 | 64));
    e.addSet(QStringLiteral("TFontStyles"), QStringLiteral("fsBold, fsItalic, fsUnderline, fsStrikeOut"));
    e.addSet(QStringLiteral("TShiftState"), QStringLiteral("ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble"));
    e.addEnum(QStringLiteral("TMouseButton"), QStringLiteral("mbLeft, mbRight, mbMiddle"));
    e.addEnum(QStringLiteral("TDuplicates"), QStringLiteral("dupIgnore, dupAccept, dupError"));
    e.addSet(QStringLiteral("TReplaceFlags"), QStringLiteral("rfReplaceAll, rfIgnoreCase"));
    e.addEnum(QStringLiteral("TFloatFormat"), QStringLiteral("ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency"));
}

} // namespace kestro::pascal::lib
