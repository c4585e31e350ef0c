/*
 * Declares the enumerations and flag sets of the control classes in namespace ctl, registered with
 * Qt's meta-object system. Plain enums count from 0 in declaration order, so a value's number is
 * its position in the list. The flag enums use powers of two and combine through the QFlags types
 * TFontStyles, TAnchors, TBorderIcons and TShiftState. The bitwise operators for those types are
 * declared after the namespace.
 */
#pragma once
// Enumerations and sets of the control classes, under the value names that
// project files and scripts use. Q_ENUM_NS lets the loader and the script
// bridge convert names and values through QMetaEnum.

#include <QFlags>
#include <QObject>

namespace ctl {
// Must come before every Q_ENUM_NS in the namespace, and the header must pass through moc for the
// registrations to exist.
Q_NAMESPACE

enum TActionDbType {
    // Numbers follow declaration order: adbNone is 0 and adbSQL is 6. Inserting a value renumbers
    // every value after it, which matters wherever a value is kept as a number rather than by its
    // name.
    adbNone, adbSearch, adbNewRecord, adbSaveRecord, adbShowRecord, adbDelete, adbSQL,
    adbReportNoSQL, adbReport, adbShowForm, adbCloseForm, adbGridToExcel
};
Q_ENUM_NS(TActionDbType)

enum TReportOpenIn {
    rpoPreview, rpoPrint, rpoPrintQuick, rpoExcel, rpoWord, rpoPDF, rpoHTML, rpoODT, rpoODS,
    rpoJPEG, rpoTIFF, rpoDesigner
};
Q_ENUM_NS(TReportOpenIn)

enum TExportToExcel { exptExcel, exptOpenOfficeCalc, exptAuto };
Q_ENUM_NS(TExportToExcel)

enum TRoleBtnBehavior { rbbDisabled, rbbHide, rbbShowMessage };
Q_ENUM_NS(TRoleBtnBehavior)
enum TRoleInputBehavior { ribDisabled, ribHide, ribReadOnly };
Q_ENUM_NS(TRoleInputBehavior)
enum TRoleStdBehavior { rsbDisabled, rsbHide };
Q_ENUM_NS(TRoleStdBehavior)

enum TFontStyle { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
// Combined by bit, e.g. fsBold | fsUnderline is 5.
Q_DECLARE_FLAGS(TFontStyles, TFontStyle)
Q_FLAG_NS(TFontStyles)

enum TAnchorKind { akLeft = 1, akTop = 2, akRight = 4, akBottom = 8 };
// akLeft | akRight is 5, a control that stretches with its container's width; 0 names neither
// side.
Q_DECLARE_FLAGS(TAnchors, TAnchorKind)
Q_FLAG_NS(TAnchors)

enum TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };
Q_ENUM_NS(TCheckBoxState)

enum TSearchType { stExact, stContain };
Q_ENUM_NS(TSearchType)

enum TTypeFileDatabase { tflStore, tflLinkFile, tflLinkFolder };
Q_ENUM_NS(TTypeFileDatabase)

enum TBiDiMode { bdLeftToRight, bdRightToLeft, bdRightToLeftNoAlign, bdRightToLeftReadingOnly };
Q_ENUM_NS(TBiDiMode)

enum TAlignment { taLeftJustify, taRightJustify, taCenter };
Q_ENUM_NS(TAlignment)
enum TVerticalAlignment { taAlignTop, taAlignBottom, taVerticalCenter };
Q_ENUM_NS(TVerticalAlignment)
enum TTextLayout { tlTop, tlCenter, tlBottom };
Q_ENUM_NS(TTextLayout)

enum TEditCharCase { ecNormal, ecUpperCase, ecLowerCase };
Q_ENUM_NS(TEditCharCase)
enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };
Q_ENUM_NS(TScrollStyle)
enum TComboBoxStyle { csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable };
Q_ENUM_NS(TComboBoxStyle)

enum TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };
Q_ENUM_NS(TBevelCut)
enum TBevelKind { bkNone, bkTile, bkSoft, bkFlat };
Q_ENUM_NS(TBevelKind)
enum TBorderStyle { bsNone, bsSingle };
Q_ENUM_NS(TBorderStyle)

