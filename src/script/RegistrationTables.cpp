// The registration's data: sets and enumerations with their items in order,
// the integer constants with their values, and the class entries in
// registration order with the parent names they are registered under.

#include "script/Registration.h"
#include "script/api/CollectionMembers.h"
#include "script/api/ControlMembers.h"
#include "script/api/FormMembers.h"
#include "script/api/GraphicsMembers.h"
#include "script/api/GridMembers.h"
#include "script/api/MapMembers.h"
#include "script/api/TreeViewMembers.h"
#include "script/api/charts/ChartMembers.h"
#include "script/api/word/TWord.h"
#include "script/api/browser/TWebBrowser.h"
#include "script/api/devices/TComPort.h"
#include "script/api/media/TMediaPlayer.h"
#include "script/api/media/TWindowsMediaPlayer.h"
#include "script/api/net/NetClients.h"
#include "script/api/richtext/RichTextMembers.h"
#include "script/api/net/SmsGateways.h"
#include "script/api/data/DataSetMembers.h"
#include "script/api/data/ReportMembers.h"
#include "script/api/data/CsvMembers.h"
#include "script/api/data/MySqlMembers.h"
#include "script/api/data/ParamsMembers.h"
#include "script/api/data/SqliteMembers.h"
#include "script/api/data/UserMembers.h"
#include "script/api/data/StringStreamMembers.h"
#include "script/api/files/ListsMembers.h"
#include "script/api/files/RegistryMembers.h"
#include "script/api/files/SearchObjMembers.h"
#include "script/api/files/ZipMembers.h"
#include "script/api/text/JsonMembers.h"
#include "script/api/text/RegExpMembers.h"

