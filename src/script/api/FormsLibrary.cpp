// The library module of the forms and controls classes: the class entries
// that the script API extends (TControl, TWinControl, TForm, TApplication,
// menus, tab sheet, scroll bar, tree), the parents that the controls'
// entries name, the object Application, the form members every script
// uses (show, show modally, close, hide), the combo box's item drawing and
// the tree view scripts build.

#include "platform/handles/ClassRegistry.h"
#include "platform/handles/HandleTable.h"
#include "platform/pascal/Engine.h"
#include "platform/pascal/binding/Binding.h"
#include "platform/pascal/stdlib/Library.h"
#include "script/Registration.h"
#include "script/api/text/JsonMembers.h"
#include "script/api/data/DataSetMembers.h"
#include "script/api/ScriptObjects.h"
#include "script/InScript.h"
#include "script/api/CanvasMembers.h"
#include "script/api/TreeViewMembers.h"
#include "script/api/charts/ChartMembers.h"
#include "script/api/net/NetClients.h"

#include <QWidget>

namespace kestro {

namespace {

struct LibClass {
    const char* name;
    const char* parent;
};

// In dependency order: a parent comes before its children.
const LibClass kClasses[] = {
    {"TControl", "TComponent"},
    {"TWinControl", "TControl"},
    {"TGraphicControl", "TControl"},
    {"TCustomControl", "TWinControl"},
    {"TScrollingWinControl", "TWinControl"},
    {"TCustomForm", "TScrollingWinControl"},
    {"TForm", "TCustomForm"},
    {"TApplication", "TComponent"},
    {"TControlScrollBar", "TPersistent"},
    {"TCustomEdit", "TWinControl"},
    {"TEdit", "TCustomEdit"},
    {"TMaskEdit", "TCustomEdit"},
    {"TButtonedEdit", "TCustomEdit"},
    {"TMemo", "TCustomEdit"},
    {"TButtonControl", "TWinControl"},
    {"TButton", "TButtonControl"},
    {"TCheckBox", "TButtonControl"},
    {"TComboBox", "TWinControl"},
    {"TDateTimePicker", "TWinControl"},
    {"TMonthCalendar", "TWinControl"},
    {"TImage", "TGraphicControl"},
    {"TLabel", "TGraphicControl"},
    {"TPanel", "TCustomControl"},
    {"TGroupBox", "TCustomControl"},
    {"TPageControl", "TWinControl"},
    {"TTabSheet", "TWinControl"},
    {"TScrollBar", "TWinControl"},
    {"TMenu", "TComponent"},
    {"TPopupMenu", "TMenu"},
    {"TMenuItem", "TComponent"},
    {"TTreeView", "TWinControl"},
    {"TTreeNode", "TPersistent"},
    {"TTreeNodes", "TPersistent"},
    // the runtime's menus are Qt's: an action is a menu item, a menu a popup menu
    {"QAction", "TMenuItem"},
    {"QMenu", "TPopupMenu"},
};

QWidget* widgetOf(std::uint32_t self)
{
    auto* w = qobject_cast<QWidget*>(HandleTable::instance().object(self));
    if (!w)
        throw pascal::ScriptError(QStringLiteral("Exception"), HandleTable::instance().lookupError(self, QStringLiteral("TControl")));
    return w;
}

void registerForms(pascal::Engine& e)
{
    for (const LibClass& c : kClasses) {
        const QString name = QString::fromLatin1(c.name);
        const QString parent = QString::fromLatin1(c.parent);
        e.addClass(name, parent);
    }
    // the runtime's widget classes stand for these script classes in class checks
    ClassRegistry::add(QStringLiteral("TAForm"), QStringLiteral("TForm"));
    ClassRegistry::add(QStringLiteral("TfrmMainKestro"), QStringLiteral("TAForm"));

    if (auto control = e.findClass(QStringLiteral("TControl"))) {
        control->addMethod(QStringLiteral("procedure Show"), [](std::uint32_t self, VariantArray&) {
            InScript running;
            widgetOf(self)->show();
            return Variant();
        });
        control->addMethod(QStringLiteral("procedure Hide"), [](std::uint32_t self, VariantArray&) {
            InScript running;
            widgetOf(self)->hide();
            return Variant();
        });
    }
    if (auto form = e.findClass(QStringLiteral("TForm"))) {
        form->addMethod(QStringLiteral("function ShowModal: Integer"), [](std::uint32_t self, VariantArray&) {
            InScript running;
            showModal(widgetOf(self));
            return Variant(0);
        });
        form->addMethod(QStringLiteral("procedure Close"), [](std::uint32_t self, VariantArray&) {
            InScript running;
            widgetOf(self)->close();
            return Variant();
        });
    }
    if (auto combo = e.findClass(QStringLiteral("TComboBox"))) {
        // Control, Index, Rect, State; the handler draws on the box's Canvas
        e.addSet(QStringLiteral("TOwnerDrawState"), QStringLiteral("odSelected, odGrayed, odDisabled, odChecked, odFocused, odDefault, "
                                                                  "odHotLight, odInactive, odNoAccel, odNoFocusRect, odReserved1, "
                                                                  "odReserved2, odComboBoxEdit"));
        using A = pascal::AdapterArg;
        pascal::Binding::registerAdapter({QStringLiteral("TfsDrawItemEvent"), {{A::Integer}, {A::Value}, {A::Integer}}});
        combo->addEvent(QStringLiteral("OnDrawItem"), QStringLiteral("TfsDrawItemEvent"));
        combo->addProperty(QStringLiteral("Canvas"), QStringLiteral("TCanvas"), [](std::uint32_t self) {
            return Variant(int(HandleTable::instance().add(canvasOf(widgetOf(self)))));
        });
    }
    registerTreeView(e);
    const Handle app = HandleTable::instance().add(applicationObject());
    e.addObject(QStringLiteral("Application"), QStringLiteral("TApplication"), app);
}

} // namespace

void installScriptLibrary()
{
    static const bool once = [] {
        pascal::addLibraryModule(QStringLiteral("forms"), registerForms);
        api::installDataSetModule();
        api::installJsonModule();
        api::installNetClientModule();
        api::installChartModule();
        return true;
    }();
    Q_UNUSED(once);
}

} // namespace kestro
