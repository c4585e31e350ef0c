/*
 * Hosts the project's Pascal script. It holds one engine, a binding that routes the script's
 * method calls and property reads and writes on handles to the API route table, and a global unit
 * rebuilt on every run. RunScript rebuilds the engine and registers the API and the open forms. It
 * then looks up Script/script.pas, or failing that the compiled script.dcu, in the project
 * directory without regard to case, compiles, saves the compiled form in debug runs, and executes.
 * Engine errors become ScriptRunError only at the outermost script level, which InScript tracks,
 * so nested calls pass the engine's error through unchanged. One host lives in a static owner; it
 * is recreated when the main window changes and dropped when that window is destroyed.
 */
#include "script/TScript.h"
#include "script/ReportFunctions.h"
#include "script/api/GlobalFunctions.h"

#include "controls/Events.h"
#include "database/Globals.h"
#include "platform/files/AtomicFile.h"
#include "platform/ui/Ui.h"
#include "platform/pascal/stdlib/Library.h"
#include "platform/graphics/ScriptModule.h"
#include "platform/report/ScriptModule.h"
#include "script/Adapters.h"
#include "script/Registration.h"
#include "script/ScriptWatch.h"
#include "script/api/GlobalFunctions.h"
#include "script/api/Members.h"
#include "script/api/Screen.h"
#include "shell/ErrorChannel.h"
#include "shell/ShellGlobals.h"
#include "shell/DeferredContents.h"
#include "shell/TfrmMainKestro.h"
#include "script/api/data/MySqlMembers.h"

#include <QDir>
#include <QWheelEvent>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace kestro {

// what() carries "class: message" in UTF-8 without the position, for example "EFOpenError: Cannot
// open file ...".
ScriptRunError::ScriptRunError(QString cls, QString msg, QString position)
    : cls_(std::move(cls)), msg_(std::move(msg)), pos_(std::move(position)),
      what_((cls_ + QStringLiteral(": ") + msg_).toUtf8())
{
}

// Parses "line:column". For example, "12:5" gives 12 and 5, "7" gives -1 and 7, and "x:3" gives -1
// and 3. Any part that is not a number becomes -1.
void SplitErrorPos(const QString& pos, int& line, int& column)
{
    bool ok = false;
    const qsizetype colon = pos.indexOf(u':');
    if (colon < 0) {
        line = -1;
        column = pos.toInt(&ok);
        if (!ok) column = -1;
        return;
    }
    line = pos.left(colon).toInt(&ok);
    if (!ok) line = -1;
    column = pos.mid(colon + 1).toInt(&ok);
    if (!ok) column = -1;
}

namespace {

const QString kScriptError = QStringLiteral("Script error");

// Null unless a test set it; sendToBuilder then falls back to SendErrorMessage.
BuilderErrorFn g_builderErrors = nullptr;

void sendToBuilder(const QString& msg, int line, int column)
{
    if (g_builderErrors) g_builderErrors(msg, line, column);
    else SendErrorMessage(msg, line, column);
}

// Projects come from Windows: a name is looked up exactly, then without
// regard to case.
QString findEntry(const QString& dir, const QString& name)
{
    // An empty directory yields an empty result, so a missing Script folder makes every file
    // lookup inside it empty too.
    if (dir.isEmpty()) return {};
    const QString exact = QDir(dir).filePath(name);
    if (QFileInfo::exists(exact)) return exact;
    // Hidden entries count. The first case-insensitive match in entryList's order wins when
    // several differ only by case.
    const QStringList entries = QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString& e : entries)
        if (e.compare(name, Qt::CaseInsensitive) == 0) return QDir(dir).filePath(e);
    return {};
}

// ProjectDir is used as it stands. The fallback adds a trailing slash so both forms end in a
// separator.
QString projectDir() { return ProjectDir.isEmpty() ? QDir::currentPath() + u'/' : ProjectDir; }

QByteArray readWhole(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw ScriptRunError(QStringLiteral("EFOpenError"),
                             QStringLiteral("Cannot open file \"%1\". %2").arg(QDir::toNativeSeparators(path), f.errorString()));
    return f.readAll();
}

QString decodeUtf8(const QByteArray& bytes)
{
    // Stateless, so each call decodes the whole buffer with no carry-over between calls.
    QStringDecoder dec(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    return dec.decode(bytes); // the decoder drops a leading byte-order mark
}

ScriptRunError fromScript(const pascal::ScriptError& e) { return ScriptRunError(e.className, e.message, e.position); }

} // namespace