enum TImageAlignment { iaLeft = 0, iaRight = 1, iaTop = 2, iaBottom = 3, iaCenter = 4 };
// The explicit values match the declaration positions.
Q_ENUM_NS(TImageAlignment)
enum TButtonStyle { bsPushButton = 0, bsCommandLink = 1, bsSplitButton = 2 };
Q_ENUM_NS(TButtonStyle)

enum TDTCalAlignment { dtaLeft, dtaRight };
Q_ENUM_NS(TDTCalAlignment)
enum TDTDateMode { dmComboBox, dmUpDown };
Q_ENUM_NS(TDTDateMode)
enum TDTDateFormat { dfShort, dfLong };
Q_ENUM_NS(TDTDateFormat)
enum TDateTimeKind { dkDate, dkTime, dkDateTime };
Q_ENUM_NS(TDateTimeKind)

enum TTabStyle { tsTabs, tsButtons, tsFlatButtons };
Q_ENUM_NS(TTabStyle)
enum TTabPosition { tpTop, tpBottom, tpLeft, tpRight };
Q_ENUM_NS(TTabPosition)

enum TMapType { mtDefault, mtSatellite, mtHybrid, mtTerrain };
Q_ENUM_NS(TMapType)

enum TLanguageName {
    lnDefault, lnArabic, lnBasque, lnBulgarian, lnBengali, lnCatalan, lnCzech, lnDanish, lnGerman,
    lnGreek, lnEnglish, lnEnglish_Australian, lnEnglish_GreatBritain, lnSpanish, lnFarsi, lnFinnish,
    lnFilipino, lnFrench, lnGalician, lnGujarati, lnHindi, lnCroatian, lnHungarian, lnIndonesian,
    lnItalian, lnHebrew, lnJapanese, lnKannada, lnKorean, lnLithuanian, lnLatvian, lnMalayalam,
    lnMarathi, lnDutch, lnNorwegian, lnPolish, lnPortuguese, lnPortuguese_Brazil,
    lnPortuguese_Portugal, lnRomanian, lnRussian, lnSlovak, lnSlovenian, lnSerbian, lnSwedish,
    lnTagalog, lnTamil, lnTelugu, lnThai, lnTurkish, lnUkrainian, lnVietnamese,
    lnChinese_Simplified, lnChinese_Tradtional
};
Q_ENUM_NS(TLanguageName)

// Forms.
enum TPosition {
    poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter, poDesktopCenter,
    poMainFormCenter, poOwnerFormCenter
};
Q_ENUM_NS(TPosition)
enum class TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
Q_ENUM_NS(TFormBorderStyle)
enum TWindowState { wsNormal, wsMinimized, wsMaximized };
Q_ENUM_NS(TWindowState)
enum TDefaultMonitor { dmDesktop, dmPrimary, dmMainForm, dmActiveForm };
Q_ENUM_NS(TDefaultMonitor)
enum TPopupMode { pmNone, pmAuto, pmExplicit };
Q_ENUM_NS(TPopupMode)
enum TBorderIcon { biSystemMenu = 1, biMinimize = 2, biMaximize = 4, biHelp = 8 };
Q_DECLARE_FLAGS(TBorderIcons, TBorderIcon)
Q_FLAG_NS(TBorderIcons)

// Event arguments of the relays.
enum TShiftStateFlag { ssShift = 1, ssAlt = 2, ssCtrl = 4, ssLeft = 8, ssRight = 16, ssMiddle = 32, ssDouble = 64 };
Q_DECLARE_FLAGS(TShiftState, TShiftStateFlag)
Q_FLAG_NS(TShiftState)
enum TMouseButton { mbLeft, mbRight, mbMiddle };
Q_ENUM_NS(TMouseButton)
enum TCloseAction { caNone, caHide, caFree, caMinimize };
Q_ENUM_NS(TCloseAction)

} // namespace ctl

// Declared outside the namespace so that ctl::fsBold | ctl::fsItalic yields a TFontStyles instead
// of an int.
Q_DECLARE_OPERATORS_FOR_FLAGS(ctl::TFontStyles)
Q_DECLARE_OPERATORS_FOR_FLAGS(ctl::TAnchors)
Q_DECLARE_OPERATORS_FOR_FLAGS(ctl::TShiftState)
Q_DECLARE_OPERATORS_FOR_FLAGS(ctl::TBorderIcons)
