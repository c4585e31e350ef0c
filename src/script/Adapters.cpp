/*
 * Holds the static tables of event adapters and grid event aliases, registers the adapters with
 * the Pascal binding, and hands a component's event to the script. registerScriptAdapters turns
 * each argument string into a list of kinds with read-back marks and registers every adapter on
 * its first call only. fireScriptEvent finds the sender's handle and swaps an aliased event name
 * for its registered one. It then fires the event through the host's binding while an InScript
 * guard lives.
 */
#include "script/Adapters.h"

#include "platform/pascal/binding/Binding.h"
#include "platform/pascal/binding/Objects.h"
#include "script/Registration.h"
#include "script/TScript.h"

namespace kestro {

const std::vector<AdapterDef>& scriptAdapters()
{
    // Registration below reads only the adapter name and the args string, not the events column.
    // For example, "i i b!" becomes two integers passed in and a Boolean that is read back.
    static const std::vector<AdapterDef> table = {
        {"TfsMouseWheelEvent", "TForm.OnMouseWheel", "s i i i b!"},
        {"TfsCellClickEvent", "TNextGrid.OnCellClick OnChange OnCellDoubleClick OnLoadProgress", "i i"},
        {"TfsExpandEvent", "TNextGrid.OnExpand", "i"},
        {"TfsBeforeEditEvent", "TNextGrid.OnBeforeEdit", "i i b!"},
        {"TfsAfterEditEvent", "TNextGrid.OnAfterEdit", "i i t"},
        {"TfsApplyEditTextEvent", "TNextGrid.OnApplyEditText", "i i t!"},
        {"TfsEditAcceptEvent", "TNextGrid.OnEditAccept", "i i t b!"},
        {"TfsInputAcceptEvent", "TNextGrid.OnInputAccept", "b!"},
        {"TfsInputSelectCellEvent", "TNextGrid.OnInputSelectCell OnAfterSort OnColumnResize OnFooterClick OnHeaderClick OnHeaderDoubleClick", "i"},
        {"TfsSortColumnEvent", "TNextGrid.OnSortColumn", "i b"},
        {"TfsTreeViewExpandingEvent", "TTreeView.OnExpanding", "o b!"},
        {"TfsRowMoveEvent", "TNextGrid.OnRowMove", "i i b!"},
        {"TfsAfterRowMoveEvent", "TNextGrid.OnAfterRowMove", "i i"},
        {"TfsMonthCalendarGetMonthInfo", "TdbMonthCalendar.OnGetMonthInfo", "i c!"},
        {"TfsOnRecieveDataEvent", "TComPort.OnRecieveData", "t"},
        {"TfsWebBrowserOnStatusTextChange", "TWebBrowser.OnStatusTextChange", "t"},
        {"TfsWebBrowserOnProgressChange", "TWebBrowser.OnProgressChange", "i i"},
        {"TfsWebBrowserOnBeforeNavigate2", "TWebBrowser.OnBeforeNavigate2", "v v v v v v f!"},
        // ppDisp goes in but is not read back
        {"TfsWebBrowserOnNewWindow2", "TWebBrowser.OnNewWindow2", "v f!"},
        {"TfsdbMapOnBoundsRetrieved", "TdbMap.OnBoundsRetrieved", "o"},
        {"TfsWindowsMediaPlayerOnClickEvent", "TWindowsMediaPlayer.OnClick OnDoubleClick", "i i i i"},
    };
    return table;
}

const std::vector<EventAlias>& eventAliases()
{
    // registered under names the grid's own events do not carry; bound to
    // the grid's cell, header and plain double-click so that they fire
    static const std::vector<EventAlias> table = {
        {"TNextGrid", "OnCellDblClick", "OnCellDoubleClick"},
        {"TNextGrid", "OnHeaderDblClick", "OnHeaderDoubleClick"},
        {"TNextGrid", "OnDblClick", "OnDoubleClick"},
    };
    return table;
}

namespace {
// The first letter of an argument token picks its kind; any letter not listed, 'v' among them,
// falls to Value.
pascal::AdapterArg::Kind kindOf(QChar k)
{
    using A = pascal::AdapterArg;
    switch (k.unicode()) {
    case 'i': return A::Integer;
    case 'b': return A::Boolean;
    case 't': return A::Text;
    case 'o': return A::Object;
    case 's': return A::ShiftState;
    case 'c': return A::Cardinal;
    case 'f': return A::Flag;
    default: return A::Value;
    }
}
} // namespace

void registerScriptAdapters()
{
    // A function-local static set from a lambda runs the loop once, on the first call, under the
    // thread-safe initialisation of C++ statics; later calls only read it.
    static const bool once = [] {
        for (const AdapterDef& d : scriptAdapters()) {
            pascal::Adapter a;
            a.name = QString::fromLatin1(d.adapter);
            // SkipEmptyParts drops doubled spaces, so every token has a first character for
            // arg[0]. A trailing '!' sets the read-back flag, so "b!" is a Boolean read back and
            // "b" is not.
            for (const QString& arg : QString::fromLatin1(d.args).split(u' ', Qt::SkipEmptyParts))
                a.args.push_back({kindOf(arg[0]), arg.endsWith(u'!')});
            pascal::Binding::registerAdapter(a);
        }
        return true;
    }();
    Q_UNUSED(once);
}

bool fireScriptEvent(QObject* sender, const QString& componentEvent, VariantArray& args)
{
    TScript* host = scriptHost();
    // With no script host or no sender nothing can be dispatched, and the caller gets the same
    // false as when no procedure is attached.
    if (!host || !sender) return false;
    const Handle h = HandleTable::instance().find(sender);
    // A sender absent from the handle table has no handle for a script procedure to be attached
    // to.
    if (!h) return false;
    QString event = componentEvent;
    // The first alias whose event name matches and whose class the handle inherits wins. For
    // example, a grid raising OnCellDblClick fires the script's OnCellDoubleClick.
    for (const EventAlias& a : eventAliases()) {
        if (componentEvent == QLatin1String(a.componentEvent) && pascal::binding::handleInherits(h, QString::fromLatin1(a.cls))) {
            event = QString::fromLatin1(a.registered);
            break;
        }
    }
    // The guard lives until fireEvent returns.
    InScript running;
    // fireEvent's answer passes straight up; the args passed by reference carry the read-back
    // values to the caller.
    return host->binding().fireEvent(h, event, args);
}

} // namespace kestro