namespace kestro {

// Supplies the type lists that registerScriptApi registers before anything else, each row going to
// addSet when isSet is true and to addEnum otherwise. Each call returns the same vector, built on
// the first call as a function-local static, so the reference stays valid for the life of the
// program and callers never own or free it.
const std::vector<ItemList>& scriptItemLists()
{
    // The rows are registered in the order written here, all sets first and then the enumerations,
    // matching the count given in the header. The items string is passed whole to the binding as
    // one comma-separated text, and its order is the order the binding receives, so inserting an
    // item in the middle of a list shifts every later item relative to the ones before it. Some
    // item names appear under more than one type, such as the TRegExOptions set and the
    // TRegExOption enumeration, and the TMenuAutoFlag and TMenuItemAutoFlag lists.
    static const std::vector<ItemList> lists = {
        {"TGridOptions", "goArrowKeyExitEditing, goCanHideColumn, goDisableColumnMoving, goDisableKeys, goEscClearEdit, goFooter, goGrid, goHeader, goIndicator, goInput, goLockFixedCols, goMultiSelect, goRowResizing, goRowMoving, goSecondClickEdit, goSelectFullRow, goUseDefaultValues, goInplaceEditEvents", true},
        {"TColumnOptions", "coAutoSize, coCanClick, coCanInput, coCanSort, coDisableMoving, coDontHighlight, coEditing, coEditorAutoSelect, coFixedSize, coImageForIcon, coPublicUsing, coFullResort, coSearchColumn, coShowTextFitHint, coTextForCaption", true},
        {"TfrxPreviewButtons", "pbPrint, pbLoad, pbSave, pbExport, pbZoom, pbFind, pbOutline, pbPageSetup, pbTools, pbEdit, pbNavigator, pbExportQuick, pbNoClose, pbNoFullScreen, pbNoEmail", true},
        {"TAppearanceOptions", "ao3DGridLines, aoAlphaBlendedSelection, aoBoldTextSelection, aoDontFillCells, aoHideFocus, aoHideSelection, aoHighlightSlideCells, aoHintMarks, aoIndicateSelectedCell, aoIndicateSortedColumn", true},
        {"TNxHtmlSaveSettings", "hsAllRows, hsCreateStyleSheet, hsSaveHeaders, hsSaveFooter, hsSaveCaption", true},
        {"TRegExOptions", "roNone, roIgnoreCase, roMultiLine, roExplicitCapture, roCompiled, roSingleLine, roIgnorePatternSpace", true},
        {"TRVSearchOptions", "rvsroMatchCase, rvsroDown, rvsroWholeWord, rvsroFromStart, rvsroMultiItem, rvsroSmartStart", true},
        {"TfrxPDFEncBits", "ePrint, eModify, eCopy, eAnnot", true},
        {"TIdHTTPOptions", "hoInProcessAuth, hoKeepOrigProtocol, hoForceEncodeParams, hoNonSSLProxyUseConnectVerb, hoNoParseMetaHTTPEquiv, hoWaitForUnexpectedData", true},
        {"TFormulaKind", "fkNone, fkAverage, fkCount, fkDistinct, fkMaximum, fkMinimum, fkSum, fkCustom", false},
        {"TActionDbType", "adbNone, adbSearch, adbNewRecord, adbSaveRecord, adbShowRecord, adbDelete, adbSQL, adbReportNoSQL, adbReport, adbShowForm, adbCloseForm, adbGridToExcel", false},
        {"TWrapKind", "wkNone, wkEllipsis, wkPathEllipsis, wkWordWrap", false},
        {"TVerticalAlignment", "taAlignTop, taAlignBottom, taVerticalCenter", false},
        {"TBestFitMode", "bfBoth, bfCells, bfHeader", false},
        {"TBiDiMode", "bdLeftToRight, bdRightToLeft, bdRightToLeftNoAlign, bdRightToLeftReadingOnly", false},
        {"TSortKind", "skAscending, skDescending", false},
        {"THeaderOrientation", "hoHorizontal, hoVertical", false},
        {"THeaderStyle", "hsAuto, hsFlatBorders, hsOffice2007, hsOffice2010, hsOldStyle, hsOutlook, hsVista", false},
        {"TMenuAutoFlag", "maAutomatic, maManual", false},
        {"TMenuItemAutoFlag", "maAutomatic, maManual, maParent", false},
        {"TSortType", "stAlphabetic, stBoolean, stCaseInsensitive, stCustom, stNumeric, stDate, stIP, stUnicodeAlphabetic", false},
        {"TMPDeviceTypes", "dtAutoSelect, dtAVIVideo, dtCDAudio, dtDAT, dtDigitalVideo, dtMMMovie, dtOther, dtOverlay, dtScanner, dtSequencer, dtVCR, dtVideodisc, dtWaveAudio", false},
        {"TMPNotifyValues", "nvSuccessful, nvSuperseded, nvAborted, nvFailure", false},
        {"TFormatMaskKind", "mkText, mkFloat", false},
        {"TDefaultMonitor", "dmDesktop, dmPrimary, dmMainForm, dmActiveForm", false},
        {"TPosition", "poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter, poDesktopCenter, poMainFormCenter, poOwnerFormCenter", false},
        {"TColorDepth", "cdDefault, cdDeviceDependent, cd4Bit, cd8Bit, cd16Bit, cd24Bit, cd32Bit", false},
        {"TSlideCatpionLocation", "clLeft, clTop", false},
        {"TGeocodingResult", "erOk, erZeroResults, erOverQueryLimit, erRequestDenied, erInvalidRequest, erOtherProblem", false},
        {"TChildRowPosition", "crFirst, crLast", false},
        {"TReportOpenIn", "rpoPreview, rpoPrint, rpoPrintQuick, rpoExcel, rpoWord, rpoPDF, rpoHTML, rpoODT, rpoODS, rpoJPEG, rpoTIFF, rpoDesigner", false},
        {"TZipMode", "zmClosed, zmRead, zmReadWrite, zmWrite", false},
        {"TDecimalRoundingCtrl", "drNone, drHalfEven, drHalfPos, drHalfNeg, drHalfDown, drHalfUp, drRndNeg, drRndPos, drRndDown, drRndUp", false},
        {"TRVVAlign", "rvvaBaseline, rvvaMiddle, rvvaAbsTop, rvvaAbsBottom, rvvaAbsMiddle, rvvaLeft, rvvaRight", false},
        {"TSearchType", "stExact, stContain", false},
        {"TAlign", "alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom", false},
        {"TCsvEndOfLine", "ceCr, ceLf, ceCrLf", false},
        {"TAdvDateTimeKind", "dkDate, dkTime, dkDateTime", false},
        {"TSeekOrigin", "soBeginning, soCurrent, soEnd", false},
        {"TDisplayMode", "dmImageOnly, dmTextAndImage, dmTextOnly", false},
        {"TParity", "paNone, paOdd, paEven, paMark, paSpace", false},
        {"TStopBits", "sb1, sb1_5, sb2", false},
        {"TRegExOption", "roNone, roIgnoreCase, roMultiLine, roExplicitCapture, roCompiled, roSingleLine, roIgnorePatternSpace", false},
        {"TMapType", "mtDefault, mtSatellite, mtHybrid, mtTerrain", false},
        {"TPolygonType", "ptPath, ptCircle, ptRectangle", false},
        {"TErrorType", "etGMapsProblem, etScreenshotProblem, etJavascriptError, etNotValidMarker, etStreetViewUnknownError, etStreetViewNoResults, etInvalidWaypoint", false},
        {"TMarkerIconColor", "icBlue, icDefault, icGreen, icRed, icPurple", false},
        {"TImgType", "itBitmap, itJpeg, itPng", false},
        {"TLanguageName", "lnDefault,lnArabic,lnBasque,lnBulgarian,lnBengali,lnCatalan,lnCzech,lnDanish,lnGerman,lnGreek,lnEnglish,lnEnglish_Australian,lnEnglish_GreatBritain,lnSpanish,lnFarsi,lnFinnish,lnFilipino,lnFrench,lnGalician,lnGujarati,lnHindi,lnCroatian,lnHungarian,lnIndonesian,lnItalian,lnHebrew,lnJapanese,lnKannada,lnKorean,lnLithuanian,lnLatvian,lnMalayalam,lnMarathi,lnDutch,lnNorwegian,lnPolish,lnPortuguese,lnPortuguese_Brazil,lnPortuguese_Portugal,lnRomanian,lnRussian,lnSlovak,lnSlovenian,lnSerbian,lnSwedish,lnTagalog,lnTamil,lnTelugu,lnThai,lnTurkish,lnUkrainian,lnVietnamese,lnChinese_Simplified,lnChinese_Tradtional", false},
        {"TMyProtocol", "mpDefault, mpTCP, mpPipe, mpMemory, mpSSL, mpHttp", false},
        {"TIdSSLVersion", "sslvSSLv2, sslvSSLv23, sslvSSLv3, sslvTLSv1, sslvTLSv1_1, sslvTLSv1_2", false},
        {"TIdSSLMode", "sslmUnassigned, sslmClient, sslmServer, sslmBoth", false},
        {"TIdUseTLS", "utNoTLSSupport, utUseImplicitTLS, utUseRequireTLS, utUseExplicitTLS", false},
        {"TFieldType", "ftUnknown, ftString, ftSmallint, ftInteger, ftWord, ftBoolean, ftFloat, ftCurrency, ftBCD, ftDate, ftTime, ftDateTime, ftBytes, ftVarBytes, ftAutoInc, ftBlob, ftMemo, ftGraphic, ftFmtMemo, ftParadoxOle, ftDBaseOle, ftTypedBinary, ftCursor, ftFixedChar, ftWideString, ftLargeint, ftADT, ftArray, ftReference, ftDataSet, ftOraBlob, ftOraClob, ftVariant, ftInterface, ftIDispatch, ftGuid, ftTimeStamp, ftFMTBcd, ftFixedWideChar, ftWideMemo, ftOraTimeStamp, ftOraInterval, ftLongWord, ftShortint, ftByte, ftExtended, ftConnection, ftParams, ftStream, ftTimeStampOffset, ftObject, ftSingle", false},
        {"TParamType", "ptUnknown, ptInput, ptOutput, ptInputOutput, ptResult", false},
    };
    // Returns the single static instance; copying the vector at a call site would work but is
    // never needed, since registerScriptApi only iterates it by const reference.
    return lists;
}

// These ten constants are not registered with the globals: registerScriptApi adds them from inside
// its first class loop, just before the TRegistry entry registers. That happens before
// globalConstants is added, and addConstants keeps the earlier value of a name already known, so a
// later global constant of the same name would be ignored in favour of the value here. Every value
// is added with the type Integer.
const std::vector<ConstantDef>& registryConstants()
{
    // the predefined keys are 0x80000000 and up, read as signed 32-bit integers
    static const std::vector<ConstantDef> c = {
        {"HKEY_CURRENT_USER", -2147483647}, {"HKEY_LOCAL_MACHINE", -2147483646},
        {"HKEY_CLASSES_ROOT", -2147483647 - 1}, {"HKEY_USERS", -2147483645},
        {"HKEY_PERFORMANCE_DATA", -2147483644}, {"HKEY_CURRENT_CONFIG", -2147483643},
        {"HKEY_DYN_DATA", -2147483642},
        {"KEY_ALL_ACCESS", 0xF003F}, {"KEY_READ", 0x20019}, {"KEY_WRITE", 0x20006},
    };
    // The HKEY_CLASSES_ROOT entry is written as -2147483647 - 1 so the expression stays of type
    // int throughout and equals the smallest 32-bit int. It sits one below HKEY_CURRENT_USER,
    // which gives the seven keys consecutive values counting upward from there. The access masks
    // are small enough to fit in int unchanged.
    return c;
}

// Holds the integer constants that registerScriptApi adds after the first pass over the classes,
// the one that stops at TIdSNMP, and before the global functions. Every row is added with the type
// Integer through addConstants, one addConst call per row in table order. A name that already
// exists keeps its earlier value, so both an earlier row here and a constant registered before
// this table, such as the registry ones, take precedence over a later row with the same name.
const std::vector<ConstantDef>& globalConstants()
{
    // Rows are grouped only for reading; the binding receives them one by one in the written
    // order. Several different names share a value, for example MB_ICONEXCLAMATION and
    // MB_ICONWARNING, or LANG_CROATIAN and LANG_SERBIAN. These are separate names, so each is
    // registered, unlike a repeated name, whose later row adds nothing. Negative values such as
    // HWND_TOPMOST and GWL_EXSTYLE are stored as plain negative ints.
    static const std::vector<ConstantDef> c = {
        // window messages
        {"WM_QUIT", 0x12}, {"WM_CREATE", 0x01}, {"WM_DESTROY", 0x02}, {"WM_ACTIVATE", 0x06},
        {"WM_SETFOCUS", 0x07}, {"WM_KILLFOCUS", 0x08}, {"WM_ENABLE", 0x0A}, {"WM_SETTEXT", 0x0C},
        {"WM_GETTEXT", 0x0D}, {"WM_PAINT", 0x0F}, {"WM_CLOSE", 0x10}, {"WM_SHOWWINDOW", 0x18},
        {"WM_KEYDOWN", 0x100}, {"WM_KEYUP", 0x101}, {"WM_MOUSEMOVE", 0x200}, {"WM_LBUTTONDOWN", 0x201},
        {"WM_LBUTTONUP", 0x202}, {"WM_LBUTTONDBLCLK", 0x203}, {"WM_RBUTTONDOWN", 0x204},
        {"WM_RBUTTONUP", 0x205}, {"WM_RBUTTONDBLCLK", 0x206}, {"WM_MBUTTONDOWN", 0x207},
        {"WM_MBUTTONUP", 0x208}, {"WM_MBUTTONDBLCLK", 0x209}, {"WM_MOUSEWHEEL", 0x20A},
        {"WM_SYSCOMMAND", 0x112},
        // window placement
        {"HWND_TOPMOST", -1}, {"HWND_NOTOPMOST", -2}, {"HWND_TOP", 0}, {"HWND_BOTTOM", 1},
        {"SWP_NOSIZE", 0x1}, {"SWP_NOMOVE", 0x2}, {"SWP_NOZORDER", 0x4}, {"SWP_NOREDRAW", 0x8},
        {"SWP_NOACTIVATE", 0x10}, {"SWP_FRAMECHANGED", 0x20}, {"SWP_SHOWWINDOW", 0x40},
        {"SWP_HIDEWINDOW", 0x80}, {"SWP_NOCOPYBITS", 0x100}, {"SWP_NOOWNERZORDER", 0x200},
        {"SWP_NOSENDCHANGING", 0x400}, {"SWP_DRAWFRAME", 0x20}, {"SWP_NOREPOSITION", 0x200},
        {"SWP_DEFERERASE", 0x2000}, {"SWP_ASYNCWINDOWPOS", 0x4000},
        // registered a second time; the first registration holds
        {"HWND_TOPMOST", -1}, {"HWND_BOTTOM", 1}, {"SWP_NOSIZE", 0x1}, {"SWP_NOMOVE", 0x2},
        {"SWP_NOACTIVATE", 0x10}, {"SWP_SHOWWINDOW", 0x40},
        // message boxes and their answers
        {"MB_ABORTRETRYIGNORE", 0x2}, {"MB_HELP", 0x4000}, {"MB_OK", 0x0}, {"MB_OKCANCEL", 0x1},
        {"MB_RETRYCANCEL", 0x5}, {"MB_YESNO", 0x4}, {"MB_YESNOCANCEL", 0x3},
        {"MB_ICONEXCLAMATION", 0x30}, {"MB_ICONWARNING", 0x30}, {"MB_ICONINFORMATION", 0x40},
        {"MB_ICONASTERISK", 0x40}, {"MB_ICONQUESTION", 0x20}, {"MB_ICONSTOP", 0x10},
        {"MB_ICONERROR", 0x10}, {"MB_ICONHAND", 0x10}, {"MB_DEFBUTTON1", 0x0},
        {"MB_DEFBUTTON2", 0x100}, {"MB_DEFBUTTON3", 0x200}, {"MB_DEFBUTTON4", 0x300},
        {"IDTIMEOUT", 32000}, {"IDABORT", 3}, {"IDCANCEL", 2}, {"IDCONTINUE", 11}, {"IDIGNORE", 5},
        {"IDNO", 7}, {"IDOK", 1}, {"IDRETRY", 4}, {"IDTRYAGAIN", 10}, {"IDYES", 6},
        // help commands, window styles
        {"HH_DISPLAY_TOC", 1}, {"HH_DISPLAY_INDEX", 2}, {"HH_DISPLAY_SEARCH", 3},
        {"WS_EX_APPWINDOW", 0x40000}, {"GWL_EXSTYLE", -20},
        // primary language identifiers
        {"LANG_NEUTRAL", 0x00}, {"LANG_INVARIANT", 0x7F}, {"LANG_AFRIKAANS", 0x36},
        {"LANG_ALBANIAN", 0x1C}, {"LANG_ARABIC", 0x01}, {"LANG_BASQUE", 0x2D},
        {"LANG_BELARUSIAN", 0x23}, {"LANG_BULGARIAN", 0x02}, {"LANG_CATALAN", 0x03},
        {"LANG_CHINESE", 0x04}, {"LANG_CROATIAN", 0x1A}, {"LANG_CZECH", 0x05}, {"LANG_DANISH", 0x06},
        {"LANG_DUTCH", 0x13}, {"LANG_ENGLISH", 0x09}, {"LANG_ESTONIAN", 0x25}, {"LANG_FAEROESE", 0x38},
        {"LANG_FARSI", 0x29}, {"LANG_FINNISH", 0x0B}, {"LANG_FRENCH", 0x0C}, {"LANG_GERMAN", 0x07},
        {"LANG_GREEK", 0x08}, {"LANG_HEBREW", 0x0D}, {"LANG_HUNGARIAN", 0x0E},
        {"LANG_ICELANDIC", 0x0F}, {"LANG_INDONESIAN", 0x21}, {"LANG_ITALIAN", 0x10},
        {"LANG_JAPANESE", 0x11}, {"LANG_KOREAN", 0x12}, {"LANG_LATVIAN", 0x26},
        {"LANG_LITHUANIAN", 0x27}, {"LANG_NORWEGIAN", 0x14}, {"LANG_POLISH", 0x15},
        {"LANG_PORTUGUESE", 0x16}, {"LANG_ROMANIAN", 0x18}, {"LANG_RUSSIAN", 0x19},
        {"LANG_SERBIAN", 0x1A}, {"LANG_SLOVAK", 0x1B}, {"LANG_SLOVENIAN", 0x24},
        {"LANG_SPANISH", 0x0A}, {"LANG_SWEDISH", 0x1D}, {"LANG_THAI", 0x1E}, {"LANG_TURKISH", 0x1F},
        {"LANG_UKRAINIAN", 0x22}, {"LANG_VIETNAMESE", 0x2A},
        // file attributes
        {"faReadOnly", 1}, {"faHidden", 2}, {"faSysFile", 4}, {"faDirectory", 16}, {"faArchive", 32},
        {"faNormal", 128}, {"faTemporary", 256}, {"faSymLink", 1024}, {"faCompressed", 2048},
        {"faEncrypted", 16384}, {"faAnyFile", 511},
        // SNMP version 1 PDU tags
        {"PDUGetRequest", 160}, {"PDUGetNextRequest", 161}, {"PDUGetResponse", 162},
        {"PDUSetRequest", 163}, {"PDUTrap", 164},
    };
    // Returns the static table. Its rows reach scripts only through registerScriptApi, which runs
    // this table's addConstants step after the classes before TIdSNMP have been registered and
    // ahead of addGlobalFunctions.
    return c;
}

// Provides every class entry in the exact order registerScriptApi walks them, and that order
// controls what is registered when. Index 0 is read unconditionally and registered on its own,
// followed by the Screen and Printer objects, so the vector must be non-empty and TScreen must
// stay first. The loop then runs up to the first row named TIdSNMP. After that come the constants
// and global functions, and only then the remaining rows. If no row is named TIdSNMP, every class
// registers before the globals.
const std::vector<ClassDef>& scriptClasses()
{
    using namespace api;
    // Marks the extended column so those rows stand out. An entry with X is looked up with
    // findClass instead of added. When the library lacks it and placeholderParent is set, it is
    // added empty under that parent. When placeholderParent is null, nothing is registered for it
    // and its members are skipped, because registerClass only calls members on a non-null class.
    // Rows with false are added with their parent name, where null means no parent.
    constexpr bool X = true;   // extended: found in the library
    static const std::vector<ClassDef> c = {
        {"TScreen", "TComponent", false, nullptr, screenMembers},
        {"TdbEdit", "TMaskEdit", false, nullptr, dbEditMembers},
        {"TdbEditCount", "TEdit", false, nullptr, dbEditCountMembers},
        {"TdbMemo", "TMemo", false, nullptr, dbMemoMembers},
        {"TdbCheckBox", "TCheckBox", false, nullptr, dbCheckBoxMembers},
        {"TdbDateTimePicker", "TDateTimePicker", false, nullptr, dbDateTimePickerMembers},
        {"TdbMonthCalendar", "TMonthCalendar", false, nullptr, dbMonthCalendarMembers},
        {"TdbComboBox", "TComboBox", false, nullptr, dbComboBoxMembers},
        {"TdbImage", "TImage", false, nullptr, dbImageMembers},
        {"TdbImageDataBase", "TImage", false, nullptr, dbImageDataBaseMembers},
        {"TdbFileToDatabase", "TButtonedEdit", false, nullptr, dbFileToDatabaseMembers},
        {"TEditButton", "TPersistent", false, nullptr, nullptr},
        {"TdbLabel", "TLabel", false, nullptr, dbLabelMembers},
        {"TdbPanel", "TPanel", false, nullptr, dbPanelMembers},
        {"TdbGroupBox", "TGroupBox", false, nullptr, dbGroupBoxMembers},
        {"TdbPageControl", "TPageControl", false, nullptr, dbPageControlMembers},
        {"TTabSheet", nullptr, X, nullptr, tabSheetMembers},
        {"TdbTabSheet", "TTabSheet", false, nullptr, dbTabSheetMembers},
        {"TdbTreeView", "TdbStringGridEx", false, nullptr, dbTreeViewMembers},
        {"TdbRichEdit", "TframeRichView", false, nullptr, richEditMembers},
        {"TFontInfo", "TCustomRVFontInfo", false, nullptr, fontInfoMembers},
        {"TFontInfos", "TCustomRVInfos", false, nullptr, fontInfosMembers},
        {"TRVStyle", "TComponent", false, nullptr, nullptr},
        {"TRVPrint", "TComponent", false, nullptr, nullptr},
        {"TRVUnitsRect", "TPersistent", false, nullptr, nullptr},
        {"TStringStream", "TBytesStream", false, nullptr, api::stringStreamMembers},
        {"TMainMenu", "TMenu", false, nullptr, nullptr},
        {"TfrxPDFExport", nullptr, false, nullptr, nullptr},
        {"TfrxRTFExport", nullptr, false, nullptr, nullptr},
        {"TfrxXLSExport", nullptr, false, nullptr, nullptr},
        {"TfrxHTMLExport", nullptr, false, nullptr, nullptr},
        {"TfrxODTExport", nullptr, false, nullptr, nullptr},
        {"TfrxODSExport", nullptr, false, nullptr, nullptr},
        {"TfrxJPEGExport", nullptr, false, nullptr, jpegExportMembers},
        {"TfrxTIFFExport", nullptr, false, nullptr, nullptr},
        {"TMyConnectionOptions", "TCustomMyConnectionOptions", false, nullptr, nullptr},
        {"TMyConnection", "TCustomMyConnection", false, nullptr, myConnectionMembers},
        {"TCustomMyConnection", "TCustomDAConnection", false, nullptr, nullptr},
        {"TMyQuery", "TCustomMyDataSet", false, nullptr, myQueryMembers},
        {"TSQLConnection", "TCustomConnection", false, nullptr, sqlConnectionMembers},
        {"TList", nullptr, X, "TObject", api::listMembers},
        {"TCollection", nullptr, X, "TPersistent", collectionMembers},
        {"TCollectionItem", nullptr, X, "TPersistent", collectionItemMembers},
        {"TField", nullptr, X, "TComponent", api::fieldMembers},
        {"TFields", nullptr, X, "TObject", api::fieldsMembers},
        {"TOpenDialog", nullptr, X, "TComponent", api::openDialogMembers},
        {"TApplication", nullptr, X, nullptr, applicationMembers},
        {"TPicture", nullptr, X, "TPersistent", api::pictureMembers},
        {"TGraphic", nullptr, X, "TPersistent", api::graphicMembers},
        {"TBitmap", nullptr, X, "TGraphic", api::bitmapMembers},
        {"TImage", nullptr, X, nullptr, api::imageMembers},
        {"TBrush", nullptr, X, "TPersistent", api::brushMembers},
        {"TCanvas", nullptr, X, "TPersistent", api::canvasMembers},
        {"TPopupMenu", nullptr, X, nullptr, popupMenuMembers},
        {"TParam", nullptr, X, "TCollectionItem", paramMembers},
        {"TParams", nullptr, X, "TCollection", paramsMembers},
        {"TDAParams", "TParams", false, nullptr, nullptr},
        {"TStringList", nullptr, X, "TStrings", api::stringListMembers},
        {"TMenuItem", nullptr, X, nullptr, menuItemMembers},
        {"TCell", "TObject", false, nullptr, cellMembers},
        {"TNxTextColumn", "TNxCustomColumn", false, nullptr, nullptr},
        {"TNxListColumn", "TNxStringsColumn", false, nullptr, nullptr},
        {"TNxDateColumn", "TNxPopupColumn", false, nullptr, nullptr},
        {"TNxTimeColumn", "TNxTextColumn", false, nullptr, nullptr},
        {"TNxCustomColumn", "TNxColumns", false, nullptr, customColumnMembers},
        {"TNxColumns", "TComponent", false, nullptr, columnsMembers},
        {"TNxGraphicColumn", "TNxCustomColumn", false, nullptr, nullptr},
        {"TNxNumberColumn", "TNxCustomNumberColumn", false, nullptr, nullptr},
        {"TNxTreeColumn", "TNxCustomColumn", false, nullptr, nullptr},
        {"TColumnFooter", "TComponent", false, nullptr, columnFooterMembers},
        {"TColumnPart", "TPersistent", false, nullptr, nullptr},
        {"TColumnHeader", "TColumnPart", false, nullptr, nullptr},
        {"TNxSlideBounds", "TPersistent", false, nullptr, nullptr},
        {"TRow", "TObject", false, nullptr, rowMembers},
        {"TMapOptions", "TPersistent", false, nullptr, nullptr},
        {"TLocation", "TPersistent", false, nullptr, nullptr},
        {"TBounds", "TPersistent", false, nullptr, boundsMembers},
        {"TMapLabel", "TPersistent", false, nullptr, mapLabelMembers},
        {"TMarker", "TCollectionItem", false, nullptr, markerMembers},
        {"TMarkers", "TCollection", false, nullptr, markersMembers},
        {"TPolylineItem", "TCollectionItem", false, nullptr, polylineItemMembers},
        {"TPolylines", "TCollectionItem", false, nullptr, polylinesMembers},
        {"TPolyline", "TPersistent", false, nullptr, polylineMembers},
        {"TPathItem", "TCollectionItem", false, nullptr, nullptr},
        {"TPath", "TOwnedCollection", false, nullptr, pathMembers},
        {"TMapPolygon", "TPersistent", false, nullptr, nullptr},
        {"TPolygonItem", "TCollectionItem", false, nullptr, polygonItemMembers},
        {"TPolygons", "TCollectionItem", false, nullptr, polygonsMembers},
        {"TElevations", "TCollection", false, nullptr, elevationsMembers},
        {"TElevationItem", "TCollectionItem", false, nullptr, elevationItemMembers},
        {"TdbMap", "TWebGMaps", false, nullptr, dbMapMembers},
        {"TDataSet", nullptr, X, "TComponent", api::dataSetMembers},
        {"TClientDataSet", "TCustomClientDataSet", false, nullptr, nullptr},
        {"TMargins", "TPersistent", false, nullptr, nullptr},
        {"TfrxDBDataset", "TfrxDataSet", false, nullptr, reportDataSetMembers},
        {"TfrxReportDataSets", nullptr, false, nullptr, reportDataSetsMembers},
        {"TfrxDesigner", nullptr, false, nullptr, nullptr},
        {"TfrxCustomExportFilter", "TComponent", false, nullptr, nullptr},
        {"TfrxPDFExport", "TfrxCustomExportFilter", false, nullptr, nullptr},
        {"TfrxRTFExport", "TfrxCustomExportFilter", false, nullptr, nullptr},
        {"TfrxXLSExport", "TfrxCustomExportFilter", false, nullptr, nullptr},
        {"TfrxHTMLExport", "TfrxCustomExportFilter", false, nullptr, nullptr},
        {"TfrxODTExport", "TfrxCustomExportFilter", false, nullptr, nullptr},
        {"TfrxODSExport", "TfrxCustomExportFilter", false, nullptr, nullptr},
        {"TfrxJPEGExport", "TfrxCustomExportFilter", false, nullptr, nullptr},
        {"TfrxTIFFExport", "TfrxCustomExportFilter", false, nullptr, nullptr},
        {"TfrxReport", nullptr, X, "TComponent", api::reportMembers},
        {"TSoapSmsGateway", nullptr, false, nullptr, soapSmsGatewayMembers},
        {"THttpSmsGateway", nullptr, false, nullptr, httpSmsGatewayMembers},
        {"TWord", "TObject", false, nullptr, wordMembers},
        {"TRegistry", "TObject", false, nullptr, api::registryMembers},
        {"TdbButton", "TButton", false, nullptr, dbButtonMembers},
        {"TSizeConstraints", "TPersistent", false, nullptr, nullptr},
        {"TForm", nullptr, X, nullptr, formMembers},
        {"TAForm", "TForm", false, nullptr, aformMembers},
        {"TfrmMainKestro", "TAForm", false, nullptr, mainFormMembers},
        {"TWinControl", nullptr, X, nullptr, winControlMembers},
        {"TControl", nullptr, X, nullptr, controlMembers},
        {"TControlScrollBar", nullptr, X, nullptr, controlScrollBarMembers},
        {"TNxScrollBar", "TNxCustomScrollBar", false, nullptr, scrollBarMembers},
        {"TNxCheckBoxColumn", "TNxCustomColumn", false, nullptr, checkBoxColumnMembers},
        {"TNextGrid", "TNxCustomGrid", false, nullptr, nextGridMembers},
        {"TdbStringGridEx", "TNextGrid", false, nullptr, dbStringGridExMembers},
        {"TComPort", "TComponent", false, nullptr, comPortMembers},
        {"TTreeView", nullptr, X, nullptr, treeViewMembers},
        {"TTreeNode", nullptr, X, nullptr, treeNodeMembers},
        {"TMediaPlayer", "TCustomControl", false, nullptr, mediaPlayerMembers},
        {"TUser", nullptr, false, nullptr, userMembers},
        {"TWindowsMediaPlayer", "TOleControl", false, nullptr, windowsMediaPlayerMembers},
        {"TWebBrowser", "TOleControl", false, nullptr, webBrowserMembers},
        {"TIdHeaderList", "TStringList", false, nullptr, api::headerListMembers},
        {"TIdAuthentication", "TPersistent", false, nullptr, api::authenticationMembers},
        {"TIdRequestHeaderInfo", "TIdEntityHeaderInfo", false, nullptr, api::requestHeaderInfoMembers},
        {"TIdHTTPRequest", "TIdRequestHeaderInfo", false, nullptr, api::httpRequestMembers},
        {"TIdHTTP", "TIdCustomHTTP", false, nullptr, api::httpMembers},
        {"TImageList", "TDragImageList", false, nullptr, api::imageListMembers},
        {"TWebGMapsAddress", "TPersistent", false, nullptr, nullptr},
        {"TWebGMapsReverseGeocoding", "TWebGMapsGeocodingService", false, nullptr, reverseGeocodingMembers},
        {"TWebGMapsGeocoding", "TWebGMapsGeocodingService", false, nullptr, geocodingMembers},
        {"TMemIniFile", nullptr, X, "TObject", api::memIniFileMembers},
        {"TZipFile", nullptr, false, nullptr, api::zipFileMembers},
        {"TCsv", nullptr, false, nullptr, csvMembers},
        // from here on: registered after the global functions
        {"TIdSNMP", "TIdUDPClient", false, nullptr, api::snmpMembers},
        {"TSNMPInfo", "TObject", false, nullptr, api::snmpInfoMembers},
        {"TGIFImage", "TGraphic", false, nullptr, api::gifImageMembers},
        {"TJpegImage", nullptr, X, "TGraphic", api::jpegImageMembers},
        {"TDBXSqliteTransaction", "TDBXTransaction", false, nullptr, nullptr},
        {"TMyConnectionSSLOptions", "TPersistent", false, nullptr, nullptr},
        {"TSearchObj", "TObject", false, nullptr, api::searchObjMembers},
        {"TJSONObject", "TJSONValue", false, nullptr, api::jsonObjectMembers},
        {"TJSONPair", "TJSONAncestor", false, nullptr, api::jsonPairMembers},
        {"TJSONValue", "TJSONAncestor", false, nullptr, api::jsonValueMembers},
        {"TJSONArray", "TJSONValue", false, nullptr, api::jsonArrayMembers},
        {"TJSONString", "TJSONValue", false, nullptr, api::jsonStringMembers},
        {"TImageMargins", "TPersistent", false, nullptr, nullptr},
        {"TCsvWriter", nullptr, false, nullptr, csvWriterMembers},
        {"TGanttSeries", "TCustomSeries", false, nullptr, nullptr},
        {"TAxisGridPen", "TDottedGrayPen", false, nullptr, nullptr},
        {"TCustomTeePanel", "TCustomPanelNoCaption", false, nullptr, nullptr},
        {"TChartValueList", nullptr, X, "TPersistent", api::chartValueListMembers},
        {"TChartAxis", nullptr, X, "TPersistent", api::chartAxisMembers},
        {"TChartAxes", "TList", false, nullptr, api::chartAxesMembers},
        {"TChartSeriesList", "TCustomSeriesList", false, nullptr, api::chartSeriesListMembers},
        {"TChartSeries", nullptr, X, "TComponent", api::chartSeriesMembers},
        {"TTeeFont", "TFont", false, nullptr, nullptr},
        {"TChart", nullptr, X, "TCustomControl", api::chartMembers},
        {"TSeriesPointer", nullptr, X, "TPersistent", api::seriesPointerMembers},
        {"TChartPen", nullptr, X, "TPersistent", api::chartPenMembers},
        {"TTicks", nullptr, false, nullptr, nullptr},
        {"TChartHiddenPen", nullptr, false, nullptr, nullptr},
        {"TGanttSeries", nullptr, X, "TCustomSeries", api::ganttSeriesMembers},
        {"THorizLineSeries", nullptr, false, nullptr, api::creatableSeriesMembers},
        {"THorizAreaSeries", nullptr, false, nullptr, api::creatableSeriesMembers},
        {"TChartShape", nullptr, false, nullptr, api::creatableSeriesMembers},
        {"TBubbleSeries", nullptr, false, nullptr, api::creatableSeriesMembers},
        {"TArrowSeries", nullptr, false, nullptr, api::creatableSeriesMembers},
        {"TRegExp", nullptr, false, nullptr, api::regExpMembers},
        {"TPrinter", "TObject", false, nullptr, api::printerMembers},
        {"TIdSMTP", "TIdSMTPBase", false, nullptr, api::smtpMembers},
        {"TIdEMailAddressList", "TOwnedCollection", false, nullptr, api::emailAddressListMembers},
        {"TIdEMailAddressItem", "TCollectionItem", false, nullptr, nullptr},
        {"TIdSSLIOHandlerSocketOpenSSL", "TIdSSLIOHandlerSocketBase", false, nullptr, api::sslHandlerMembers},
        {"TIdSSLOptions", "TPersistent", false, nullptr, nullptr},
        {"TIdIOHandler", "TIdComponent", false, nullptr, nullptr},
        {"TIdPOP3", "TIdMessageClient", false, nullptr, api::pop3Members},
        {"TIdMessage", "TIdBaseComponent", false, nullptr, api::messageMembers},
        {"TIdMessageParts", "TOwnedCollection", false, nullptr, api::messagePartsMembers},
        {"TIdEMailAddressItem", "TCollectionItem", false, nullptr, nullptr},
        {"TIdAttachment", "TIdMessagePart", false, nullptr, api::attachmentMembers},
        {"TIdText", "TIdMessagePart", false, nullptr, api::textMembers},
        {"TIdAttachmentFile", "TIdAttachment", false, nullptr, api::attachmentFileMembers},
        {"TIdFTP", "TIdExplicitTLSClient", false, nullptr, api::ftpMembers},
    };
    // Returns the static vector by const reference; registerScriptApi indexes it with a running
    // counter across its two loops, so rows must not be reordered without keeping TScreen at index
    // 0 and the TIdSNMP split where intended.
    return c;
}

} // namespace kestro
