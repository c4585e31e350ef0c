// The order in which the classes of an instance serve a member name, for
// calls (methods and index properties), reads and writes of properties.
// A class serves members only at its place here; a member registered for a
// class not listed stops the program at start-up. The collection bases come
// first, so that a list class deriving from them has the last word.

#include "script/api/Members.h"

namespace kestro::api {

const std::vector<const char*>& classOrder(Access a)
{
    static const std::vector<const char*> call = {
        "TCollection", "TCollectionItem", "TdbButton", "TdbEdit", "TdbEditCount", "TdbMemo", "TdbCheckBox", "TdbDateTimePicker",
        "TdbMonthCalendar", "TdbComboBox", "TdbFileToDatabase", "TdbImage", "TdbImageDataBase", "TdbPanel",
        "TdbGroupBox", "TdbPageControl", "TdbTabSheet", "TMenuItem", "TControl", "TWinControl",
        "TControlScrollBar", "TRegExp", "TComPort", "TNextGrid", "TdbTreeView", "TdbTreeView", "TdbTreeView",
        "TNxColumns", "TRow", "TNxScrollBar", "TBounds", "TMarkers", "TPolyline", "TElevations", "TPolygons",
        "TPolylines", "TElevationItem", "TPath", "TdbMap", "TTreeNode", "TdbRichEdit", "TFontInfos", "TBitmap",
        "TCanvas", "TPopupMenu", "TAForm", "TForm", "TWinControl", "TScreen", "TRegistry", "TSoapSmsGateway",
        "THttpSmsGateway", "TCsv", "TCsvWriter", "TfrxDBDataset", "TfrxReportDataSets", "TfrxReport",
        "TMediaPlayer", "TUser", "TWindowsMediaPlayer", "TField", "TFields", "TApplication", "TMyConnection",
        "TMyQuery", "TParam", "TParams", "TSQLConnection", "TStrings", "TStringList", "TWebBrowser", "TChart", "TChartSeries",
        "TGanttSeries", "TChartAxis", "TChartSeriesList", "THorizLineSeries", "THorizAreaSeries", "TChartShape",
        "TBubbleSeries", "TArrowSeries", "TImageList", "TIdHTTP", "TIdHeaderList", "TWord", "TPrinter",
        "TIdSMTP", "TIdEMailAddressList", "TIdSSLIOHandlerSocketOpenSSL", "TIdPOP3", "TIdMessage",
        "TIdMessageParts", "TIdAttachment", "TIdAttachmentFile", "TIdFTP", "TIdSNMP", "TSNMPInfo", "TList",
        "TGIFImage", "TJpegImage", "TWebGMapsReverseGeocoding", "TWebGMapsGeocoding", "TMemIniFile", "TZipFile",
        "TJSONObject", "TJSONValue", "TJSONArray", "TJSONString", "TSearchObj", "TStringStream",
    };
    static const std::vector<const char*> get = {
        "TCollection", "TCollectionItem", "TdbButton", "TdbEdit", "TdbEditCount", "TdbComboBox", "TdbMemo", "TdbDateTimePicker", "TNxScrollBar",
        "TNextGrid", "TdbPanel", "TdbPageControl", "TdbTabSheet", "TCell", "TNxColumns",
        "TNxCustomColumn", "TMapLabel", "TMarker", "TMarkers", "TPath", "TPolygonItem", "TPolylineItem", "TPolygons",
        "TPolylines", "TdbMap", "TRegistry", "TColumnFooter", "TRow", "TDataSet", "TSoapSmsGateway",
        "TfrxReport", "TMyConnection", "TMyQuery", "TOpenDialog", "TApplication", "TScreen", "TForm",
        "TWinControl", "TControl", "TControlScrollBar", "TChartSeries", "TChart", "TChartAxes", "TChartAxis",
        "TChartValueList", "TSeriesPointer", "TChartPen", "TMediaPlayer", "TPicture", "TGraphic", "TBrush",
        "TImage", "TBitmap", "TCanvas", "TWebBrowser", "TComPort", "TRegExp", "TPrinter", "TImageList",
        "TIdMessage", "TIdMessageParts", "TIdText", "TIdSMTP", "TIdHTTP", "TIdHTTPRequest",
        "TIdRequestHeaderInfo", "TIdAuthentication", "TfrxJPEGExport", "TGIFImage", "TParams", "TTreeNode",
        "TSearchObj", "TJSONPair", "TdbRichEdit", "TFontInfos", "TFontInfo", "TStringStream",
        "TWindowsMediaPlayer", "TIdSNMP", "TSNMPInfo", "TCsv",
    };
    static const std::vector<const char*> set = {
        "TCollectionItem", "TdbEdit", "TdbEditCount", "TdbComboBox", "TdbMemo", "TdbDateTimePicker", "TNxScrollBar", "TNextGrid",
        "TdbPageControl", "TCell", "TNxCustomColumn", "TColumnFooter", "TRow", "TMapLabel", "TMarker", "TPolygonItem", "TPolylineItem",
        "TdbMap", "TRegistry", "TApplication", "TScreen", "TMyConnection", "TMyQuery", "TChartSeries",
        "TChartAxis", "TChartValueList", "TSeriesPointer", "TChartPen", "TMediaPlayer", "TPicture", "TBrush",
        "TRegExp", "TPrinter", "TImageList", "TIdText", "TIdSMTP", "TIdHTTP", "TIdHTTPRequest",
        "TIdRequestHeaderInfo", "TIdAuthentication", "TfrxJPEGExport", "TAForm", "TControl", "TGIFImage",
        "TBitmap", "TCanvas", "TGraphic", "TTreeNode", "TJSONPair", "TdbRichEdit", "TFontInfo", "TIdMessage",
        "TStringStream", "TWindowsMediaPlayer", "TSNMPInfo", "TCsv",
    };
    switch (a) {
    case Access::Call: return call;
    case Access::Get: return get;
    case Access::Set: return set;
    }
    return call;
}

} // namespace kestro::api
