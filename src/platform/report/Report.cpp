/*
 * Implements the report runtime behind Report.h: data sets that keep the rows they read from a
 * forward-only result so they can be walked again, the process-wide list of object classes, the
 * base view, and TfrxReport's operations on its model tree. makeView turns a model node into a
 * registered view by setting its Qt properties from the node's attributes. Views read field values
 * by looking up the report's data set by UserName, and that data set fetches rows lazily up to the
 * current position. Variables, script text and option values all live as nodes or attributes of
 * the report's root node, so loading a file or calling Clear replaces them too.
 */
#include "platform/report/Report.h"
#include "platform/report/QRCode.h"

#include "platform/handles/ClassRegistry.h"
#include "platform/pascal/Engine.h"
#include "platform/sql/ResultSet.h"

#include <QMetaProperty>
#include <QSaveFile>
#include <QPainter>
#include <QRegularExpression>

#include <cmath>

namespace kestro::report {

// ---------------------------------------------------------------- data sets

TfrxDBDataset::TfrxDBDataset(QObject* parent) : QObject(parent) {}
TfrxDBDataset::~TfrxDBDataset() = default;

// The feeder runs before the handle is stored, so while it runs DataSet() still returns the
// previous handle; with no feeder installed only the handle changes.
void TfrxDBDataset::setDataSet(qint64 handle)
{
    if (dataSetFeeder) dataSetFeeder(*this, handle);
    dataSet_ = handle;
}

void TfrxDBDataset::setResultSet(sql::ResultSet&& rows)
{
    setResultSet(std::make_shared<sql::ResultSet>(std::move(rows)));
}

// sourceOnRow_ records that a shared result already stands on a row, so the first fetch takes that
// row instead of calling next() and skipping it. Column names are copied once here, and fetch
// reads exactly that many values per row.
void TfrxDBDataset::setResultSet(std::shared_ptr<sql::ResultSet> rows)
{
    source_ = std::move(rows);
    columns_.clear();
    rows_.clear();
    pos_ = 0;
    sourceOnRow_ = source_ && source_->onRow();
    if (source_)
        for (int i = 0; i < source_->columnCount(); ++i) columns_ << source_->columnName(i);
}

// Dropping the source means fetch never reads past the given rows.
void TfrxDBDataset::setRows(const QStringList& columns, const QVector<VariantArray>& rows)
{
    source_.reset();
    columns_ = columns;
    rows_ = rows;
    pos_ = 0;
}

// The first matching column wins when names repeat.
int TfrxDBDataset::columnIndex(const QString& name) const
{
    for (int i = 0; i < columns_.size(); ++i)
        if (sameName(columns_[i], name)) return i;
    return -1;
}

// Reads rows until index upTo exists or the source runs out, and returns whether row upTo exists.
// For example, with 2 rows kept and upTo 4, up to three more rows are read. Only the first read
// may use the row the source stands on; every later read advances with next().
bool TfrxDBDataset::fetch(int upTo)
{
    while (rows_.size() <= upTo && source_) {
        const bool onRow = sourceOnRow_ ? source_->onRow() : source_->next();
        sourceOnRow_ = false;
        if (!onRow) {
            source_.reset(); // all read: let the connection's statement go
            break;
        }
        VariantArray row;
        row.reserve(columns_.size());
        for (int i = 0; i < columns_.size(); ++i) row.push_back(source_->value(i));
        rows_.push_back(std::move(row));
    }
    return rows_.size() > upTo;
}

// Fetches as needed, so eof is true only when no row exists at the current position.
bool TfrxDBDataset::eof() { return !fetch(pos_); }

int TfrxDBDataset::recordCount()
{
    // Asks for a row far past any real count, which reads the whole source and releases it.
    fetch(INT_MAX - 1);
    return int(rows_.size());
}

// Returns Null past the last row or for a column outside the column list.
Variant TfrxDBDataset::value(int column)
{
    if (!fetch(pos_) || column < 0 || column >= columns_.size()) return Variant::null();
    return rows_[pos_][column];
}

// ---------------------------------------------------------------- object classes

namespace {
// Built on first call as a function-local static, so the built-in QR code class is present
// whenever anything reads or registers.
QVector<ObjectClass>& classList()
{
    // the runtime's own object classes are known from the start
    static QVector<ObjectClass> list{qrCodeObjectClass()};
    return list;
}
} // namespace

// A class whose name matches ignoring case replaces the entry in place and is not added to
// ClassRegistry again. A new class is appended and registered with TfrxView as its parent when it
// names none.
void registerObjectClass(const ObjectClass& cls)
{
    for (auto& c : classList())
        if (c.className.compare(cls.className, Qt::CaseInsensitive) == 0) {
            c = cls;
            return;
        }
    classList().append(cls);
    ClassRegistry::add(cls.className, cls.parentName.isEmpty() ? QStringLiteral("TfrxView") : cls.parentName);
}

const QVector<ObjectClass>& objectClasses() { return classList(); }

// Uses the first listed class with that name that has a create function. An attribute that names
// no property goes to setAttribute, and read-only properties are skipped. Int and double
// properties take the value through parseNumber, and bool properties take it through the node's
// flag. readObject runs only after every attribute is set.
std::shared_ptr<TfrxView> makeView(const Node& o)
{
    for (const ObjectClass& c : objectClasses()) {
        if (c.className.compare(o.className, Qt::CaseInsensitive) != 0 || !c.create) continue;
        std::shared_ptr<TfrxView> v(c.create());
        v->setObjectName(o.name());
        for (const auto& a : o.attrs) {
            const QByteArray name = a.first.toLatin1();
            const int idx = v->metaObject()->indexOfProperty(name.constData());
            if (idx < 0) v->setAttribute(a.first, a.second);
            if (idx < 0 || !v->metaObject()->property(idx).isWritable()) continue;
            QVariant val(a.second);
            double d;
            const auto t = v->metaObject()->property(idx).metaType().id();
            if ((t == QMetaType::Double || t == QMetaType::Int) && parseNumber(a.second, d)) val = d;
            if (t == QMetaType::Bool) val = o.flag(a.first);
            val.convert(v->metaObject()->property(idx).metaType());
            v->setProperty(name.constData(), val);
        }
        v->readObject(o);
        return v;
    }
    return nullptr;
}

// Example: Left 10, scaleX 2 and offsetX 5 give x = 25.
QRectF TfrxView::pixelRect(double sx, double sy, double ox, double oy) const
{
    return QRectF(ox + Left * sx, oy + Top * sy, Width * sx, Height * sy);
}

// The frame pen width scales with scaleX only. save and restore leave the caller's pen unchanged.
void TfrxView::Draw(QPainter& p, double sx, double sy, double ox, double oy)
{
    const QRectF r = pixelRect(sx, sy, ox, oy);
    if (fill.isValid()) p.fillRect(r, fill);
    if (frameTyp) {
        p.save();
        p.setPen(QPen(frameColor, frameWidth * sx));
        if (frameTyp & 1) p.drawLine(r.topLeft(), r.bottomLeft());
        if (frameTyp & 2) p.drawLine(r.topRight(), r.bottomRight());
        if (frameTyp & 4) p.drawLine(r.topLeft(), r.topRight());
        if (frameTyp & 8) p.drawLine(r.bottomLeft(), r.bottomRight());
        p.restore();
    }
}

// False until the object is attached to a report, and false when the data set has no such column.
bool TfrxView::IsDataField() const
{
    if (!report_ || DataField.isEmpty()) return false;
    TfrxDBDataset* ds = report_->dataSet(DataSetName);
    return ds && ds->columnIndex(DataField) >= 0;
}

Variant TfrxView::FieldValue() const
{
    if (!IsDataField()) return Variant::null();
    TfrxDBDataset* ds = report_->dataSet(DataSetName);
    return ds->value(ds->columnIndex(DataField));
}

// Each key is looked up in three steps. First, the object's own attribute is used unless
// ParentFont is set. Next comes the nearest ancestor holding the key. Last comes the object's own
// value or the default. A negative height is pixels, and a positive one is scaled by 0.8. For
// example, -13 gives 13 px and 12 gives 9.6, rounded to 10. A height of zero or one that does not
// parse becomes -13, and the size is at least 1. Style bits: 1 bold, 2 italic, 4 underline, 8
// strikeout.
QFont objectFont(const Node& o)
{
    auto pick = [&](const QString& key, const QString& def) {
        if (o.has(key) && !o.flag(QStringLiteral("ParentFont"), false)) return o.attr(key);
        for (const Node* p = o.parent; p; p = p->parent)
            if (p->has(key)) return p->attr(key);
        return o.attr(key, def);
    };
    QFont f(pick(QStringLiteral("Font.Name"), QStringLiteral("Arial")));
    double h;
    if (!parseNumber(pick(QStringLiteral("Font.Height"), QStringLiteral("-13")), h) || h == 0) h = -13;
    f.setPixelSize(std::max(1, int(std::lround(h < 0 ? -h : h * 0.8))));
    const int style = pick(QStringLiteral("Font.Style"), QStringLiteral("0")).toInt();
    f.setBold(style & 1);
    f.setItalic(style & 2);
    f.setUnderline(style & 4);
    f.setStrikeOut(style & 8);
    return f;
}

// ---------------------------------------------------------------- report

TfrxReport::TfrxReport(QObject* parent) : QObject(parent), engine_(std::make_unique<pascal::Engine>())
{
    // Gives a new report a model with one page before anything loads.
    Clear();
}

TfrxReport::~TfrxReport() = default;

// Resetting the root also drops variables, script text and options, all of which live in the
// model. Data sets and user functions are kept.
void TfrxReport::Clear()
{
    root_ = std::make_unique<Node>();
    root_->className = QStringLiteral("TfrxReport");
    Node* page = root_->add(QStringLiteral("TfrxReportPage"));
    page->set(QStringLiteral("Name"), QStringLiteral("Page1"));
    fileName_.clear();
    error_.clear();
    pages_.clear();
}

// On failure the current model, pages and file name stay as they were.
bool TfrxReport::LoadFromText(const QByteArray& data, const QString& displayName)
{
    LoadResult r = loadReportText(data, displayName);
    if (!r.root) {
        error_ = r.error;
        return false;
    }
    root_ = std::move(r.root);
    pages_.clear();
    error_.clear();
    return true;
}

// The file name is taken only after a successful load.
bool TfrxReport::LoadFromFile(const QString& path)
{
    LoadResult r = loadReportFile(path);
    if (!r.root) {
        error_ = r.missing ? QStringLiteral("%1: file not found").arg(path) : r.error;
        return false;
    }
    root_ = std::move(r.root);
    fileName_ = path;
    pages_.clear();
    error_.clear();
    return true;
}

bool TfrxReport::SaveToFile(const QString& path, QString* why) const
{
    QSaveFile f(path); // never half written
    // write returns -1 on error, and commit is what replaces the target file.
    if (f.open(QIODevice::WriteOnly) && f.write(saveReport(*root_)) >= 0 && f.commit()) return true;
    if (why) *why = f.errorString();
    return false;
}

// The script is kept as an attribute of the root node, so it is saved and loaded with the file.
QString TfrxReport::ScriptText() const { return root_->attr(QStringLiteral("ScriptText.Text")); }
void TfrxReport::setScriptText(const QString& text) { root_->set(QStringLiteral("ScriptText.Text"), text); }

// --- variables

namespace {
// With create false this returns null when the report has no variables, so readers never add a
// node.
Node* variablesNode(Node& root, bool create)
{
    Node* v = root.child(QStringLiteral("Variables"));
    if (!v && create) v = root.add(QStringLiteral("Variables"));
    return v;
}
} // namespace

QStringList TfrxReport::variableNames() const
{
    QStringList out;
    if (Node* v = variablesNode(*root_, false))
        for (auto& i : v->children) out << i->attr(QStringLiteral("Name"));
    return out;
}

// Returns the stored expression text, unevaluated; it is empty when no name matches.
QString TfrxReport::variable(const QString& name) const
{
    if (Node* v = variablesNode(*root_, false))
        for (auto& i : v->children)
            if (i->attr(QStringLiteral("Name")).compare(name, Qt::CaseInsensitive) == 0) return i->attr(QStringLiteral("Value"));
    return {};
}

// Updates the first item whose name matches ignoring case; otherwise appends a new item.
void TfrxReport::setVariable(const QString& name, const QString& expression)
{
    Node* v = variablesNode(*root_, true);
    for (auto& i : v->children)
        if (i->attr(QStringLiteral("Name")).compare(name, Qt::CaseInsensitive) == 0) {
            i->set(QStringLiteral("Value"), expression);
            return;
        }
    Node* i = v->add(QStringLiteral("item"));
    i->set(QStringLiteral("Name"), name);
    i->set(QStringLiteral("Value"), expression);
}

void TfrxReport::addCategory(const QString& name)
{
    Node* v = variablesNode(*root_, true);
    // The leading blank marks a category, for example "Totals" becomes " Totals". Repeated calls
    // append duplicates.
    v->add(QStringLiteral("item"))->set(QStringLiteral("Name"), name.startsWith(u' ') ? name : u' ' + name);
}

void TfrxReport::clearVariables()
{
    // The Variables node itself stays, now empty.
    if (Node* v = variablesNode(*root_, false)) v->children.clear();
}

// --- data

void TfrxReport::addDataSet(TfrxDBDataset* ds)
{
    // Null and already listed data sets are ignored.
    if (ds && !dataSets_.contains(ds)) dataSets_.append(ds);
}

void TfrxReport::removeDataSet(TfrxDBDataset* ds) { dataSets_.removeAll(ds); }

// A QPointer entry turns null when its data set is destroyed, and such entries are left out here.
QVector<TfrxDBDataset*> TfrxReport::dataSets() const
{
    QVector<TfrxDBDataset*> alive;
    for (TfrxDBDataset* d : dataSets_)
        if (d) alive.append(d);
    return alive;
}

// Returns the first live data set whose UserName matches ignoring case.
TfrxDBDataset* TfrxReport::dataSet(const QString& userName) const
{
    for (TfrxDBDataset* d : dataSets_)
        if (d && d->UserName().compare(userName, Qt::CaseInsensitive) == 0) return d;
    return nullptr;
}

// --- script

void TfrxReport::AddFunction(const QString& declaration, const QString& category, const QString& description)
{
    // Captures the routine's name, with an optional leading "class". For example, "function Add(A,
    // B: Integer): Integer" gives "Add". A declaration that does not match is ignored without an
    // error.
    static const QRegularExpression re(QStringLiteral("^\\s*(?:class\\s+)?(?:function|procedure)\\s+([A-Za-z_][A-Za-z0-9_]*)"),
                                       QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(declaration);
    if (!m.hasMatch()) return;
    UserFunction f{m.captured(1), declaration, categoryText(category), description};
    // A later declaration with the same name, ignoring case, replaces the earlier one in place.
    for (auto& old : functions_)
        if (old.name.compare(f.name, Qt::CaseInsensitive) == 0) {
            old = f;
            return;
        }
    functions_.append(f);
}

// An empty key gives "Other". Known keys match ignoring case, and any other key is returned
// unchanged as the category's own text.
QString TfrxReport::categoryText(const QString& key)
{
    static const QHash<QString, QString> known{
        {QStringLiteral("ctdate"), QStringLiteral("Date and time")},
        {QStringLiteral("ctstring"), QStringLiteral("String")},
        {QStringLiteral("ctmath"), QStringLiteral("Mathematics")},
        {QStringLiteral("ctconv"), QStringLiteral("Conversion")},
        {QStringLiteral("ctother"), QStringLiteral("Other")},
    };
    if (key.isEmpty()) return known.value(QStringLiteral("ctother"));
    return known.value(key.toLower(), key);
}

pascal::Engine& TfrxReport::scriptEngine() { return *engine_; }

namespace {
// One limit shared by every report in the process. The setter and getter copy it.
TfrxReport::PrintLimit& processPrintLimit()
{
    static TfrxReport::PrintLimit limit;
    return limit;
}
} // namespace

void TfrxReport::setPrintLimit(const PrintLimit& limit) { processPrintLimit() = limit; }
TfrxReport::PrintLimit TfrxReport::printLimit() { return processPrintLimit(); }

} // namespace kestro::report
