/*
 * Registers the report classes with the Pascal script engine so a script can create reports, load,
 * prepare, print and export them, and edit their variables and options. Each script-side object is
 * a handle from HandleTable. A lookup that fails raises a script exception carrying HandleTable's
 * error text. Option groups and the data set list are QObject children of their report, created on
 * first request and found again later. Their properties and the view properties read and write
 * attributes of the model nodes directly, so values set from the script are saved with the file.
 */
#include "platform/report/ScriptModule.h"

#include "platform/handles/ClassRegistry.h"
#include "platform/handles/HandleTable.h"
#include "platform/pascal/Engine.h"
#include "platform/pascal/stdlib/Library.h"
#include "platform/report/Export.h"
#include "platform/report/Options_p.h"
#include "platform/report/Report.h"

namespace kestro::report {

namespace {

// Raised as a Pascal exception of class "Exception", which a script can catch.
[[noreturn]] void fail(const QString& message) { throw pascal::ScriptError(QStringLiteral("Exception"), message); }

TfrxReport* reportOf(std::uint32_t h)
{
    auto* r = qobject_cast<TfrxReport*>(HandleTable::instance().object(h));
    if (!r) fail(HandleTable::instance().lookupError(h, QStringLiteral("TfrxReport")));
    return r;
}

OptionGroup* group(std::uint32_t h)
{
    auto* g = qobject_cast<OptionGroup*>(HandleTable::instance().object(h));
    if (!g) fail(HandleTable::instance().lookupError(h, QStringLiteral("TPersistent")));
    return g;
}

// Reuses the report's child group with this prefix. Otherwise it creates one parented to the
// report, so it is freed along with the report. Any prefix other than the two named here makes a
// TfrxReportOptions.
std::uint32_t groupHandle(TfrxReport* r, const QString& prefix)
{
    for (QObject* c : r->children())
        if (auto* g = qobject_cast<OptionGroup*>(c); g && g->prefix == prefix) return HandleTable::instance().add(g);
    OptionGroup* g = prefix == u"PrintOptions" ? static_cast<OptionGroup*>(new TfrxPrintOptions(r))
                   : prefix == u"PreviewOptions" ? static_cast<OptionGroup*>(new TfrxPreviewOptions(r))
                   : new TfrxReportOptions(r);
    return HandleTable::instance().add(g);
}

// One option of a group, with its script type name and its default as the text the model stores.
struct OptionProp {
    const char* name;
    const char* type;
    const char* def; // what a report that never set it holds
};

// Each group's properties with their defaults; a property reads its default
// until a script or the report file sets it.
const OptionProp printOptions[] = {
    {"Printer", "string", "Default"}, {"Copies", "Integer", "1"}, {"ShowDialog", "Boolean", "True"},
    {"PrintOnSheet", "Integer", "0"}};
const OptionProp previewOptions[] = {
    {"Buttons", "string", ""}, {"Zoom", "Double", "1"}, {"Modal", "Boolean", "True"}, {"Maximized", "Boolean", "False"}};
const OptionProp reportOptions[] = {{"Name", "string", ""}, {"Author", "string", ""}, {"Description", "string", ""}};

// Linear search by exact name. Callers pass only names the table holds.
template <std::size_t N>
const OptionProp& optionOf(const OptionProp (&props)[N], const char* name)
{
    for (const OptionProp& p : props)
        if (qstrcmp(p.name, name) == 0) return p;
    Q_UNREACHABLE();
}

// Reads the attribute "prefix.name" from the root node, falling back to the default. For example,
// with no PrintOptions.Copies the result is "1".
QString optionText(const Node& root, const QString& prefix, const OptionProp& p)
{
    return root.attr(prefix + u'.' + QLatin1String(p.name), QString::fromLatin1(p.def));
}

// Each property's getter and setter go straight to the report's model. The getter converts the
// text by type: Boolean is true only for "True" ignoring case, Integer non-numbers become 0, and
// Double falls back to 0. The setter stores Booleans as "True" or "False" and Doubles with 15
// significant digits. For example, setting Zoom to 1.25 stores "1.25".
template <std::size_t N>
void options(pascal::Engine& e, const QString& cls, const QString& prefix, const OptionProp (&props)[N])
{
    // addClass gives null for a class already known, and then the existing class is used.
    auto c = e.addClass(cls, QStringLiteral("TPersistent"));
    if (!c) c = e.findClass(cls);
    for (const OptionProp& p : props) {
        const QString key = prefix + u'.' + QLatin1String(p.name), t = QLatin1String(p.type);
        c->addProperty(QLatin1String(p.name), t,
            [t, prefix, &p](std::uint32_t h) -> Variant {
                const QString v = optionText(group(h)->report()->model(), prefix, p);
                if (t == u"Boolean") return Variant(v.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0);
                if (t == u"Integer") return Variant(v.toInt());
                if (t == u"Double") {
                    double d = 0;
                    parseNumber(v, d);
                    return Variant(d);
                }
                return Variant(v);
            },
            [key, t](std::uint32_t h, const Variant& v) {
                QString s = v.toString();
                if (t == u"Boolean") s = v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
                if (t == u"Double") s = QString::number(v.toDouble(), 'g', 15);
                group(h)->report()->model().set(key, s);
            });
    }
}

// The handle points at a model node, not a TfrxView object. A handle of another kind raises a
// script exception.
Node* viewNode(std::uint32_t h)
{
    auto* n = static_cast<Node*>(HandleTable::instance().pointer(h, QStringLiteral("TfrxView")));
    if (!n) fail(HandleTable::instance().lookupError(h, QStringLiteral("TfrxView")));
    return n;
}

// A memo keeps its text in "Text" or, in older files, "Memo.Text".
QString textKey(const Node& n)
{
    return n.has(QStringLiteral("Memo.Text")) && !n.has(QStringLiteral("Text")) ? QStringLiteral("Memo.Text")
                                                                                : QStringLiteral("Text");
}

// The printed objects a project procedure may be handed (a view over the
// report's own element for the length of the call).
void registerViewClasses(pascal::Engine& e)
{
    auto view = e.findClass(QStringLiteral("TfrxView"));
    if (!view) return;
    view->addProperty(QStringLiteral("Name"), QStringLiteral("string"),
                      [](std::uint32_t h) { return Variant(viewNode(h)->name()); });
    view->addProperty(QStringLiteral("Visible"), QStringLiteral("Boolean"),
                      [](std::uint32_t h) { return Variant(viewNode(h)->flag(QStringLiteral("Visible"), true)); },
                      [](std::uint32_t h, const Variant& v) {
                          viewNode(h)->set(QStringLiteral("Visible"), v.toBool() ? QStringLiteral("True") : QStringLiteral("False"));
                      });
    for (const char* geometry : {"Left", "Top", "Width", "Height"}) {
        const QString key = QLatin1String(geometry);
        view->addProperty(key, QStringLiteral("Extended"),
                          [key](std::uint32_t h) { return Variant(viewNode(h)->number(key)); },
                          [key](std::uint32_t h, const Variant& v) {
                              viewNode(h)->set(key, QString::number(v.toDouble(), 'g', 15));
                          });
    }
    for (const char* cls : {"TfrxPictureView", "TfrxLineView", "TfrxShapeView", "TfrxRichView", "TfrxCheckBoxView",
                            "TfrxBarCodeView", "TfrxChartView", "TfrxGradientView", "TfrxSubreport"})
        e.addClass(QLatin1String(cls), QStringLiteral("TfrxView"));
    auto memo = e.addClass(QStringLiteral("TfrxMemoView"), QStringLiteral("TfrxView"));
    e.addClass(QStringLiteral("TfrxSysMemoView"), QStringLiteral("TfrxMemoView"));
    // Null when TfrxMemoView was registered before, so its Text property is not added again.
    if (!memo) return;
    memo->addProperty(QStringLiteral("Text"), QStringLiteral("string"),
                      [](std::uint32_t h) {
                          const Node* n = viewNode(h);
                          return Variant(n->attr(textKey(*n)));
                      },
                      [](std::uint32_t h, const Variant& v) {
                          Node* n = viewNode(h);
                          n->set(textKey(*n), v.toString());
                      });
}

// Reuses the report's direct child list, or creates one owned by the report.
std::uint32_t dataSetsHandle(TfrxReport* r)
{
    auto* list = r->findChild<TfrxReportDataSets*>(QString(), Qt::FindDirectChildrenOnly);
    return HandleTable::instance().add(list ? list : new TfrxReportDataSets(r));
}

} // namespace

TfrxReportDataSets::TfrxReportDataSets(TfrxReport* report) : QObject(report) {}

// The parent is always the report given to the constructor.
TfrxReport* TfrxReportDataSets::report() const { return static_cast<TfrxReport*>(parent()); }

// Base classes are added before the classes naming them as parents. View properties are registered
// only when TfrxView is new here, so a repeated call does not add them twice. The option classes
// exist before TfrxReport's properties name them.
void registerReportClasses(pascal::Engine& e)
{
    // the report object reports its C++ name in class checks
    ClassRegistry::add(QStringLiteral("kestro::report::TfrxReport"), QStringLiteral("TfrxReport"));
    e.addClass(QStringLiteral("TfrxComponent"), QStringLiteral("TComponent"));
    e.addClass(QStringLiteral("TfrxReportComponent"), QStringLiteral("TfrxComponent"));
    if (e.addClass(QStringLiteral("TfrxView"), QStringLiteral("TfrxReportComponent")))
        registerViewClasses(e);
    e.addClass(QStringLiteral("TfrxDataSet"), QStringLiteral("TfrxComponent"));
    options(e, QStringLiteral("TfrxPrintOptions"), QStringLiteral("PrintOptions"), printOptions);
    options(e, QStringLiteral("TfrxPreviewOptions"), QStringLiteral("PreviewOptions"), previewOptions);
    options(e, QStringLiteral("TfrxReportOptions"), QStringLiteral("ReportOptions"), reportOptions);

    auto c = e.addClass(QStringLiteral("TfrxReport"), QStringLiteral("TfrxComponent"));
    if (!c) return; // known already
    // The new report's parent is the owner looked up from the first argument's handle, or from
    // handle 0 when there is none.
    c->addConstructor(QStringLiteral("constructor Create(AOwner: TComponent)"), [](std::uint32_t, VariantArray& a) {
        QObject* owner = HandleTable::instance().object(a.isEmpty() ? 0 : a[0].toHandle());
        return Variant::object(HandleTable::instance().add(new TfrxReport(owner)));
    });
    auto m = [&](const char* sig, pascal::MethodFn fn) { c->addMethod(QString::fromLatin1(sig), std::move(fn)); };
    m("function LoadFromFile(const FileName: string): Boolean", [](std::uint32_t h, VariantArray& a) {
        return Variant(reportOf(h)->LoadFromFile(a.value(0).toString()));
    });
    // A failed save raises "Cannot write <name>" instead of returning a value.
    m("procedure SaveToFile(const FileName: string)", [](std::uint32_t h, VariantArray& a) {
        TfrxReport* r = reportOf(h);
        if (!r->SaveToFile(a.value(0).toString())) fail(QStringLiteral("Cannot write %1").arg(a.value(0).toString()));
        return Variant();
    });
    // With no argument the last prepared pages are cleared. A failure with error text raises,
    // while a cancel without text answers False.
    m("function PrepareReport(ClearLastReport: Boolean = True): Boolean", [](std::uint32_t h, VariantArray& a) {
        TfrxReport* r = reportOf(h);
        const bool ok = r->PrepareReport(a.isEmpty() || a[0].toBool());
        if (!ok && !r->errorText().isEmpty()) fail(r->errorText());
        return Variant(ok);
    });
    m("procedure ShowReport", [](std::uint32_t h, VariantArray&) {
        TfrxReport* r = reportOf(h);
        if (!r->ShowReport() && !r->errorText().isEmpty()) fail(r->errorText());
        return Variant();
    });
    m("procedure ShowPreparedReport", [](std::uint32_t h, VariantArray&) {
        reportOf(h)->ShowPreparedReport();
        return Variant();
    });
    // The printer, copies and dialog choice come from the PrintOptions attributes, defaulting to
    // "Default", 1 and True. Copies that are not a number give 0.
    m("function Print: Boolean", [](std::uint32_t h, VariantArray&) {
        TfrxReport* r = reportOf(h);
        const Node& root = r->model();
        const QString print = QStringLiteral("PrintOptions");
        return Variant(r->Print(optionText(root, print, optionOf(printOptions, "Printer")),
                                optionText(root, print, optionOf(printOptions, "Copies")).toInt(),
                                optionText(root, print, optionOf(printOptions, "ShowDialog"))
                                        .compare(QLatin1String("True"), Qt::CaseInsensitive) == 0));
    });
    m("procedure Clear", [](std::uint32_t h, VariantArray&) {
        reportOf(h)->Clear();
        return Variant();
    });
    // a failed export answers False; the reason stays with the report
    m("function Export(Filter: TfrxCustomExportFilter): Boolean", [](std::uint32_t h, VariantArray& a) {
        auto* filter = qobject_cast<TfrxCustomExportFilter*>(HandleTable::instance().object(a.isEmpty() ? 0 : a[0].toHandle()));
        // A missing or wrong filter argument raises instead of answering False.
        if (!filter) fail(HandleTable::instance().lookupError(a.isEmpty() ? 0 : a[0].toHandle(), QStringLiteral("TfrxCustomExportFilter")));
        return Variant(reportOf(h)->Export(filter));
    });
    c->addProperty(QStringLiteral("DataSets"), QStringLiteral("TfrxReportDataSets"),
                   [](std::uint32_t h) { return Variant::object(dataSetsHandle(reportOf(h))); });
    c->addProperty(QStringLiteral("FileName"), QStringLiteral("string"),
                   [](std::uint32_t h) { return Variant(reportOf(h)->FileName()); },
                   [](std::uint32_t h, const Variant& v) { reportOf(h)->setFileName(v.toString()); });
    // A write stores the value's text as the variable's expression. A read returns that expression
    // unevaluated, or empty for an unknown name.
    c->addIndexProperty(QStringLiteral("Variables"), QStringLiteral("string"), QStringLiteral("Variant"),
                        [](std::uint32_t h, VariantArray& a, bool write) -> Variant {
                            TfrxReport* r = reportOf(h);
                            const QString name = a.value(0).toString();
                            if (write) {
                                r->setVariable(name, a.value(1).toString());
                                return Variant();
                            }
                            return Variant(r->variable(name));
                        });
    // Each property answers a handle to the report's option group for that prefix, creating the
    // group on first read.
    const std::pair<const char*, const char*> groups[] = {{"PrintOptions", "TfrxPrintOptions"},
                                                          {"PreviewOptions", "TfrxPreviewOptions"},
                                                          {"ReportOptions", "TfrxReportOptions"}};
    for (const auto& [prop, cls] : groups) {
        const QString prefix = QString::fromLatin1(prop);
        c->addProperty(prefix, QString::fromLatin1(cls),
                       [prefix](std::uint32_t h) { return Variant::object(groupHandle(reportOf(h), prefix)); });
    }
}

// Registers registerReportClasses with the script library under the module name "report".
void addReportLibraryModule()
{
    pascal::addLibraryModule(QStringLiteral("report"), registerReportClasses);
}

} // namespace kestro::report