// The three dispatchers send the binding's calls, property reads and property writes back into
// this host's CallMethod, GetProp and SetProp.
TScript::TScript(QWidget* owner) : owner_(owner)
{
    binding_ = std::make_unique<pascal::Binding>(fsScript_);
    binding_->setDispatchers({
        [this](Handle h, const QString& c, const QString& n, VariantArray& p) { return CallMethod(h, c, n, p); },
        [this](Handle h, const QString& c, const QString& n) { return GetProp(h, c, n); },
        [this](Handle h, const QString& c, const QString& n, const Variant& v) { SetProp(h, c, n, v); },
    });
    // Runtime errors the binding reports are shown through the main window only while one exists,
    // and are otherwise not shown.
    binding_->setErrorHandler([](const pascal::ScriptError& e) {
        if (frmMainKestro) frmMainKestro->AppException(e.message);
    });
    // the error box's position: the engine records the last statement, the
    // main window asks for it when it shows a box
    fsScript_.setStatementTracking(true);
    // Only a TfrmMainKestro owner gets the position source. Its "line:column" text is the format
    // SplitErrorPos reads, and it is empty when no statement has been recorded.
    if (auto* main = dynamic_cast<TfrmMainKestro*>(owner)) {
        main->setScriptPositionSource([this] {
            QString unit;
            int line = 0, column = 0;
            if (!fsScript_.takeLastStatement(unit, line, column)) return QString();
            return QString::number(line) + u':' + QString::number(column);
        });
        positionsTo_ = main;
        api::addMainWindowQuery(main);
    }
    registerScriptAdapters();
}

// Clears the source so the main window does not call into a destroyed host.
TScript::~TScript()
{
    if (positionsTo_) positionsTo_->setScriptPositionSource({});
}

void TScript::RunScript()
{
    applyScriptSettings();
    // 1-2: an empty engine below a fresh global unit, so a second run
    // registers everything again without meeting the first run's names
    fsScript_.clear();
    // The old global unit is destroyed by the next assignment, so the engine is detached from it
    // first.
    fsScript_.setParent(nullptr);
    globalUnit_ = std::make_unique<pascal::Engine>();
    installScriptLibrary();
    pascal::installLibrary(*globalUnit_);
    fsScript_.setParent(globalUnit_.get());

    // 3-4
    registerScriptApi(*binding_);
    addOpenForms();

    // 5
    const QString scriptDir = findEntry(projectDir(), QStringLiteral("Script"));
    if (!scriptDir.isEmpty() && QFileInfo(scriptDir).isDir())
        fsScript_.addIncludePath(scriptDir + u'/');

    // 6
    const QString pas = findEntry(scriptDir, QStringLiteral("script.pas"));
    const QString dcu = findEntry(scriptDir, QStringLiteral("script.dcu"));
    if (!pas.isEmpty()) {
        fsScript_.setSource(decodeUtf8(readWhole(pas)), QStringLiteral("script"));
    } else if (!dcu.isEmpty()) {
        // A minimal source is set before the compiled form is loaded.
        fsScript_.setSource(QStringLiteral("begin end."));
        if (!fsScript_.loadCompiled(readWhole(dcu))) {
            // running the empty program instead would hide that the project's logic is missing
            const QString msg = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(dcu), fsScript_.errorMessage());
            if (DebugRun) sendToBuilder(msg, -1, -1);
            Ui::message(kScriptError, msg, MsgIcon::Error, MsgOk, owner_);
            return;
        }
    } else {
        // A project without either file runs no script and shows no message.
        return;
    }

    // 7-9
    if (!fsScript_.compile()) {
        const QString msg = fsScript_.errorMessage();
        const QString pos = fsScript_.errorPosition();
        if (DebugRun) {
            int line = -1, column = -1;
            SplitErrorPos(pos, line, column);
            sendToBuilder(msg, line, column);
        }
        // The box shows the raw position, for example "... at 12:5".
        Ui::message(kScriptError, msg + QStringLiteral(" at ") + pos, MsgIcon::Error, MsgOk, owner_);
        return;
    }
    // Only debug runs that compiled from source save the compiled form, to the existing dcu name
    // or a new script.dcu. A write failure throws EFCreateError before execution, so the script
    // then does not run.
    if (DebugRun && !pas.isEmpty()) {
        const QString target = dcu.isEmpty() ? QDir(scriptDir).filePath(QStringLiteral("script.dcu")) : dcu;
        QString error;
        if (!writeFileAtomically(target, fsScript_.saveCompiled(), &error))
            throw ScriptRunError(QStringLiteral("EFCreateError"),
                                 QStringLiteral("Cannot create file \"%1\". %2").arg(QDir::toNativeSeparators(target), error));
    }
    // Read before the InScript marker exists, so a run started from inside another script call
    // counts as nested.
    const bool outermost = !InScript::active();
    try {
        InScript running;
        fsScript_.execute();
    } catch (const pascal::ScriptError& e) {
        if (!outermost) throw;
        throw fromScript(e);
    }
}

namespace {
// A form raises no mouse-wheel event of its own; this hands the wheel to the
// procedure a script attached to the form's OnMouseWheel.
class WheelRelay : public QObject {
public:
    using QObject::QObject;
    // Leaves every event but the wheel to the form.
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() != QEvent::Wheel) return false;
        auto* w = static_cast<QWheelEvent*>(e);
        const Qt::KeyboardModifiers m = w->modifiers();
        // Modifier bits are Shift 1, Alt 2 and Ctrl 4; Ctrl+Shift gives 5.
        const int shift = (m & Qt::ShiftModifier ? 1 : 0) | (m & Qt::AltModifier ? 2 : 0) | (m & Qt::ControlModifier ? 4 : 0);
        const QPoint at = w->globalPosition().toPoint();
        VariantArray args{Variant(shift), Variant(w->angleDelta().y()), Variant(at.x()), Variant(at.y()), Variant(false)};
        // The last argument works as the handler's Handled flag. The wheel is consumed only when a
        // handler ran and set it to true.
        return fireScriptEvent(watched, QStringLiteral("OnMouseWheel"), args) && args[4].toBool();
    }
};

