/*
 * Implements the designer's helpers over the report tree: telling pages, bands and objects apart,
 * listing the inspector's properties for each class, building new reports, pages, bands, objects
 * and field-bound memos, turning page millimetres into 96-dpi pixels, and the snapshot undo
 * history. The builders take the tree root so that uniqueName can walk every node and give each
 * new node a name no other node in the report uses. Geometry is written through setRect and
 * formatNumber, so every number the designer writes has the same form. History stores opaque byte
 * snapshots: callers record the state before a change, and pass the current state to undo or redo,
 * which moves it onto the opposite stack.
 */
#include "platform/report_designer/DesignModel.h"

#include "platform/report/Report.h"

#include <QHash>
#include <QSet>
#include <cmath>

namespace kestro::report::design {

QString formatNumber(double v)
{
    // Anything within half a millionth of zero prints as "0"; without this, a small negative
    // residue such as -1e-9 would be trimmed below to "-0".
    if (std::abs(v) < 5e-7) return QStringLiteral("0");
    // Six fixed decimals, then trailing zeros and a bare point are dropped: 22.677180 becomes
    // "22.67718" and 210.000000 becomes "210". QString::number ignores the locale, so the
    // separator is always ".".
    QString s = QString::number(v, 'f', 6);
    while (s.endsWith(u'0')) s.chop(1);
    if (s.endsWith(u'.')) s.chop(1);
    return s;
}

// ---------------------------------------------------------------- kinds

const QVector<BandKind>& bandKinds()
{
    // Built once, on first use. The third field marks bands that run over the rows of a data set;
    // band() reads it to decide whether to offer DataSetName and RowCount.
    static const QVector<BandKind> kinds{
        {"TfrxReportTitle", "Report title", false},   {"TfrxReportSummary", "Report summary", false},
        {"TfrxPageHeader", "Page header", false},     {"TfrxPageFooter", "Page footer", false},
        {"TfrxColumnHeader", "Column header", false}, {"TfrxColumnFooter", "Column footer", false},
        {"TfrxHeader", "Header", false},              {"TfrxFooter", "Footer", false},
        {"TfrxMasterData", "Master data", true},      {"TfrxDetailData", "Detail data", true},
        {"TfrxSubdetailData", "Subdetail data", true}, {"TfrxGroupHeader", "Group header", false},
        {"TfrxGroupFooter", "Group footer", false},   {"TfrxChild", "Child", false},
        {"TfrxOverlay", "Overlay", false},
    };
    return kinds;
}

namespace {
// A linear search on the exact class name. Null for any class not in the table is how isBand and
// bandCaption tell bands apart from other nodes.
const BandKind* bandKind(const QString& cls)
{
    for (const BandKind& k : bandKinds())
        if (cls == QLatin1String(k.className)) return &k;
    return nullptr;
}
} // namespace

bool isBand(const Node& n) { return bandKind(n.className) != nullptr; }
bool isPage(const Node& n) { return n.className == u"TfrxReportPage"; }

// Matching is on the exact class name only.
bool isReadOnlyObject(const Node& n)
{
    static const QSet<QString> kept{QStringLiteral("TfrxChartView"), QStringLiteral("TfrxCrossView"),
                                    QStringLiteral("TfrxDBCrossView")};
    return kept.contains(n.className);
}

QString bandCaption(const QString& className)
{
    const BandKind* k = bandKind(className);
    // A class not in the table is captioned with its own class name.
    return k ? QString::fromLatin1(k->caption) : className;
}

// ---------------------------------------------------------------- properties

namespace {

// The order is significant: item i is bit i of the stored mask that setText decodes, so fsBold is
// value 1 and fsStrikeOut is value 8.
const QStringList fontStyles{QStringLiteral("fsBold"), QStringLiteral("fsItalic"), QStringLiteral("fsUnderline"),
                             QStringLiteral("fsStrikeOut")};
const QStringList frameSides{QStringLiteral("ftLeft"), QStringLiteral("ftRight"), QStringLiteral("ftTop"),
                             QStringLiteral("ftBottom")};

// Items are split on commas alone and are not trimmed, so the lists passed in must contain no
// spaces.
QStringList items(const char* list) { return QString::fromLatin1(list).split(u','); }

QVector<PropDef> geometry()
{
    // The trailing true on Visible is PropDef::on, so a file that leaves Visible out reads as
    // visible.
    return {{QStringLiteral("Name"), PropKind::Text, {}},     {QStringLiteral("Left"), PropKind::Number, {}},
            {QStringLiteral("Top"), PropKind::Number, {}},    {QStringLiteral("Width"), PropKind::Number, {}},
            {QStringLiteral("Height"), PropKind::Number, {}}, {QStringLiteral("Visible"), PropKind::Bool, {}, true}};
}

QVector<PropDef> font()
{
    return {{QStringLiteral("Font.Name"), PropKind::Text, {}},
            {QStringLiteral("Font.Height"), PropKind::Integer, {}},
            {QStringLiteral("Font.Style"), PropKind::Set, fontStyles},
            {QStringLiteral("Font.Color"), PropKind::Color, {}},
            {QStringLiteral("ParentFont"), PropKind::Bool, {}}};
}

QVector<PropDef> frame()
{
    return {{QStringLiteral("Frame.Typ"), PropKind::Set, frameSides},
            {QStringLiteral("Frame.Width"), PropKind::Number, {}},
            {QStringLiteral("Frame.Color"), PropKind::Color, {}},
            {QStringLiteral("Fill.BackColor"), PropKind::Color, {}}};
}

QVector<PropDef> data()
{
    return {{QStringLiteral("DataSetName"), PropKind::DataSet, {}}, {QStringLiteral("DataField"), PropKind::Text, {}}};
}

QVector<PropDef> memo()
{
    QVector<PropDef> p{{QStringLiteral("Text"), PropKind::Memo, {}},
                       {QStringLiteral("HAlign"), PropKind::Enum, items("haLeft,haRight,haCenter,haBlock")},
                       {QStringLiteral("VAlign"), PropKind::Enum, items("vaTop,vaBottom,vaCenter")},
                       {QStringLiteral("WordWrap"), PropKind::Bool, {}, true},
                       {QStringLiteral("AutoWidth"), PropKind::Bool, {}},
                       {QStringLiteral("StretchMode"), PropKind::Enum, items("smDontStretch,smActualHeight,smMaxHeight")},
                       {QStringLiteral("DisplayFormat.Kind"), PropKind::Enum, items("fkText,fkNumeric,fkDateTime,fkBoolean")},
                       {QStringLiteral("DisplayFormat.FormatStr"), PropKind::Text, {}},
                       {QStringLiteral("DisplayFormat.DecimalSeparator"), PropKind::Text, {}},
                       {QStringLiteral("HideZeros"), PropKind::Bool, {}},
                       {QStringLiteral("SuppressRepeated"), PropKind::Bool, {}}};
    // The memo's own entries come first, then the data binding, font and frame groups, in the
    // order the inspector lists them.
    return p + data() + font() + frame();
}

QVector<PropDef> band(const Node& n)
{
    QVector<PropDef> p{{QStringLiteral("Name"), PropKind::Text, {}},
                       {QStringLiteral("Height"), PropKind::Number, {}},
                       {QStringLiteral("Top"), PropKind::Number, {}},
                       {QStringLiteral("Visible"), PropKind::Bool, {}, true}};
    const BandKind* k = bandKind(n.className);
    // Only bands flagged as data bands get DataSetName and RowCount. A class missing from the
    // table gets neither.
    if (k && k->data) {
        p.append({QStringLiteral("DataSetName"), PropKind::DataSet, {}});
        p.append({QStringLiteral("RowCount"), PropKind::Integer, {}});
    }
    // Condition is offered on group headers only.
    if (n.className == u"TfrxGroupHeader") p.append({QStringLiteral("Condition"), PropKind::Text, {}});
    p += QVector<PropDef>{{QStringLiteral("StartNewPage"), PropKind::Bool, {}},
                          {QStringLiteral("Stretched"), PropKind::Bool, {}},
                          {QStringLiteral("PrintOnFirstPage"), PropKind::Bool, {}, true},
                          {QStringLiteral("Child"), PropKind::Text, {}},
                          {QStringLiteral("OnBeforePrint"), PropKind::Event, {}},
                          {QStringLiteral("OnAfterPrint"), PropKind::Event, {}}};
    return p + font() + frame();
}

QVector<PropDef> page()
{
    return {{QStringLiteral("Name"), PropKind::Text, {}},
            {QStringLiteral("PaperSize"), PropKind::Integer, {}},
            {QStringLiteral("PaperWidth"), PropKind::Number, {}},
            {QStringLiteral("PaperHeight"), PropKind::Number, {}},
            {QStringLiteral("Orientation"), PropKind::Enum, items("poPortrait,poLandscape")},
            {QStringLiteral("LeftMargin"), PropKind::Number, {}},
            {QStringLiteral("RightMargin"), PropKind::Number, {}},
            {QStringLiteral("TopMargin"), PropKind::Number, {}},
            {QStringLiteral("BottomMargin"), PropKind::Number, {}},
            {QStringLiteral("Columns"), PropKind::Integer, {}},
            {QStringLiteral("ColumnWidth"), PropKind::Number, {}},
            {QStringLiteral("Font.Name"), PropKind::Text, {}},
            {QStringLiteral("Font.Height"), PropKind::Integer, {}},
            {QStringLiteral("Font.Style"), PropKind::Set, fontStyles},
            {QStringLiteral("Font.Color"), PropKind::Color, {}},
            {QStringLiteral("Frame.Typ"), PropKind::Set, frameSides},
            {QStringLiteral("OnBeforePrint"), PropKind::Event, {}}};
}

QVector<PropDef> object(const Node& n)
{
    const QString& c = n.className;
    // Every object starts with the geometry group. Class-specific groups follow it, and most
    // classes end with the frame group.
    QVector<PropDef> p = geometry();
    // Plain, system and rich memos share one property list.
    if (c == u"TfrxMemoView" || c == u"TfrxSysMemoView" || c == u"TfrxRichView") return p + memo();
    if (c == u"TfrxPictureView")
        return p + data() + QVector<PropDef>{{QStringLiteral("KeepAspectRatio"), PropKind::Bool, {}, true},
                                             {QStringLiteral("Stretched"), PropKind::Bool, {}, true}} + frame();
    if (c == u"TfrxLineView")
        return p + QVector<PropDef>{{QStringLiteral("Diagonal"), PropKind::Bool, {}},
                                    {QStringLiteral("Frame.Width"), PropKind::Number, {}},
                                    {QStringLiteral("Frame.Color"), PropKind::Color, {}}};
    if (c == u"TfrxShapeView")
        return p + QVector<PropDef>{{QStringLiteral("Shape"), PropKind::Enum,
                                     items("skRectangle,skRoundRectangle,skEllipse,skTriangle,skDiamond,skDiagonal1,skDiagonal2")}}
             + frame();
    if (c == u"TfrxCheckBoxView")
        return p + data() + QVector<PropDef>{{QStringLiteral("Checked"), PropKind::Bool, {}}} + frame();
    if (c == u"TfrxBarCodeView")
        return p + QVector<PropDef>{{QStringLiteral("BarType"), PropKind::Text, {}},
                                    {QStringLiteral("Expression"), PropKind::Text, {}},
                                    {QStringLiteral("Text"), PropKind::Text, {}}}
             + data() + frame();
    if (c == u"TfrxQRcode")
        return p + QVector<PropDef>{{QStringLiteral("Text"), PropKind::Text, {}},
                                    {QStringLiteral("CodeParams.Margin"), PropKind::Integer, {}},
                                    {QStringLiteral("CodeParams.PixelSize"), PropKind::Number, {}},
                                    {QStringLiteral("CodeParams.Encoding"), PropKind::Enum,
                                     items("qrAuto,qrNumeric,qrAlphanumeric,qrISO88591,qrUTF8NoBOM,qrUTF8BOM")}}
             + data() + frame();
    // Any other class, the read-only ones included, gets geometry and frame only.
    return p + frame();
}

} // namespace

QVector<PropDef> propertiesOf(const Node& n)
{
    QVector<PropDef> p;
    // The report root has its own short list; its remaining attributes are appended below like any
    // other node's.
    if (n.className == u"TfrxReport")
        p = {{QStringLiteral("ReportOptions.Name"), PropKind::Text, {}},
             {QStringLiteral("ReportOptions.Description.Text"), PropKind::Memo, {}},
             {QStringLiteral("OnStartReport"), PropKind::Event, {}}};
    else if (isPage(n)) p = page();
    else if (isBand(n)) p = band(n);
    else p = object(n);
    // Everything else the file holds, by name: nothing is hidden.
    QSet<QString> shown;
    // Names are compared in lower case, so an attribute spelled "left" in the file still counts as
    // the listed "Left" and is not listed twice.
    for (const PropDef& d : p) shown.insert(d.name.toLower());
    // ScriptText.Text is never listed as a leftover attribute, whatever node holds it.
    shown.insert(QStringLiteral("scripttext.text")); // the code page edits it
    // Memo.Text is held back from the leftovers only when the node also has a Text attribute.
    if (n.has(QStringLiteral("Text"))) shown.insert(QStringLiteral("memo.text"));
    // Each remaining attribute is appended as Text, in the node's own attribute order, so every
    // property the file holds can be seen and edited.
    for (const auto& a : n.attrs)
        if (!shown.contains(a.first.toLower())) p.append({a.first, PropKind::Text, {}});
    return p;
}

QString setText(const PropDef& def, int mask)
{
    QStringList on;
    // Bit i of the mask selects values[i], and bits above the item count are ignored. With the
    // font styles, mask 5 (bits 0 and 2) gives "[fsBold,fsUnderline]", and mask 0 gives "[]".
    for (int i = 0; i < def.values.size(); ++i)
        if (mask & (1 << i)) on << def.values[i];
    return u'[' + on.join(u',') + u']';
}

// ---------------------------------------------------------------- building

void newReport(TfrxReport& report)
{
    // The model is cleared first and its children dropped, so addPage starts from an empty tree
    // and the first page gets the first free number after "Page".
    report.Clear();
    Node& root = report.model();
    root.set(QStringLiteral("Version"), QStringLiteral("6.0"));
    root.set(QStringLiteral("ScriptLanguage"), QStringLiteral("PascalScript"));
    root.set(QStringLiteral("PrintOptions.Printer"), QStringLiteral("Default"));
    root.set(QStringLiteral("ScriptText.Text"), QStringLiteral("begin\r\n\r\nend."));
    root.children.clear();
    addPage(root);
}

QString namePrefix(const QString& className)
{
    QString p = className;
    // "Tfrx" is stripped, or failing that a single leading "T". A trailing "View" is then dropped
    // only when something would remain, so "TfrxView" stays "View" and a bare "Tfrx" falls back to
    // "Object".
    if (p.startsWith(QLatin1String("Tfrx"))) p = p.mid(4);
    else if (p.startsWith(u'T')) p = p.mid(1);
    if (p.endsWith(QLatin1String("View")) && p.size() > 4) p.chop(4);
    return p.isEmpty() ? QStringLiteral("Object") : p;
}

QString uniqueName(Node& root, const QString& prefix)
{
    // Every non-empty name in the tree is collected in lower case, so an existing "memo1" also
    // blocks "Memo1". Each call walks the whole tree.
    QSet<QString> used;
    root.walk([&](Node* n) {
        const QString name = n->name();
        if (!name.isEmpty()) used.insert(name.toLower());
    });
    // The loop tries prefix1, prefix2 and so on. It always ends, because the set of used names is
    // finite.
    for (int i = 1;; ++i) {
        const QString name = prefix + QString::number(i);
        if (!used.contains(name.toLower())) return name;
    }
}

Node* addPage(Node& root)
{
    // Pages go after the last page, before nothing else the file holds.
    auto page = std::make_unique<Node>();
    page->className = QStringLiteral("TfrxReportPage");
    page->parent = &root;
    page->set(QStringLiteral("Name"), uniqueName(root, QStringLiteral("Page")));
    // A4 portrait in millimetres with 10 mm margins. PaperSize 9 matches the 210 by 297 entry in
    // applyPaper's table.
    for (auto [k, v] : {std::pair{"PaperWidth", "210"}, {"PaperHeight", "297"}, {"PaperSize", "9"},
                        {"LeftMargin", "10"}, {"RightMargin", "10"}, {"TopMargin", "10"}, {"BottomMargin", "10"},
                        {"Font.Charset", "1"}, {"Font.Color", "0"}, {"Font.Height", "-13"}, {"Font.Name", "Arial"},
                        {"Font.Style", "0"}})
        page->set(QString::fromLatin1(k), QString::fromLatin1(v));
    // The raw pointer is taken before ownership moves into the children vector; the node itself
    // stays where it is, so the pointer remains valid.
    Node* made = page.get();
    size_t at = root.children.size();
    while (at > 0 && !isPage(*root.children[at - 1]) && root.children[at - 1]->className != u"TfrxDialogPage") --at;
    // When there is no report or dialog page at all, the page is appended at the end.
    if (at == 0) at = root.children.size();
    root.children.insert(root.children.begin() + qsizetype(at), std::move(page));
    return made;
}

Node* addBand(Node& page, const QString& className)
{
    double top = 0;
    // The new band goes 20 px below the lowest band bottom, or at 0 when there are no bands. Bands
    // at Top 0, Height 22.67718 and at Top 42.67718, Height 30 give a top of 92.67718.
    for (auto& c : page.children)
        if (isBand(*c)) top = std::max(top, c->number(QStringLiteral("Top")) + c->number(QStringLiteral("Height")) + 20);
    // The name is checked against the whole report, not just this page, so the walk climbs to the
    // root first.
    Node* root = &page;
    while (root->parent) root = root->parent;
    Node* b = page.add(className);
    b->set(QStringLiteral("Name"), uniqueName(*root, namePrefix(className)));
    b->set(QStringLiteral("Left"), QStringLiteral("0"));
    b->set(QStringLiteral("Top"), formatNumber(top));
    // The band spans the page's printable width, that is the paper less the left and right
    // margins.
    b->set(QStringLiteral("Width"), formatNumber(printableRect(page).width()));
    b->set(QStringLiteral("Height"), QStringLiteral("22.67718"));
    return b;
}

Node* addObject(Node& band, const QString& className, const QPointF& at, Node& root)
{
    Node* o = band.add(className);
    o->set(QStringLiteral("Name"), uniqueName(root, namePrefix(className)));
    // Per-class default sizes in pixels. Classes not listed below keep the first pair.
    double w = 94.48819, h = 18.89765;
    if (className == u"TfrxLineView") h = 0;
    else if (className == u"TfrxQRcode") w = h = 75.5906;
    else if (className == u"TfrxPictureView" || className == u"TfrxShapeView") h = 75.5906;
    else if (className == u"TfrxCheckBoxView") w = h = 18.89765;
    else if (className == u"TfrxBarCodeView") { w = 151.1812; h = 56.69295; }
    // A new node has no geometry yet, so setRect writes all four values.
    setRect(*o, QRectF(at, QSizeF(w, h)));
    if (className == u"TfrxMemoView" || className == u"TfrxSysMemoView") o->set(QStringLiteral("Text"), QString());
    else if (className == u"TfrxLineView") o->set(QStringLiteral("Frame.Typ"), QStringLiteral("1"));
    else if (className == u"TfrxBarCodeView") o->set(QStringLiteral("BarType"), QStringLiteral("bcCode128"));
    else if (className == u"TfrxQRcode") {
        // what the object starts with; written out so the file says it
        o->set(QStringLiteral("Text"), QStringLiteral("Zenthra"));
        o->set(QStringLiteral("CodeParams.Margin"), QStringLiteral("2"));
        o->set(QStringLiteral("CodeParams.PixelSize"), QStringLiteral("2"));
        o->set(QStringLiteral("CodeParams.Encoding"), QStringLiteral("qrAuto"));
    }
    return o;
}

QString fieldExpression(const QString& dataSet, const QString& field)
{
    // ("Customers", "Name") gives [Customers."Name"]. Neither argument is escaped.
    return QStringLiteral("[%1.\"%2\"]").arg(dataSet, field);
}

Node* addFieldMemo(Node& band, const QString& dataSet, const QString& field, const QPointF& at, Node& root)
{
    // The memo gets the default memo size at the drop point; it is then bound through DataSet,
    // DataSetName and DataField, and its Text is set to the field expression.
    Node* o = addObject(band, QStringLiteral("TfrxMemoView"), at, root);
    o->set(QStringLiteral("DataSet"), dataSet);
    o->set(QStringLiteral("DataSetName"), dataSet);
    o->set(QStringLiteral("DataField"), field);
    o->set(QStringLiteral("Text"), fieldExpression(dataSet, field));
    return o;
}

// Class, attributes and text are copied recursively, and each node that has a Name gets a fresh
// one from its class prefix. Children are re-parented to the copy, but the parent of the returned
// top node is not set here; the caller sets it when inserting.
std::unique_ptr<Node> cloneNode(const Node& n, Node& root)
{
    auto c = std::make_unique<Node>();
    c->className = n.className;
    c->attrs = n.attrs;
    c->text = n.text;
    if (n.has(QStringLiteral("Name"))) c->set(QStringLiteral("Name"), uniqueName(root, namePrefix(n.className)));
    for (const auto& child : n.children) {
        auto cc = cloneNode(*child, root);
        cc->parent = c.get();
        c->children.push_back(std::move(cc));
    }
    return c;
}

QRectF rectOf(const Node& n)
{
    // The file's Left, Top, Width and Height, read as one rectangle in pixels.
    return QRectF(n.number(QStringLiteral("Left")), n.number(QStringLiteral("Top")), n.number(QStringLiteral("Width")),
                  n.number(QStringLiteral("Height")));
}

void setRect(Node& n, const QRectF& r)
{
    // only what moved is written: an object keeps its own spelling of the rest
    const auto put = [&](const char* key, double v) {
        const QString k = QString::fromLatin1(key);
        // A value is rewritten only when the key is missing or differs by more than 1e-6, so an
        // untouched "22.67718" keeps its spelling and the file changes only where something moved.
        if (!n.has(k) || std::abs(n.number(k) - v) > 1e-6) n.set(k, formatNumber(v));
    };
    put("Left", r.left());
    put("Top", r.top());
    put("Width", r.width());
    put("Height", r.height());
}

QSizeF paperSize(const Node& page)
{
    // Missing or non-positive dimensions fall back to A4. At 96/25.4, about 3.78 px per
    // millimetre, A4 is about 793.7 by 1122.5 px.
    double w = page.number(QStringLiteral("PaperWidth"), 210), h = page.number(QStringLiteral("PaperHeight"), 297);
    if (w <= 0) w = 210;
    if (h <= 0) h = 297;
    return QSizeF(w * kPixelsPerMm, h * kPixelsPerMm);
}

QRectF printableRect(const Node& page)
{
    const QSizeF paper = paperSize(page);
    const double l = page.number(QStringLiteral("LeftMargin")) * kPixelsPerMm;
    const double t = page.number(QStringLiteral("TopMargin")) * kPixelsPerMm;
    const double r = page.number(QStringLiteral("RightMargin")) * kPixelsPerMm;
    const double b = page.number(QStringLiteral("BottomMargin")) * kPixelsPerMm;
    // Width and height are clamped to at least 1 px, so margins wider than the paper never give an
    // empty or inverted rectangle. A4 with 10 mm margins gives about 37.8, 37.8, 718.1, 1046.9.
    return QRectF(l, t, std::max(1.0, paper.width() - l - r), std::max(1.0, paper.height() - t - b));
}

void applyPaper(Node& page, const QString& changed)
{
    double w = page.number(QStringLiteral("PaperWidth"), 210), h = page.number(QStringLiteral("PaperHeight"), 297);
    if (changed == u"PaperSize") {
        // Known paper codes map to portrait sizes in millimetres.
        static const QHash<int, QSizeF> sizes{{9, {210, 297}}, {8, {297, 420}}, {11, {148, 210}},
                                              {1, {215.9, 279.4}}, {5, {215.9, 355.6}}};
        const auto it = sizes.constFind(page.integer(QStringLiteral("PaperSize")));
        // An unknown PaperSize code leaves the page's width and height as they are.
        if (it == sizes.cend()) return;
        w = it->width();
        h = it->height();
    } else if (changed != u"Orientation") {
        return;
    }
    const bool landscape = page.attr(QStringLiteral("Orientation")) == u"poLandscape";
    // The sides are swapped so that width exceeds height exactly when the page is landscape.
    // PaperSize 9 in landscape gives 210 by 297 from the table, then 297 by 210. A square sheet is
    // never changed by the swap.
    if (landscape != (w > h)) std::swap(w, h);
    page.set(QStringLiteral("PaperWidth"), formatNumber(w));
    page.set(QStringLiteral("PaperHeight"), formatNumber(h));
}

// ---------------------------------------------------------------- history

void History::clear()
{
    undo_.clear();
    redo_.clear();
}

void History::record(const QByteArray& state)
{
    // Once more than depth_ snapshots are held, the oldest is dropped. Any new change empties the
    // redo stack, as it branches away from the undone states.
    undo_.append(state);
    if (undo_.size() > depth_) undo_.removeFirst();
    redo_.clear();
}

QByteArray History::undo(const QByteArray& current)
{
    // An empty stack gives an empty QByteArray and leaves current where it was, so callers must
    // treat an empty result as nothing to restore.
    if (undo_.isEmpty()) return {};
    redo_.append(current);
    // The newest snapshot is popped, while the state being left becomes the newest redo entry.
    return undo_.takeLast();
}

QByteArray History::redo(const QByteArray& current)
{
    // The mirror of undo: current goes onto the undo stack, and the newest redo snapshot is
    // returned.
    if (redo_.isEmpty()) return {};
    undo_.append(current);
    return redo_.takeLast();
}

} // namespace kestro::report::design
