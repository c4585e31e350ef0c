/*
 * Routes a script's method calls and its property reads and writes on an instance to C++ handlers,
 * using three ordered tables of class name and handler. Each TScript entry point wraps the handle,
 * its object, the member name, the parameters and a result that starts at 0 in an ApiCall.
 * runChain then walks the table and runs every block whose class the handle inherits. A block
 * marked to end dispatch, or a freed instance, stops the walk; otherwise the object is looked up
 * again for the next block. The order of the tables decides which handlers run, in what order, and
 * which are never reached.
 */
#include "script/Dispatch.h"

#include "platform/pascal/binding/Objects.h"
#include "script/Canvas.h"
#include "script/TreeView.h"
#include "script/TScript.h"
#include "script/api/ApiControls.h"
#include "script/api/ApiGrid.h"

namespace kestro {

const std::vector<BlockDef>& callMethodBlocks()
{
    using namespace api;
    // Entries with nullptr match but do nothing; TdbTreeView appears three times and TWinControl
    // twice. TControl sits ahead of TWinControl, so an instance inheriting both runs controlCall
    // first. The TAForm and TForm blocks end dispatch, so an instance matching TAForm never
    // reaches formCall. A form also never reaches the later TWinControl block; it answers
    // Controls.Get in commonFormCall instead.
    static const std::vector<BlockDef> blocks = {
        {"TdbButton", dbButtonCall}, {"TdbEdit", dbEditCall}, {"TdbEditCount", dbEditCountCall}, {"TdbMemo", dbMemoCall},
        {"TdbCheckBox", focusOnlyCall}, {"TdbDateTimePicker", dbDateTimePickerCall}, {"TdbMonthCalendar", dbMonthCalendarCall},
        {"TdbComboBox", dbComboBoxCall}, {"TdbFileToDatabase", dbFileToDatabaseCall}, {"TdbImage", dbImageCall},
        {"TdbImageDataBase", dbImageDataBaseCall}, {"TdbPanel", focusOnlyCall}, {"TdbGroupBox", dbGroupBoxCall},
        {"TdbPageControl", focusOnlyCall}, {"TdbTabSheet", focusOnlyCall}, {"TMenuItem", menuItemCall},
        {"TControl", controlCall}, {"TWinControl", winControlCall}, {"TControlScrollBar", controlScrollBarCall},
        {"TRegExp", nullptr}, {"TComPort", nullptr}, {"TNextGrid", nextGridCall}, {"TdbTreeView", dbTreeViewCall},
        {"TdbTreeView", nullptr}, {"TdbTreeView", nullptr}, {"TNxColumns", columnsCall}, {"TRow", rowCall},
        {"TNxScrollBar", scrollBarCall}, {"TBounds", nullptr}, {"TMarkers", nullptr}, {"TPolyline", nullptr},
        {"TElevations", nullptr}, {"TPolygons", nullptr}, {"TPolylines", nullptr},
        {"TElevationItem", nullptr}, {"TPath", nullptr}, {"TdbMap", nullptr}, {"TTreeNode", treeNodeCall},
        {"TdbRichEdit", nullptr}, {"TFontInfos", nullptr}, {"TBitmap", nullptr}, {"TCanvas", nullptr},
        {"TPopupMenu", popupMenuCall}, {"TAForm", aformCall, true}, {"TForm", formCall, true},
        {"TWinControl", winControlCall2}, {"TScreen", screenCall}, {"TRegistry", nullptr},
        {"TSoapSmsGateway", nullptr}, {"THttpSmsGateway", nullptr}, {"TCsv", nullptr},
        {"TCsvWriter", nullptr}, {"TfrxDBDataset", nullptr}, {"TfrxReportDataSets", nullptr},
        {"TfrxReport", nullptr}, {"TMediaPlayer", nullptr}, {"TUser", nullptr},
        {"TWindowsMediaPlayer", nullptr}, {"TField", nullptr}, {"TFields", nullptr},
        {"TApplication", applicationHelpCall}, {"TMyConnection", nullptr}, {"TMyQuery", nullptr},
        {"TParam", nullptr}, {"TParams", nullptr}, {"TSQLConnection", nullptr}, {"TStrings", nullptr},
        {"TWebBrowser", nullptr}, {"TChart", nullptr}, {"TChartSeries", nullptr}, {"TGanttSeries", nullptr},
        {"TChartAxis", nullptr}, {"TChartSeriesList", nullptr}, {"THorizLineSeries", nullptr},
        {"THorizAreaSeries", nullptr}, {"TChartShape", nullptr}, {"TBubbleSeries", nullptr},
        {"TArrowSeries", nullptr}, {"TImageList", nullptr}, {"TIdHTTP", nullptr},
        {"TIdHeaderList", nullptr}, {"TWord", nullptr}, {"TPrinter", nullptr}, {"TIdSMTP", nullptr},
        {"TIdEMailAddressList", nullptr}, {"TIdSSLIOHandlerSocketOpenSSL", nullptr}, {"TIdPOP3", nullptr},
        {"TIdMessage", nullptr}, {"TIdMessageParts", nullptr}, {"TIdAttachment", nullptr},
        {"TIdAttachmentFile", nullptr}, {"TIdFTP", nullptr}, {"TIdSNMP", nullptr}, {"TSNMPInfo", nullptr},
        {"TList", nullptr}, {"TGIFImage", nullptr}, {"TJPEGImage", nullptr},
        {"TWebGMapsReverseGeocoding", nullptr}, {"TWebGMapsGeocoding", nullptr}, {"TMemIniFile", nullptr},
        {"TZipFile", nullptr}, {"TJSONObject", nullptr}, {"TJSONValue", nullptr}, {"TJSONArray", nullptr},
        {"TJSONString", nullptr}, {"TSearchObj", nullptr}, {"TStringStream", nullptr},
    };
    return blocks;
}

const std::vector<BlockDef>& getPropBlocks()
{
    using namespace api;
    // No get block ends dispatch, so every matching block runs, and a later one that sets the
    // result overrides an earlier one. For a grid, nextGridGet runs before canvasGet. For a form
    // that matches them all, formGet, winControlGet and controlGet run in that order.
    static const std::vector<BlockDef> blocks = {
        {"TdbButton", nullptr}, {"TdbEdit", dbEditGet}, {"TdbEditCount", dbEditCountGet}, {"TdbComboBox", dbComboBoxGet}, {"TdbMemo", dbMemoGet},
        {"TdbDateTimePicker", nullptr}, {"TNxScrollBar", scrollBarGet}, {"TNextGrid", nextGridGet}, {"TNextGrid", canvasGet},
        {"TdbPanel", dbPanelGet}, {"TdbPageControl", dbPageControlGet}, {"TdbTabSheet", tabSheetGet}, {"TCell", cellGet},
        {"TNxColumns", nullptr}, {"TNxCustomColumn", nullptr}, {"TMapLabel", nullptr}, {"TMarker", nullptr},
        {"TPath", nullptr}, {"TPolygonItem", nullptr}, {"TPolylineItem", nullptr}, {"TPolygons", nullptr},
        {"TPolylines", nullptr}, {"TdbMap", nullptr}, {"TRegistry", nullptr}, {"TColumnFooter", nullptr},
        {"TRow", rowGet}, {"TDataSet", nullptr}, {"TSoapSmsGateway", nullptr}, {"TfrxReport", nullptr},
        {"TMyConnection", nullptr}, {"TMyQuery", nullptr}, {"TOpenDialog", nullptr},
        {"TApplication", applicationUserGet}, {"TScreen", screenGet}, {"TForm", formGet},
        {"TWinControl", winControlGet}, {"TControl", controlGet}, {"TControlScrollBar", controlScrollBarGet},
        {"TChartSeries", nullptr}, {"TChart", nullptr}, {"TChartAxes", nullptr}, {"TChartAxis", nullptr},
        {"TChartValueList", nullptr}, {"TSeriesPointer", nullptr}, {"TChartPen", nullptr},
        {"TMediaPlayer", nullptr}, {"TPicture", nullptr}, {"TGraphic", nullptr}, {"TBrush", nullptr},
        {"TImage", nullptr}, {"TBitmap", nullptr}, {"TCanvas", nullptr}, {"TWebBrowser", nullptr},
        {"TComPort", nullptr}, {"TRegExp", nullptr}, {"TPrinter", nullptr}, {"TImageList", nullptr},
        {"TIdMessage", nullptr}, {"TIdMessageParts", nullptr}, {"TIdText", nullptr}, {"TIdSMTP", nullptr},
        {"TIdHTTP", nullptr}, {"TIdHTTPRequest", nullptr}, {"TIdRequestHeaderInfo", nullptr},
        {"TIdAuthentication", nullptr}, {"TfrxJPEGExport", nullptr}, {"TGIFImage", nullptr},
        {"TParams", nullptr}, {"TTreeNode", treeNodeGet}, {"TSearchObj", nullptr}, {"TJSONPair", nullptr},
        {"TdbRichEdit", nullptr}, {"TFontInfos", nullptr}, {"TFontInfo", nullptr}, {"TStringStream", nullptr},
        {"TWindowsMediaPlayer", nullptr}, {"TIdSNMP", nullptr}, {"TSNMPInfo", nullptr}, {"TCsv", nullptr},
    };
    return blocks;
}

const std::vector<BlockDef>& setPropBlocks()
{
    using namespace api;
    // The TAForm entry does nothing. controlSet still runs for any form whose handle inherits
    // TControl, so setting Visible shows or hides it.
    static const std::vector<BlockDef> blocks = {
        {"TdbEdit", dbEditSet}, {"TdbEditCount", dbEditCountSet}, {"TdbComboBox", dbComboBoxSet}, {"TdbMemo", dbMemoSet}, {"TdbDateTimePicker", nullptr},
        {"TNxScrollBar", scrollBarSet}, {"TNextGrid", nextGridSet}, {"TdbPageControl", dbPageControlSet}, {"TCell", cellSet},
        {"TNxCustomColumn", nullptr}, {"TColumnFooter", nullptr}, {"TRow", rowSet}, {"TMapLabel", nullptr},
        {"TPolygonItem", nullptr}, {"TdbMap", nullptr}, {"TRegistry", nullptr},
        {"TApplication", applicationSet}, {"TScreen", screenSet}, {"TMyConnection", nullptr},
        {"TMyQuery", nullptr}, {"TChartSeries", nullptr}, {"TChartAxis", nullptr},
        {"TChartValueList", nullptr}, {"TSeriesPointer", nullptr}, {"TChartPen", nullptr},
        {"TMediaPlayer", nullptr}, {"TPicture", nullptr}, {"TBrush", nullptr}, {"TRegExp", nullptr},
        {"TPrinter", nullptr}, {"TImageList", nullptr}, {"TIdText", nullptr}, {"TIdSMTP", nullptr},
        {"TIdHTTP", nullptr}, {"TIdHTTPRequest", nullptr}, {"TIdRequestHeaderInfo", nullptr},
        {"TIdAuthentication", nullptr}, {"TfrxJPEGExport", nullptr}, {"TAForm", nullptr},
        {"TControl", controlSet}, {"TGIFImage", nullptr}, {"TBitmap", nullptr}, {"TCanvas", nullptr},
        {"TGraphic", nullptr}, {"TTreeNode", treeNodeSet}, {"TJSONPair", nullptr}, {"TdbRichEdit", nullptr},
        {"TFontInfo", nullptr}, {"TIdMessage", nullptr}, {"TStringStream", nullptr},
        {"TWindowsMediaPlayer", nullptr}, {"TSNMPInfo", nullptr}, {"TCsv", nullptr},
    };
    return blocks;
}

namespace {
// Runs the blocks of the instance's class chain in order.
void runChain(const std::vector<BlockDef>& blocks, ApiCall& c)
{
    HandleTable& t = HandleTable::instance();
    for (const BlockDef& b : blocks) {
        // Matching goes by the class the handle inherits in the binding, not by the Qt class of
        // the object.
        if (!pascal::binding::handleInherits(c.instance, QString::fromLatin1(b.cls))) continue;
        if (b.fn) b.fn(c);
        // a freed instance is not touched again
        if (b.endsDispatch || !t.isAlive(c.instance)) return;
        // Looked up again so the next block works on the object the handle maps to now.
        c.object = t.object(c.instance);
    }
}
} // namespace

// The class-name argument is not used; dispatch goes only by the classes the instance inherits.
Variant TScript::CallMethod(Handle Instance, const QString&, const QString& MethodName, VariantArray& Params)
{
    InScript running;
    // A call that no block answers returns this initial 0.
    ApiCall c{*this, Instance, HandleTable::instance().object(Instance), MethodName, Params, Variant(0)};
    // Handle 0 means a global call, and no block table is walked for it.
    if (Instance) {
        runChain(callMethodBlocks(), c);
        return c.result;
    }
    // the global functions answer only calls without an instance; their
    // branches come with the issues of the global functions
    return c.result;
}

Variant TScript::GetProp(Handle Instance, const QString&, const QString& PropName)
{
    InScript running;
    VariantArray none;
    // Reads pass an empty parameter list. Reads of indexed properties reach CallMethod as ".GET"
    // names carrying the index instead.
    ApiCall c{*this, Instance, HandleTable::instance().object(Instance), PropName, none, Variant(0)};
    if (Instance) runChain(getPropBlocks(), c);
    return c.result;
}

void TScript::SetProp(Handle Instance, const QString&, const QString& PropName, const Variant& Value)
{
    InScript running;
    // The value becomes the single parameter params[0] that every set handler reads without
    // checking the size.
    VariantArray value{Value};
    ApiCall c{*this, Instance, HandleTable::instance().object(Instance), PropName, value, Variant(0)};
    // Nothing comes back from a write; any result a block sets is dropped.
    if (Instance) runChain(setPropBlocks(), c);
}

} // namespace kestro