WheelRelay* wheelRelay()
{
    // Created on first use and shared by every form.
    static WheelRelay* relay = new WheelRelay;
    return relay;
}
} // namespace

void TScript::addOpenForms()
{
    // the script names every component a window holds
    makeDeferredContents();
    QWidget* options = frmMainKestro ? frmMainKestro->fixedWindow(FixedWindow::frmOptionsKestro) : nullptr;
    QList<QWidget*> forms = screenForms();
    // The options window moves to the end of the list, or joins it if screenForms did not include
    // it.
    forms.removeAll(options);
    if (options) forms << options;
    for (QWidget* f : forms) {
        // a form whose class the script does not know is a plain TForm to it
        const QString cls = QString::fromLatin1(f->metaObject()->className()).section(QStringLiteral("::"), -1);
        binding_->addObject(f->objectName(), f, fsScript_.findClass(cls) ? cls : QStringLiteral("TForm"));
        // Removing before installing keeps one relay on each form across repeated runs.
        f->removeEventFilter(wheelRelay());
        f->installEventFilter(wheelRelay());
    }
}

Variant TScript::CallMethod(Handle Instance, const QString&, const QString& MethodName, VariantArray& Params)
{
    // a call without an instance is a global function (reports call them so)
    if (!Instance) {
        InScript running;
        return api::callGlobalFunction(MethodName, Params);
    }
    // The class name argument is ignored; the route is chosen by access kind and member name
    // alone.
    return api::route(api::Access::Call, MethodName).run(Instance, Params);
}

Variant TScript::GetProp(Handle Instance, const QString&, const QString& PropName)
{
    VariantArray none;
    return api::route(api::Access::Get, PropName).run(Instance, none);
}

void TScript::SetProp(Handle Instance, const QString&, const QString& PropName, const Variant& Value)
{
    VariantArray value{Value};
    api::route(api::Access::Set, PropName).run(Instance, value);
}

// Copied because CallFunction1 may write var parameters back into its arguments.
Variant TScript::CallFunction(const QString& Name, const VariantArray& Params)
{
    VariantArray copy = Params;
    return CallFunction1(Name, copy);
}

bool TScript::hasFunction(const QString& name) const
{
    // False before a successful compile, and for an empty name.
    return !name.isEmpty() && fsScript_.isCompiled() && fsScript_.hasRoutine(name);
}

Variant TScript::CallFunction1(const QString& Name, VariantArray& Params)
{
    // A missing routine yields null and no error.
    if (!hasFunction(Name))
        return Variant::null();
    const bool outermost = !InScript::active();
    try {
        InScript running;
        // callWithVars may write var parameters back into Params for the caller.
        return fsScript_.callWithVars(Name, Params);
    } catch (const pascal::ScriptError& e) {
        if (!outermost) throw;
        throw fromScript(e);
    }
}

// ---------------------------------------------------------------- installation

namespace {
std::unique_ptr<TScript>& host()
{
    static std::unique_ptr<TScript> h;
    return h;
}

TScript* hostForMainWindow()
{
    auto& h = host();
    QWidget* main = frmMainKestro;
    // A host built for an earlier main window, or for none, is replaced rather than reused.
    if (!h || h->owner() != main) {
        h = std::make_unique<TScript>(main);
        setScriptCalls(h.get());
        if (main) {
            // The raw-pointer check stops an old window's destruction from dropping a host created
            // for a newer one.
            QObject::connect(main, &QObject::destroyed, [raw = h.get()] {
                if (host().get() != raw) return;
                setScriptCalls(nullptr);
                host().reset();
            });
        }
    }
    return h.get();
}
} // namespace

TScript* scriptHost() { return host().get(); }

pascal::Engine* projectEngine()
{
    TScript* h = scriptHost();
    return h ? &h->fsScript() : nullptr;
}

pascal::Binding* projectBinding()
{
    TScript* h = scriptHost();
    return h ? &h->binding() : nullptr;
}

void setBuilderErrorsForTests(BuilderErrorFn fn) { g_builderErrors = fn; }

void installScriptHost()
{
    // The report classes join the library before the host's own registrations.
    static const bool reportModuleAdded = (report::addReportLibraryModule(), graphics::addGraphicsLibraryModule(), true);
    (void)reportModuleAdded;
    // The host is created lazily, at the first run after the main window exists or changes.
    shellPieces().RunScript = [] { hostForMainWindow()->RunScript(); };
    installScriptWatch();
    installReportFunctions();
    setScriptEventHook(&fireScriptEvent);
}

} // namespace kestro
