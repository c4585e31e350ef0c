// Message boxes, input boxes and file dialogs through the Ui service, so
// that they run offscreen with logged answers.

#include "FileDialog.h"
#include "LibraryUtil.h"
#include "StringList.h"

#include "platform/ui/Ui.h"

#include <QCoreApplication>

namespace kestro::pascal::lib {

Handle newStringList();

// Each dialog creates its own string list for Files, and the destructor releases it, so the Files
// handle lives exactly as long as the dialog.
TOpenDialog::TOpenDialog(QObject* owner) : QObject(owner), files_(newStringList()) {}

TOpenDialog::~TOpenDialog() { HandleTable::instance().release(files_); }

void TOpenDialog::setFiles(const QStringList& names)
{
    // Looks the handle up as TStrings; if that gives no list, the call does nothing. Otherwise the
    // list's whole contents are replaced.
    if (auto* l = static_cast<StringList*>(HandleTable::instance().pointer(files_, QStringLiteral("TStrings")))) {
        l->clear();
        for (const QString& n : names) l->add(n);
    }
}

namespace {
// Bit 6 = 64 is ofAllowMultiSelect, the seventh item of TOpenOptions counting from ofReadOnly at
// bit 0.
constexpr qlonglong kAllowMultiSelect = 1 << 6;

QString withDefaultExt(const QString& name, const QString& ext)
{
    // The extension is appended only when both strings are non-empty and the last path segment has
    // no dot. For example, "out" with "txt" or ".txt" gives "out.txt", "out.csv" stays as it is,
    // and "d.v2/out" becomes "d.v2/out.txt".
    if (name.isEmpty() || ext.isEmpty() || name.section(u'/', -1).contains(u'.')) return name;
    return name + u'.' + (ext.startsWith(u'.') ? ext.mid(1) : ext);
}
} // namespace

bool TOpenDialog::execute()
{
    // When InitialDir is empty, FileName serves as the starting location.
    const QString dir = initialDir.isEmpty() ? fileName : initialDir;
    QStringList names;
    if (options & kAllowMultiSelect) names = Ui::openFileNames(title, dir, filter);
    else if (const QString n = Ui::openFileName(title, dir, filter); !n.isEmpty()) names << n;
    // A cancelled dialog returns an empty list, so FileName and Files keep their old values.
    if (names.isEmpty()) return false;
    // FileName becomes the first chosen name, and Files receives every chosen name.
    fileName = names.first();
    setFiles(names);
    return true;
}

bool TSaveDialog::execute()
{
    const QString dir = initialDir.isEmpty() ? fileName : initialDir;
    const QString n = Ui::saveFileName(title, dir, filter);
    if (n.isEmpty()) return false;
    // The default extension is added before the name is stored, so FileName and Files both hold
    // the completed name.
    fileName = withDefaultExt(n, defaultExt);
    setFiles({fileName});
    return true;
}

namespace {

QString appTitle()
{
    const QString t = QCoreApplication::applicationName();
    return t.isEmpty() ? QStringLiteral("Kestro") : t;
}

// TMsgDlgButtons items (mbYes = 1, mbNo = 2, mbOK = 4, ...) to the Ui's buttons and back to modal results.
struct ButtonMap { std::int64_t item; MsgButton button; int modalResult; };
// The modal results match kModalResults in Constants.cpp. mbHelp maps to 0, the same value as
// mrNone.
const ButtonMap kButtons[] = {
    {1, MsgYes, 6}, {2, MsgNo, 7}, {4, MsgOk, 1}, {8, MsgCancel, 2}, {16, MsgAbort, 3}, {32, MsgRetry, 4},
    {64, MsgIgnore, 5}, {128, MsgAll, 8}, {256, MsgNoToAll, 9}, {512, MsgYesToAll, 10}, {1024, MsgHelp, 0},
};

int messageDlg(const QString& caption, const QString& text, int type, std::int64_t buttons)
{
    static const MsgIcon icons[] = {MsgIcon::Warning, MsgIcon::Error, MsgIcon::Information, MsgIcon::Question, MsgIcon::None};
    // Every requested set bit that has a row in kButtons adds its Ui button. If none matches, OK
    // alone is shown. A DlgType outside 0 to 4 shows no icon, and a pressed button with no row
    // returns 0.
    MsgButtons b = 0;
    for (const ButtonMap& m : kButtons) if (buttons & m.item) b |= m.button;
    if (!b) b = MsgOk;
    const MsgButton pressed = Ui::message(caption, text, type >= 0 && type <= 4 ? icons[type] : MsgIcon::None, b);
    // The first row with the pressed button decides the result. With Buttons = mbYesNo (3),
    // pressing No returns 7.
    for (const ButtonMap& m : kButtons) if (m.button == pressed) return m.modalResult;
    return 0;
}

QString dlgCaption(int type)
{
    // Types 0 to 3 get a fixed caption, and mtCustom (4) or any other value uses the application
    // title.
    switch (type) {
    case 0: return QStringLiteral("Warning");
    case 1: return QStringLiteral("Error");
    case 2: return QStringLiteral("Information");
    case 3: return QStringLiteral("Confirm");
    default: return appTitle();
    }
}

TOpenDialog* dialog(Handle h)
{
    // qobject_cast gives null for a handle whose object is not a TOpenDialog, and that case raises
    // Exception with the table's lookup message.
    auto* d = qobject_cast<TOpenDialog*>(HandleTable::instance().object(h));
    if (!d) fail(QStringLiteral("Exception"), HandleTable::instance().lookupError(h, QStringLiteral("TOpenDialog")));
    return d;
}

} // namespace

void registerDialogs(Engine& e)
{
    static const std::vector<Fn> functions = {
        {"procedure ShowMessage(const Msg: string)", [](VariantArray& a) {
             Ui::message(appTitle(), text(a, 0));
             return Variant();
         }},
        {"function MessageDlg(const Msg: string; DlgType: TMsgDlgType; Buttons: TMsgDlgButtons; HelpCtx: Longint = 0): Integer",
         [](VariantArray& a) { return Variant(messageDlg(dlgCaption(int32(a, 1)), text(a, 0), int32(a, 1), integer(a, 2))); }},
        {"function InputBox(const ACaption, APrompt, ADefault: string): string", [](VariantArray& a) {
             QString value = text(a, 2);
             // On cancel, the value is reset to ADefault, because inputQuery may have changed it.
             if (!Ui::inputQuery(text(a, 0), text(a, 1), value)) value = text(a, 2);
             return Variant(value);
         }},
        {"function InputQuery(const ACaption, APrompt: string; var Value: string): Boolean", [](VariantArray& a) {
             QString value = text(a, 2);
             const bool ok = Ui::inputQuery(text(a, 0), text(a, 1), value);
             // The var Value slot a[2] is written only when the user confirms.
             if (ok) a[2] = Variant(value);
             return Variant(ok);
         }},
    };
    addFunctions(e, functions);
    e.addSet(QStringLiteral("TOpenOptions"),
             QStringLiteral("ofReadOnly, ofOverwritePrompt, ofHideReadOnly, ofNoChangeDir, ofShowHelp, ofNoValidate, "
                            "ofAllowMultiSelect, ofExtensionDifferent, ofPathMustExist, ofFileMustExist, ofCreatePrompt, "
                            "ofShareAware, ofNoReadOnlyReturn, ofNoTestFileCreate, ofNoNetworkButton, ofNoLongNames, "
                            "ofOldStyleDialog, ofNoDereferenceLinks, ofEnableIncludeNotify, ofEnableSizing, "
                            "ofDontAddToRecent, ofForceShowHidden"));

    auto common = addClass(e, QStringLiteral("TCommonDialog"), QStringLiteral("TComponent"));
    // Execute resolves its handle through dialog(), so it works on any handle whose object passes
    // the TOpenDialog cast.
    common->addMethod(QStringLiteral("function Execute: Boolean"), [](std::uint32_t h, VariantArray&) {
        return Variant(dialog(h)->execute());
    });
    auto open = addClass(e, QStringLiteral("TOpenDialog"), QStringLiteral("TCommonDialog"));
    open->addConstructor(QStringLiteral("constructor Create(AOwner: TComponent)"), [](std::uint32_t, VariantArray& a) {
        // The owner handle is resolved to a QObject that becomes the dialog's Qt parent, and the
        // new dialog is added to the handle table and returned as an object.
        return Variant::object(HandleTable::instance().add(new TOpenDialog(HandleTable::instance().object(arg(a, 0).toHandle()))));
    });
    // Files always returns the dialog's own list handle, whose contents Execute refreshes.
    open->addProperty(QStringLiteral("Files"), QStringLiteral("TStrings"), [](std::uint32_t h) { return Variant::object(dialog(h)->files()); });
    auto save = addClass(e, QStringLiteral("TSaveDialog"), QStringLiteral("TOpenDialog"));
    save->addConstructor(QStringLiteral("constructor Create(AOwner: TComponent)"), [](std::uint32_t, VariantArray& a) {
        return Variant::object(HandleTable::instance().add(new TSaveDialog(HandleTable::instance().object(arg(a, 0).toHandle()))));
    });
}

} // namespace kestro::pascal::lib
