// Preparing: the report pages' bands filled from the data sets, laid out on
// paper-sized pages, with expressions and events run by the report's own
// script engine.

#include "platform/report/Report.h"

#include "platform/core/DateTime.h"
#include "platform/core/Format.h"
#include "platform/handles/HandleTable.h"
#include "platform/ui/Ui.h"
#include "platform/pascal/Engine.h"
#include "platform/pascal/stdlib/FormatFunction.h"
#include "platform/pascal/stdlib/Library.h"
#include "platform/report/Barcode_p.h"
#include "platform/report/CrossTab_p.h"
#include "platform/report/DialogPage_p.h"
#include "platform/rtf/RtfReader.h"

#include <QTextDocument>

#include <QFileInfo>
#include <QVarLengthArray>
#include <QFontMetricsF>
#include <QImageReader>
#include <QBuffer>
#include <QLinearGradient>
#include <QPainter>
#include <QRegularExpression>
#include <algorithm>
#include <deque>
#include <map>
#include <unordered_map>

namespace kestro::report {

namespace {

// Paper sizes and margins are in millimetres and the layout is in 96 dpi pixels: 210 mm is about
// 793.7 px.
constexpr double kMmToPx = 96.0 / 25.4;
// A picture may have at most 10000 px on each side and 32 MiB of encoded data; anything larger
// prints as no picture.
constexpr int kMaxPictureSide = 10000;
constexpr qsizetype kMaxPictureBytes = 32 * 1024 * 1024;

// Band kinds known to the layout; every other class is an object inside a band.
enum Band {
    NotBand, ReportTitle, ReportSummary, PageHeader, PageFooter, ColumnHeader, ColumnFooter,
    Header, Footer, MasterData, DetailData, SubdetailData, GroupHeader, GroupFooter, Child, Overlay
};

// Matches the class name exactly, including case.
Band bandOf(const QString& cls)
{
    static const QHash<QString, Band> kinds{
        {QStringLiteral("TfrxReportTitle"), ReportTitle}, {QStringLiteral("TfrxReportSummary"), ReportSummary},
        {QStringLiteral("TfrxPageHeader"), PageHeader}, {QStringLiteral("TfrxPageFooter"), PageFooter},
        {QStringLiteral("TfrxColumnHeader"), ColumnHeader}, {QStringLiteral("TfrxColumnFooter"), ColumnFooter},
        {QStringLiteral("TfrxHeader"), Header}, {QStringLiteral("TfrxFooter"), Footer},
        {QStringLiteral("TfrxMasterData"), MasterData}, {QStringLiteral("TfrxDetailData"), DetailData},
        {QStringLiteral("TfrxSubdetailData"), SubdetailData}, {QStringLiteral("TfrxGroupHeader"), GroupHeader},
        {QStringLiteral("TfrxGroupFooter"), GroupFooter}, {QStringLiteral("TfrxChild"), Child},
        {QStringLiteral("TfrxOverlay"), Overlay},
    };
    return kinds.value(cls, NotBand);
}

bool isDataBand(Band b) { return b == MasterData || b == DetailData || b == SubdetailData; }

// One data band with its own header and footer, the group bands that enclose it (master bands
// only) and the detail sections printed once per row of it.
struct Section {
    Node* data = nullptr;
    Node* header = nullptr;
    Node* footer = nullptr;
    QVector<Node*> groupHeaders; // outer first
    QVector<Node*> groupFooters; // same index as their header
    QVector<Section*> details;
};

// One total found by rewrite; its index in aggs_ is the number written into the KrxAgg call that
// reads it.
struct Aggregate {
    enum Fn { Sum, Count, Avg, Min, Max } fn = Sum;
    QString expression; // rewritten
    QString band;       // data band whose rows count
    Node* owner = nullptr;
    double sum = 0, min = 0, max = 0;
    int count = 0;
    // With no rows counted, Avg gives 0.0 and Min and Max give null; Sum and Count give 0.
    Variant result() const
    {
        switch (fn) {
        case Sum: return Variant(sum);
        case Count: return Variant(count);
        case Avg: return count ? Variant(sum / count) : Variant(0.0);
        case Min: return count ? Variant(min) : Variant::null();
        case Max: return count ? Variant(max) : Variant::null();
        }
        return Variant::null();
    }
    void reset() { sum = min = max = 0; count = 0; }
};

// One piece of a memo: literal text, or the rewritten expression found between brackets.
struct Segment {
    bool expression = false;
    QString text;
};

// An object's attributes as preparing reads them for every row: read once,
// again only when a script changes the object or its band.
struct Look {
    // version packs the object's change count above its band's, so a change to either makes the
    // cached values stale.
    bool read = false;
    quint64 version = 0;
    QString name;
    bool visible = true;
    QRectF rect;
    QColor fill, frameColor;
    int frameTyp = 0;
    double frameWidth = 1;
    QString dataField, stretchMode;
    bool suppressRepeated = false, autoWidth = false;
    // bands
    bool stretched = false, startNewPage = false;
    QString child;
    // texts
    QFont font;
    QColor color;
    int hAlign = 0, vAlign = 0;
    bool wordWrap = true;
    double gapX = 2, gapY = 1;
    // The display format is cached here because display runs for every printed value.
    QString displayKind, displayFormat, decimalSeparator;
    bool hideZeros = false;
};

// A model node seen by the script; a non-empty prefix such as "Font." makes it a sub-object whose
// members are the attributes under that prefix.
struct Ref {
    Node* node;
    QString prefix;
};

// Text wins over Memo.Text when both exist; line ends become "\n", so "a\r\nb\rc" reads "a\nb\nc".
QString memoText(const Node& n)
{
    QString t = n.has(QStringLiteral("Text")) ? n.attr(QStringLiteral("Text")) : n.attr(QStringLiteral("Memo.Text"));
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(u'\r', u'\n');
    return t;
}

// Attribute text as the script sees it: True and False in any case become booleans, "12" an
// integer, "1,5" the double 1.5, and anything with a space, such as "1 000", stays a string.
Variant typedValue(const QString& v)
{
    if (v.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) return Variant(true);
    if (v.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) return Variant(false);
    bool ok = false;
    const int i = v.toInt(&ok);
    if (ok) return Variant(i);
    double d;
    if (!v.contains(u' ') && parseNumber(v, d)) return Variant(d);
    return Variant(v);
}

// The reverse of typedValue: booleans are written as True and False, doubles with 15 significant
// digits.
QString attrText(const Variant& v)
{
    if (v.type() == Variant::Type::Bool) return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    if (v.type() == Variant::Type::Double) return QString::number(v.toDouble(), 'g', 15);
    return v.toString();
}

// Dates as SQLite and MySQL hand them over: "yyyy-mm-dd[ hh:nn:ss]".
bool isoDate(const QString& s, TDateTime& out)
{
    // Only the start is matched, so trailing text such as fractions of seconds is ignored.
    static const QRegularExpression re(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})(?:[ T](\\d{2}):(\\d{2})(?::(\\d{2}))?)?"));
    const auto m = re.match(s);
    if (!m.hasMatch()) return false;
    // Missing time parts are empty captures, which toInt makes 0, so a date alone means midnight;
    // an impossible date such as month 13 fails to encode.
    return TryEncodeDateTime(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).toInt(),
                             m.captured(5).toInt(), m.captured(6).toInt(), 0, out);
}

QImage decodePicture(const QByteArray& raw)
{
    QByteArray data = raw;
    // Stored pictures start with the length-prefixed name of their class.
    if (!data.isEmpty() && uchar(data[0]) < 64 && data.size() > uchar(data[0]) + 1) {
        const int n = uchar(data[0]);
        const QByteArray name = data.mid(1, n);
        if (name.startsWith('T') && std::all_of(name.begin(), name.end(), [](char c) { return std::isalnum(uchar(c)); }))
            data = data.mid(n + 1);
    }
    // The size limit is applied after the prefix is removed.
    if (data.size() > kMaxPictureBytes) return {};
    QBuffer buf(&data);
    buf.open(QIODevice::ReadOnly);
    QImageReader reader(&buf);
    // size() reads only the header, so an oversized picture is refused before its pixels are
    // decoded; a format that gives no size is refused as well.
    const QSize s = reader.size();
    if (!s.isValid() || s.width() > kMaxPictureSide || s.height() > kMaxPictureSide) return {};
    return reader.read();
}

} // namespace

// Runs one preparing pass over the model; as the engine's object hooks it lets scripts read and
// write model attributes through handles.
class Preparer : public pascal::ObjectHooks {
public:
    // firstPage is the number the first new page gets; totalPages is the count from an earlier
    // pass, or 0 when there was none.
    Preparer(TfrxReport& r, int firstPage, int totalPages)
        : r_(r), e_(*r.engine_), pageBase_(firstPage), totalPages_(totalPages) {}
    // The engine belongs to the report and outlives this object, so the hooks that point here are
    // removed and every handle made here is released.
    ~Preparer() override
    {
        e_.setObjectHooks(nullptr);
        e_.setReferenceHook({});
        for (auto h : handles_) HandleTable::instance().release(h);
    }

    bool setUpScript(bool execute = true);
    QString scriptPosition, scriptMessage; // of a compile error
    bool runDialogs();
    void run();
    QVector<PreparedPage> pages;
    QString error;

    // --- ObjectHooks
    QString className(std::uint32_t h) override
    {
        // Only whole objects have a class; sub-objects and unknown handles answer with an empty
        // name.
        auto it = refs_.find(h);
        return it == refs_.end() || !it->second.prefix.isEmpty() ? QString() : it->second.node->className;
    }
    bool getMember(std::uint32_t h, const QString& name, Variant& out) override;
    bool setMember(std::uint32_t h, const QString& name, const Variant& value) override;

private:
    // Thrown to abandon preparing once error is set; run catches it.
    struct Stop {};
    // script
    std::uint32_t handleFor(Node* n, const QString& prefix = {});
    void fire(Node* n, const QString& event);
    Variant eval(const QString& rewritten);
    // Pages are added when they start, so the page being filled counts: with firstPage 1 and one
    // page open this is 1.
    Variant pageNumber() const { return Variant(pageBase_ - 1 + int(pages.size())); }
    // An index out of range, such as -1 from KrxAgg called without arguments, gives null.
    Variant total(int i) const { return i >= 0 && i < int(aggs_.size()) ? aggs_[size_t(i)].result() : Variant::null(); }
    QString rewrite(const QString& expr, Node* owner);
    const QVector<Segment>& segments(Node* memo);
    QString display(Node* memo, const Variant& v);
    const Look& lookOf(Node* o);
    // layout
    void runPage(Node* page);
    void findTotals(Node* page);
    void buildSections(Node* page);
    void runSection(Section& s);
    void startPage();
    void endPage();
    double bottomLimit() const;
    void printBand(Node* band);
    Node* printOneBand(Node* band); // the band's child to print next, if any
    void countPrinted(qsizetype things);
    QString reportTitle() const;
    double layoutObjects(Node* band, QVector<PreparedItem>& items);
    bool objectItem(Node* o, PreparedItem& it);
    QFont fontOf(Node* o) const;
    Node* bandByName(const QString& name);
    TfrxDBDataset* dataSetOf(Node* band) const;

    TfrxReport& r_;
    pascal::Engine& e_;
    int pageBase_, totalPages_;
    // Handles to their targets, for the hook calls.
    std::map<std::uint32_t, Ref> refs_;
    // A deque keeps each element at the address registered with the handle table while more are
    // added.
    std::deque<Ref> refStore_;
    // Keyed by node address and lower-case prefix, so asking twice for the same sub-object gives
    // the same handle.
    QHash<QString, std::uint32_t> refByKey_;
    QVector<std::uint32_t> handles_;
    // Segments of each memo, with the memo version they were parsed at.
    QHash<Node*, std::pair<quint32, QVector<Segment>>> parsed_;
    // A deque, so existing totals keep their place as rewriting adds new ones.
    std::deque<Aggregate> aggs_;
    // Rewritten expression to data set and field name; an empty pair marks an expression that is
    // not a lone field reference.
    QHash<QString, std::pair<QString, QString>> fieldRefs_;
    std::unordered_map<Node*, Look> looks_; // its entries stay where they are
    QHash<Node*, QString> lastShown_; // SuppressRepeated

    Node* page_ = nullptr;
    QVector<Node*> bands_;
    std::deque<Section> sections_;
    QVector<Section*> top_;
    Node *title_ = nullptr, *summary_ = nullptr, *pageHeader_ = nullptr, *pageFooter_ = nullptr;
    Node *columnHeader_ = nullptr, *columnFooter_ = nullptr, *overlay_ = nullptr;
    QSizeF size_;
    // top_m_ is the top margin and y_ the place where the next band goes.
    double left_ = 0, top_m_ = 0, right_ = 0, bottom_ = 0, y_ = 0;
    bool pageOpen_ = false, pageEmpty_ = true, firstPage_ = true;
    // The margins as the page defines them, before mirroring swaps them.
    double leftBase_ = 0, rightBase_ = 0;
    int columns_ = 1, column_ = 0;
    // columnTop_ is where columns start below the page and column headers; columnBottom_ is the
    // lowest point any column has reached.
    double columnWidth_ = 0, columnTop_ = 0, columnBottom_ = 0;
    double subX_ = 0; // offset of the subreport being run
    QVector<Node*> pendingSubreports_;
    int subDepth_ = 0;
    void runSubreport(Node* sub, double x);
    double crossTab(Node* o, QVector<PreparedItem>& items);
    // The current section's row number, from 1, read by Line#.
    int line_ = 0;
    Node* currentBand_ = nullptr;
    // Counted as they are printed and checked against limit_ by countPrinted.
    qint64 printed_ = 0; // band runs and objects, against the print limit
    TfrxReport::PrintLimit limit_ = TfrxReport::printLimit();
};

// ---------------------------------------------------------------- script

std::uint32_t Preparer::handleFor(Node* n, const QString& prefix)
{
    // The prefix is lower-cased, so "Font." and "font." share one handle.
    const QString key = QString::number(quintptr(n)) + u'|' + prefix.toLower();
    if (auto it = refByKey_.constFind(key); it != refByKey_.cend()) return *it;
    // each (object, sub-object) pair is its own handle: the table keys by address
    refStore_.push_back(Ref{n, prefix});
    // Sub-objects are registered under the base class TPersistent, whole objects under their own
    // class.
    const std::uint32_t h = HandleTable::instance().add(&refStore_.back(), prefix.isEmpty() ? n->className : QStringLiteral("TPersistent"));
    refs_[h] = refStore_.back();
    refByKey_.insert(key, h);
    // Kept so the destructor can release every handle this pass made.
    handles_.append(h);
    return h;
}

// Lookup order: Text and Memo.Text read the memo text, Visible defaults to true, Name reads the
// name, any stored attribute gives its typed value, and finally a name that heads attributes gives
// a sub-object, as Memo1.Font does when a "Font.Name" attribute exists.
bool Preparer::getMember(std::uint32_t h, const QString& name, Variant& out)
{
    auto it = refs_.find(h);
    if (it == refs_.end()) return false;
    Node* n = it->second.node;
    const QString full = it->second.prefix + name;
    if (full.compare(QLatin1String("Text"), Qt::CaseInsensitive) == 0 ||
        full.compare(QLatin1String("Memo.Text"), Qt::CaseInsensitive) == 0) {
        out = Variant(memoText(*n));
        return true;
    }
    if (full.compare(QLatin1String("Visible"), Qt::CaseInsensitive) == 0) {
        out = Variant(n->flag(full, true));
        return true;
    }
    if (full.compare(QLatin1String("Name"), Qt::CaseInsensitive) == 0) {
        out = Variant(n->name());
        return true;
    }
    if (n->has(full)) {
        out = typedValue(n->attr(full));
        return true;
    }
    const QString sub = full + u'.';
    static const QStringList groups{QStringLiteral("Font"), QStringLiteral("Frame"), QStringLiteral("Fill"),
                                    QStringLiteral("Memo"), QStringLiteral("DisplayFormat")};
    // The known groups count only on a whole object, so a group name inside a sub-object, such as
    // Font.Font, does not become another sub-object.
    bool known = it->second.prefix.isEmpty() && groups.contains(name, Qt::CaseInsensitive);
    for (const auto& a : n->attrs)
        if (a.first.startsWith(sub, Qt::CaseInsensitive)) known = true;
    // A name that is none of these is not a member here.
    if (!known) return false;
    out = Variant::object(handleFor(n, sub));
    return true;
}

bool Preparer::setMember(std::uint32_t h, const QString& name, const Variant& value)
{
    auto it = refs_.find(h);
    if (it == refs_.end()) return false;
    Node* n = it->second.node;
    // Every write is accepted and stored as attribute text, new names included.
    QString full = it->second.prefix + name;
    // Either spelling of the text goes to the attribute the memo already uses: Memo.Text only when
    // it has Memo.Text and no Text.
    if (full.compare(QLatin1String("Memo.Text"), Qt::CaseInsensitive) == 0 || full.compare(QLatin1String("Text"), Qt::CaseInsensitive) == 0)
        full = n->has(QStringLiteral("Memo.Text")) && !n->has(QStringLiteral("Text")) ? QStringLiteral("Memo.Text") : QStringLiteral("Text");
    n->set(full, attrText(value));
    return true;
}

// The event attribute names a script procedure, which is called with the object's handle as its
// only argument; a missing procedure or a script error sets error and stops preparing.
void Preparer::fire(Node* n, const QString& event)
{
    const QString proc = n->attr(event);
    if (proc.isEmpty()) return;
    if (!e_.hasRoutine(proc)) {
        error = QStringLiteral("%1.%2: no procedure '%3' in the report script").arg(n->name(), event, proc);
        throw Stop{};
    }
    try {
        e_.call(proc, {Variant::object(handleFor(n))});
    } catch (const pascal::ScriptError& ex) {
        error = QStringLiteral("%1 (%2): %3").arg(proc, ex.position, QString::fromUtf8(ex.what()));
        throw Stop{};
    }
}

Variant Preparer::eval(const QString& rewritten)
{
    // A lone field reference is most of what reports print: read it
    // without compiling an expression.
    auto it = fieldRefs_.constFind(rewritten);
    // Each distinct expression is matched once; later rows only look it up.
    if (it == fieldRefs_.cend()) {
        // Name."Field", with or without angle brackets: `<Orders."Qty">` gives ("Orders", "Qty"),
        // while a single bracket on one side matches nothing and goes to the engine.
        static const QRegularExpression re(QStringLiteral("^\\s*(<)?\\s*([A-Za-z_][A-Za-z0-9_]*)\\.\"([^\"]*)\"\\s*(>)?\\s*$"));
        const auto m = re.match(rewritten);
        std::pair<QString, QString> ref;
        if (m.hasMatch() && m.captured(1).isEmpty() == m.captured(4).isEmpty()) ref = {m.captured(2), m.captured(3)};
        it = fieldRefs_.insert(rewritten, ref);
    }
    if (!it->first.isEmpty()) {
        // An unknown data set or field falls through to the engine, whose reference hook reports
        // it.
        if (TfrxDBDataset* ds = r_.dataSet(it->first)) {
            const int col = ds->columnIndex(it->second);
            if (col >= 0) return ds->value(col);
        }
    }
    // so are the page number and a total alone, as the rewriting spells them
    if (rewritten == u"KrxPage") return pageNumber();
    if (rewritten.startsWith(u"KrxAgg(") && rewritten.endsWith(u')')) {
        bool number = false;
        // "KrxAgg(12)" has 10 characters; the slice from 7 with length 2 is "12".
        const int i = QStringView(rewritten).sliced(7, rewritten.size() - 8).toInt(&number);
        if (number) return total(i);
    }
    return e_.evaluate(rewritten);
}

// Report words the script language cannot spell (Page#, aggregates) become
// calls of the preparer's own functions.
QString Preparer::rewrite(const QString& expr, Node* owner)
{
    // Scans the expression once: quoted text is copied unchanged, and identifiers are checked for
    // the report words while every other character is copied.
    QString out;
    const qsizetype n = expr.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = expr[i];
        if (c == u'\'' || c == u'"') {
            // A quote that is never closed copies the rest of the expression.
            const qsizetype end = expr.indexOf(c, i + 1);
            const qsizetype stop = end < 0 ? n : end + 1;
            out += expr.mid(i, stop - i);
            i = stop;
            continue;
        }
        if (!(c.isLetter() || c == u'_')) {
            out += c;
            ++i;
            continue;
        }
        qsizetype j = i;
        while (j < n && (expr[j].isLetterOrNumber() || expr[j] == u'_')) ++j;
        const QString word = expr.mid(i, j - i);
        const QString up = word.toUpper();
        // A word after a dot is a member name and is never rewritten.
        const bool member = i > 0 && expr[i - 1] == u'.';
        // "Page# of TotalPages#" becomes "KrxPage of KrxTotalPages"; the '#' is dropped with the
        // word.
        if (!member && j < n && expr[j] == u'#' && (up == u"PAGE" || up == u"TOTALPAGES" || up == u"LINE")) {
            out += up == u"PAGE" ? QStringLiteral("KrxPage") : up == u"LINE" ? QStringLiteral("KrxLine") : QStringLiteral("KrxTotalPages");
            i = j + 1;
            continue;
        }
        static const QStringList fns{QStringLiteral("SUM"), QStringLiteral("COUNT"), QStringLiteral("AVG"),
                                     QStringLiteral("MIN"), QStringLiteral("MAX")};
        qsizetype k = j;
        while (k < n && expr[k].isSpace()) ++k;
        if (!member && fns.contains(up) && k < n && expr[k] == u'(') {
            // the arguments, split at top-level commas
            QStringList args;
            QString cur;
            int depth = 0;
            // m starts after the opening parenthesis and ends on its matching ')', or at the end
            // of the text when there is none.
            qsizetype m = k + 1;
            for (; m < n; ++m) {
                const QChar d = expr[m];
                if (d == u'\'' || d == u'"') {
                    const qsizetype end = expr.indexOf(d, m + 1);
                    // A quote that is never closed inside the arguments takes the rest of the
                    // text.
                    const qsizetype stop = end < 0 ? n - 1 : end;
                    cur += expr.mid(m, stop - m + 1);
                    m = stop;
                    continue;
                }
                if (d == u'(') ++depth;
                // A ')' at depth 0 is the call's own closing parenthesis.
                if (d == u')' && depth-- == 0) break;
                if (d == u',' && depth == 0) {
                    args << cur.trimmed();
                    cur.clear();
                    continue;
                }
                cur += d;
            }
            args << cur.trimmed();
            Aggregate a;
            a.fn = up == u"SUM" ? Aggregate::Sum : up == u"COUNT" ? Aggregate::Count : up == u"AVG" ? Aggregate::Avg
                 : up == u"MIN" ? Aggregate::Min : Aggregate::Max;
            // COUNT takes the band as its first argument, the others take it second:
            // COUNT(MasterData1), SUM(<T."Qty">, MasterData1).
            const int bandArg = a.fn == Aggregate::Count ? 0 : 1;
            Node* band = args.size() > bandArg ? bandByName(args[bandArg]) : nullptr;
            // A call becomes a total only when it is closed and its band argument names a data
            // band; without such a band, COUNT stays a plain call and the others become totals
            // only with a single argument, so MAX(a, b) stays a script call.
            const bool isAggregate = m < n && (band ? isDataBand(bandOf(band->className))
                                                    : (a.fn == Aggregate::Count ? false : args.size() == 1));
            if (isAggregate) {
                // The fallback is the first data band in the page's file order, not in Top order.
                if (!band) // the first data band of the page
                    for (Node* b : bands_)
                        if (isDataBand(bandOf(b->className))) { band = b; break; }
                a.band = band ? band->name() : QString();
                // The argument is rewritten again, so totals and Page# inside it are handled too.
                if (a.fn != Aggregate::Count) a.expression = rewrite(args[0], owner);
                // The owner lets printOneBand restart this total each time the owner's band
                // prints.
                a.owner = owner;
                aggs_.push_back(a);
                // Every rewrite of the same text adds a new total, which is why segments and group
                // conditions cache their rewritten text.
                out += QStringLiteral("KrxAgg(%1)").arg(aggs_.size() - 1);
                i = m + 1;
                continue;
            }
        }
        // Any other word, including a call that is not a total, is copied and scanning goes on
        // after it, so its arguments are rewritten on their own.
        out += word;
        i = j;
    }
    return out;
}

const QVector<Segment>& Preparer::segments(Node* memo)
{
    auto it = parsed_.find(memo);
    // Parsed again only when the memo's version has changed.
    if (it != parsed_.end() && it->first == memo->version) return it->second;
    const QString text = memoText(*memo);
    QVector<Segment> segs;
    QString lit;
    // With AllowExpressions false the whole text is literal.
    const bool expressions = memo->flag(QStringLiteral("AllowExpressions"), true);
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (!expressions || c != u'[') {
            lit += c;
            continue;
        }
        // "[[a]]" prints as "[a]".
        if (i + 1 < n && text[i + 1] == u'[') { // [[X]]: the brackets are text
            const qsizetype end = text.indexOf(QLatin1String("]]"), i + 2);
            if (end >= 0) {
                lit += u'[' + text.mid(i + 2, end - i - 2) + u']';
                i = end + 1;
                continue;
            }
        }
        // Brackets nest and quoted text is skipped, so "[<T."a]">]" is one expression.
        int depth = 0;
        qsizetype j = i;
        QChar quote;
        for (; j < n; ++j) {
            const QChar d = text[j];
            if (!quote.isNull()) {
                if (d == quote) quote = QChar();
                continue;
            }
            if (d == u'\'' || d == u'"') quote = d;
            else if (d == u'[') ++depth;
            else if (d == u']' && --depth == 0) break;
        }
        // A '[' without its matching ']' stays as literal text, and scanning goes on after it.
        if (j >= n) {
            lit += c;
            continue;
        }
        if (!lit.isEmpty()) segs.append({false, lit});
        lit.clear();
        // The expression is trimmed and rewritten with the memo as owner of its totals.
        segs.append({true, rewrite(text.mid(i + 1, j - i - 1).trimmed(), memo)});
        i = j;
    }
    if (!lit.isEmpty()) segs.append({false, lit});
    auto& slot = parsed_[memo];
    slot = {memo->version, segs};
    return slot.second;
}

// Formats a value as the memo's DisplayFormat asks; any value that cannot be formatted is shown as
// its plain text.
QString Preparer::display(Node* memo, const Variant& v)
{
    // Null and empty values show nothing, whatever the format.
    if (v.isNullOrEmpty()) return {};
    const Look& look = lookOf(memo);
    const QString& kind = look.displayKind;
    const QString& fmt = look.displayFormat;
    if (look.hideZeros && v.isNumeric() && v.toDouble() == 0) return {};
    // the plain case needs no settings copied
    if (kind == u"fkText" && fmt.isEmpty() && look.decimalSeparator.isEmpty()) return v.toString();
    // A copy of the process settings, changed only in the decimal separator, so other memos are
    // not affected.
    FormatSettings fs = FormatSettings::global();
    const QString& sep = look.decimalSeparator;
    if (!sep.isEmpty()) fs.decimalSeparator = sep[0];
    try {
        if (kind == u"fkNumeric" && !fmt.isEmpty()) {
            double d;
            if (v.isString()) {
                if (!parseNumber(v.rawString(), d)) return v.toString();
            } else {
                d = v.toDouble();
            }
            // A pattern without '%' goes to FormatFloat, e.g. "#,##0.00"; one with '%' goes to
            // Format, e.g. "%2.2f".
            if (!fmt.contains(u'%')) return FormatFloat(fmt, d, fs);
            QString s = pascal::lib::format(fmt, {Variant(d)});
            // The two separators are swapped in the result: with '.' for decimals and ',' for
            // thousands in the process, and ',' asked for, "1,234.50" becomes "1.234,50".
            if (!sep.isEmpty() && FormatSettings::global().decimalSeparator != sep[0]) {
                // the library formats with the process settings: swap the separators
                const QChar g = FormatSettings::global().decimalSeparator, t = FormatSettings::global().thousandSeparator;
                for (QChar& ch : s) {
                    if (ch == g) ch = sep[0];
                    else if (ch == t && t == sep[0]) ch = g;
                }
            }
            return s;
        }
        if (kind == u"fkDateTime" && !fmt.isEmpty()) {
            TDateTime dt;
            if (v.isString()) {
                // Strings are read as ISO dates first, then in the memo's settings; numbers are
                // taken as TDateTime values.
                if (!isoDate(v.rawString(), dt) && !TryStrToDateTime(v.rawString(), dt, fs)) return v.toString();
            } else {
                dt = v.toDouble();
            }
            return FormatDateTime(fmt, dt, fs);
        }
        // "No,Yes" shows No for false and Yes for true.
        if (kind == u"fkBoolean" && fmt.contains(u',')) {
            const QStringList parts = fmt.split(u',');
            return v.toBool() ? parts.value(1) : parts.value(0);
        }
        // Text kind with a separator set still writes doubles with that separator.
        if (kind == u"fkText" && v.type() == Variant::Type::Double && !sep.isEmpty())
            return FloatToStr(v.toDouble(), fs);
    } catch (const std::exception&) {
        // Any error raised while formatting falls back to the plain text.
        return v.toString();
    }
    return v.toString();
}

// Rebuilds the engine in a fixed order: library modules, hooks, the Krx functions, variables,
// classes, named objects and user functions, then compile; with execute false it stops after
// compiling.
bool Preparer::setUpScript(bool execute)
{
    e_.clear();
    pascal::installStandardModules(e_);
    e_.setObjectHooks(this);
    // Resolves data set references in compiled expressions against the current record; an unknown
    // data set or field raises a script error that the calling code turns into its message.
    e_.setReferenceHook([this](const QString& name, const QString& field) -> Variant {
        TfrxDBDataset* ds = r_.dataSet(name);
        if (!ds) throw pascal::ScriptError(QStringLiteral("Exception"), QStringLiteral("Unknown data set: %1").arg(name));
        const int col = ds->columnIndex(field);
        if (col < 0) throw pascal::ScriptError(QStringLiteral("Exception"), QStringLiteral("Unknown field: %1.\"%2\"").arg(name, field));
        return ds->value(col);
    });
    // The names the rewriting writes for Page#, TotalPages#, Line# and totals; each reads the
    // preparer's state at the time of the call.
    e_.addFunction(QStringLiteral("function KrxPage: Integer"), [this](VariantArray&) { return pageNumber(); });
    e_.addFunction(QStringLiteral("function KrxTotalPages: Integer"), [this](VariantArray&) { return Variant(totalPages_); });
    e_.addFunction(QStringLiteral("function KrxLine: Integer"), [this](VariantArray&) { return Variant(line_); });
    e_.addFunction(QStringLiteral("function KrxAgg(Index: Integer): Variant"), [this](VariantArray& a) {
        return total(a.isEmpty() ? -1 : a[0].toInt());
    });
    // Variables answer their expressions' values.
    static const QRegularExpression ident(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    for (const QString& v : r_.variableNames()) {
        // Variables whose names are not identifiers get no function.
        if (!ident.match(v).hasMatch()) continue;
        // Each call evaluates the variable's expression again, so its value follows the current
        // record; totals in it have no owner and are never restarted by a band.
        e_.addFunction(QStringLiteral("function %1: Variant").arg(v), [this, v](VariantArray&) -> Variant {
            const QString expr = r_.variable(v);
            if (expr.trimmed().isEmpty()) return Variant::null();
            return eval(rewrite(expr, nullptr));
        });
    }
    // Classes and named objects of the model. A class's parent is one for the
    // process (ClassRegistry): the same as the project's scripts give it.
    e_.addClass(QStringLiteral("TPersistent"), QString());
    // Parents are added before their children.
    e_.addClass(QStringLiteral("TComponent"), QStringLiteral("TPersistent"));
    e_.addClass(QStringLiteral("TfrxComponent"), QStringLiteral("TComponent"));
    e_.addClass(QStringLiteral("TfrxReportComponent"), QStringLiteral("TfrxComponent"));
    e_.addClass(QStringLiteral("TfrxView"), QStringLiteral("TfrxReportComponent"));
    e_.addClass(QStringLiteral("TfrxBand"), QStringLiteral("TfrxReportComponent"));
    e_.addClass(QStringLiteral("TfrxPage"), QStringLiteral("TfrxComponent"));
    e_.addClass(QStringLiteral("TfrxDialogControl"), QStringLiteral("TfrxReportComponent"));
    // Registered classes without a parent become views.
    for (const ObjectClass& c : objectClasses())
        e_.addClass(c.className, c.parentName.isEmpty() ? QStringLiteral("TfrxView") : c.parentName);
    // Each named Tfrx component gets a class under a base chosen by its kind, and a global object
    // of its own name bound to its handle.
    r_.root_->walk([this](Node* n) {
        // variables and data set lists carry names too: only report components count
        if (n == r_.root_.get() || n->name().isEmpty() || !n->className.startsWith(QLatin1String("Tfrx"))) return;
        QString parent = QStringLiteral("TfrxView");
        if (bandOf(n->className) != NotBand) parent = QStringLiteral("TfrxBand");
        else if (n->className.endsWith(QLatin1String("Page"))) parent = QStringLiteral("TfrxPage");
        else if (n->className.endsWith(QLatin1String("Control"))) parent = QStringLiteral("TfrxDialogControl");
        if (!n->className.isEmpty()) e_.addClass(n->className, parent);
        e_.addObject(n->name(), n->className, handleFor(n));
    });
    // User functions are passed to onUserFunction under their upper-case name; without that
    // callback they give null.
    for (const UserFunction& f : r_.functions_) {
        const QString upper = f.name.toUpper();
        e_.addFunction(f.declaration, [this, upper](VariantArray& a) -> Variant {
            return r_.onUserFunction ? r_.onUserFunction(upper, a) : Variant::null();
        });
    }
    // The host can add to the engine after everything else is registered and before compiling.
    if (r_.onScriptEngine) r_.onScriptEngine(e_);
    QString script = r_.ScriptText();
    // An empty script is compiled as an empty program, so expressions still work.
    if (script.trimmed().isEmpty()) script = QStringLiteral("begin end.");
    e_.setSource(script, QStringLiteral("report"));
    if (!e_.compile()) {
        scriptPosition = e_.errorPosition();
        scriptMessage = e_.errorMessage();
        error = QStringLiteral("Report script: %1: %2").arg(scriptPosition, scriptMessage);
        return false;
    }
    if (!execute) return true;
    // Running the main block lets the script set things up before any band prints.
    try {
        e_.execute();
    } catch (const pascal::ScriptError& ex) {
        error = QStringLiteral("Report script: %1: %2").arg(ex.position, QString::fromUtf8(ex.what()));
        return false;
    }
    return true;
}

// Dialog pages ask before preparing; Cancel ends the report.
bool Preparer::runDialogs()
{
    // Dialog pages are shown in file order, each after its OnShow event.
    for (auto& pc : r_.root_->children) {
        Node* page = pc.get();
        if (page->className != u"TfrxDialogPage") continue;
        const QString caption = page->attr(QStringLiteral("Caption"), page->name());
        fire(page, QStringLiteral("OnShow"));
        // Without a log the page itself is shown; its result decides whether preparing goes on.
        if (!Ui::isLogged()) { // a person answers the page itself
            if (!showDialogPage(*page)) return false;
            continue;
        }
        // logged and answered: one box per input, in file order
        for (auto& cc : page->children) {
            Node* c = cc.get();
            const QString cls = c->className;
            // Text, memo, combo box and date controls become input boxes; check boxes become
            // Yes/No/Cancel questions; other controls are skipped.
            const bool edit = cls == u"TfrxEditControl" || cls == u"TfrxMemoControl" || cls == u"TfrxComboBoxControl"
                || cls == u"TfrxDateEditControl";
            if (!edit && cls != u"TfrxCheckBoxControl") continue;
            // the prompt: the label nearest on the same row
            QString prompt = c->attr(QStringLiteral("Caption"), c->name());
            // The prompt is the caption of the label whose Top is nearest and less than 24 px
            // away: for a control at 100, labels at 96 and 130 give the one at 96.
            double best = 1e9;
            for (auto& lc : page->children)
                if (lc->className == u"TfrxLabelControl") {
                    const double d = std::abs(lc->number(QStringLiteral("Top")) - c->number(QStringLiteral("Top")));
                    if (d < best && d < 24) {
                        best = d;
                        prompt = lc->attr(QStringLiteral("Caption"));
                    }
                }
            if (edit) {
                // Each kind stores its answer under its own attribute, so the value goes back
                // where the control reads it.
                const QString key = cls == u"TfrxDateEditControl" ? QStringLiteral("Date")
                                  : cls == u"TfrxMemoControl" ? QStringLiteral("Lines.Text") : QStringLiteral("Text");
                QString value = c->attr(key);
                // Cancel in any box ends the report.
                if (!Ui::inputQuery(caption, prompt, value)) return false;
                c->set(key, value);
            } else {
                // The current Checked state is the default answer.
                const MsgButton b = Ui::message(caption, c->attr(QStringLiteral("Caption"), prompt), MsgIcon::Question,
                                                MsgYes | MsgNo | MsgCancel,
                                                nullptr, c->flag(QStringLiteral("Checked")) ? MsgYes : MsgNo);
                if (b == MsgCancel) return false;
                // The answer is written into the model, so later passes and the script read it.
                c->set(QStringLiteral("Checked"), b == MsgYes ? QStringLiteral("True") : QStringLiteral("False"));
            }
        }
    }
    return true;
}

// ---------------------------------------------------------------- layout

Node* Preparer::bandByName(const QString& name)
{
    // Only the current page's bands are searched, ignoring case.
    for (Node* b : bands_)
        if (b->name().compare(name, Qt::CaseInsensitive) == 0) return b;
    return nullptr;
}

TfrxDBDataset* Preparer::dataSetOf(Node* band) const
{
    // DataSetName is tried before DataSet; each name is looked up by the report, then among the
    // data sets' object names, ignoring case.
    for (const QString& key : {QStringLiteral("DataSetName"), QStringLiteral("DataSet")}) {
        const QString n = band->attr(key);
        if (n.isEmpty()) continue;
        if (TfrxDBDataset* d = r_.dataSet(n)) return d;
        for (TfrxDBDataset* d : r_.dataSets_)
            if (d && d->objectName().compare(n, Qt::CaseInsensitive) == 0) return d;
    }
    return nullptr;
}

void Preparer::buildSections(Node* page)
{
    // All per-page structure is rebuilt from scratch, which lets runSubreport swap pages.
    bands_.clear();
    sections_.clear();
    top_.clear();
    title_ = summary_ = pageHeader_ = pageFooter_ = columnHeader_ = columnFooter_ = overlay_ = nullptr;
    QSet<QString> childNames;
    for (auto& c : page->children)
        if (bandOf(c->className) != NotBand) {
            bands_.append(c.get());
            // Bands named as some band's Child are skipped here; they print only through their
            // parent's chain.
            if (c->has(QStringLiteral("Child"))) childNames.insert(c->attr(QStringLiteral("Child")).toLower());
        }
    QVector<Node*> ordered = bands_;
    // The layout follows the bands' Top order; a stable sort keeps file order among equal Tops.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](Node* a, Node* b) { return a->number(QStringLiteral("Top")) < b->number(QStringLiteral("Top")); });
    Node* pendingHeader = nullptr;
    QVector<Node*> pendingGroups;
    Section *lastMaster = nullptr, *lastDetail = nullptr, *last = nullptr;
    for (Node* b : ordered) {
        if (childNames.contains(b->name().toLower())) continue;
        switch (bandOf(b->className)) {
        case ReportTitle: title_ = b; break;
        case ReportSummary: summary_ = b; break;
        case PageHeader: pageHeader_ = b; break;
        case PageFooter: pageFooter_ = b; break;
        case ColumnHeader: columnHeader_ = b; break;
        case ColumnFooter: columnFooter_ = b; break;
        case Overlay: overlay_ = b; break;
        // A Header waits for the next data band; a second Header before it replaces the first.
        case Header: pendingHeader = b; break;
        // Group headers gather until the next master band, outermost first.
        case GroupHeader: pendingGroups.append(b); break;
        case MasterData:
        case DetailData:
        case SubdetailData: {
            sections_.push_back(Section{});
            Section* s = &sections_.back();
            s->data = b;
            s->header = pendingHeader;
            pendingHeader = nullptr;
            const Band k = bandOf(b->className);
            if (k == MasterData) {
                s->groupHeaders = pendingGroups;
                // One footer slot per group, filled as group footers follow.
                s->groupFooters.resize(pendingGroups.size());
                pendingGroups.clear();
                top_.append(s);
                lastMaster = s;
                lastDetail = nullptr;
            } else if (k == DetailData && lastMaster) {
                // A detail band joins the last master section, a subdetail band the last detail
                // section; one with nothing to join becomes a section of its own.
                lastMaster->details.append(s);
                lastDetail = s;
            } else if (k == SubdetailData && lastDetail) {
                lastDetail->details.append(s);
            } else {
                top_.append(s);
            }
            last = s;
            break;
        }
        case Footer:
            // A Footer belongs to the nearest data band above that has none yet.
            if (last && !last->footer) last->footer = b;
            break;
        case GroupFooter:
            // Footers fill the slots innermost first: for groups G1, G2 followed by footers F2
            // then F1, the slots become [F1, F2].
            if (lastMaster)
                for (qsizetype i = lastMaster->groupFooters.size() - 1; i >= 0; --i)
                    if (!lastMaster->groupFooters[i]) {
                        lastMaster->groupFooters[i] = b;
                        break;
                    }
            break;
        default: break;
        }
    }
}

double Preparer::bottomLimit() const
{
    // The page's height less the bottom margin, the visible page footer and the column footer:
    // 1122.5 − 37.8 − 40 = 1044.7 for an A4 page with a 40 px footer.
    double limit = size_.height() - bottom_;
    if (pageFooter_ && pageFooter_->flag(QStringLiteral("Visible"), true)) limit -= pageFooter_->number(QStringLiteral("Height"));
    if (columnFooter_) limit -= columnFooter_->number(QStringLiteral("Height"));
    return limit;
}

void Preparer::startPage()
{
    // Each page has the size of the report page that produced it.
    PreparedPage p;
    p.size = size_;
    // pages of a report hold about as much as the one before
    if (!pages.isEmpty()) p.items.reserve(pages.last().items.size());
    pages.append(std::move(p));
    pageOpen_ = true;
    pageEmpty_ = true;
    // The mirror margin choice uses the page's absolute number, so page 2 is even even when
    // preparing appends to earlier pages.
    y_ = top_m_;
    // mirrored margins: even pages swap left and right
    const bool even = (pageBase_ - 1 + pages.size()) % 2 == 0;
    left_ = page_->flag(QStringLiteral("MirrorMargins")) && even ? rightBase_ : leftBase_;
    column_ = 0;
    // Only the first page of a report page prints its title.
    const bool first = firstPage_;
    firstPage_ = false;
    if (first && title_ && page_->flag(QStringLiteral("TitleBeforeHeader"), true)) {
        printBand(title_);
        // The title does not count as content, so the first band on the page never breaks the page
        // or takes StartNewPage.
        pageEmpty_ = true;
    }
    // PrintOnFirstPage defaults to true.
    if (pageHeader_ && (!first || pageHeader_->flag(QStringLiteral("PrintOnFirstPage"), true))) printBand(pageHeader_);
    if (first && title_ && !page_->flag(QStringLiteral("TitleBeforeHeader"), true)) printBand(title_);
    if (columnHeader_) printBand(columnHeader_);
    // Columns start below every band printed above them.
    columnTop_ = columnBottom_ = y_;
    pageEmpty_ = true;
}

void Preparer::endPage()
{
    // pageOpen_ goes false first, so the bands printed here never break the page themselves.
    if (!pageOpen_) return;
    pageOpen_ = false;
    if (columnFooter_) {
        // Footers go to fixed places: the column footer just above the page footer, the page
        // footer on the bottom margin, the overlay at its own Top below the top margin.
        y_ = bottomLimit();
        printBand(columnFooter_);
    }
    if (pageFooter_) {
        y_ = size_.height() - bottom_ - pageFooter_->number(QStringLiteral("Height"));
        printBand(pageFooter_);
    }
    if (overlay_) {
        y_ = top_m_ + overlay_->number(QStringLiteral("Top"));
        printBand(overlay_);
    }
    const QString mirror = page_->attr(QStringLiteral("MirrorMode"));
    // Items are flipped across the page: on a page 800 px wide, an item from 10 to 110 moves to
    // 690 to 790.
    if (mirror.contains(QLatin1String("mmHorizontal")) || mirror.contains(QLatin1String("mmVertical"))) {
        const bool h = mirror.contains(QLatin1String("mmHorizontal")), v = mirror.contains(QLatin1String("mmVertical"));
        for (PreparedItem& it : pages.last().items) {
            if (h) it.rect.moveLeft(size_.width() - it.rect.right());
            if (v) it.rect.moveTop(size_.height() - it.rect.bottom());
        }
    }
    // Progress is the number of pages finished.
    if (r_.onProgress) r_.onProgress(int(pages.size()));
}

QFont Preparer::fontOf(Node* o) const { return objectFont(*o); }

bool isTextClass(const QString& cls)
{
    // These classes take their text like memos; barcodes and rich views branch off later in
    // objectItem.
    return cls == u"TfrxMemoView" || cls == u"TfrxSysMemoView" || cls == u"TfrxRichView" || cls == u"TfrxBarCodeView";
}

const Look& Preparer::lookOf(Node* o)
{
    // The object's change count is in the high 32 bits and its parent's in the low 32; a change to
    // either makes the values stale.
    const quint64 version = (quint64(o->version) << 32) | (o->parent ? o->parent->version : 0);
    // A missing entry is created unread and filled below.
    Look& l = looks_[o];
    if (l.read && l.version == version) return l;
    l = Look{};
    l.read = true;
    l.version = version;
    l.name = o->name();
    l.visible = o->flag(QStringLiteral("Visible"), true);
    l.rect = QRectF(o->number(QStringLiteral("Left")), o->number(QStringLiteral("Top")), o->number(QStringLiteral("Width")),
                    o->number(QStringLiteral("Height")));
    // Fill.BackColor wins over Color; with neither, or with clNone, the colour is invalid and
    // nothing is filled.
    l.fill = parseColor(o->attr(QStringLiteral("Fill.BackColor"), o->attr(QStringLiteral("Color"))));
    l.frameTyp = o->integer(QStringLiteral("Frame.Typ"));
    l.frameWidth = o->number(QStringLiteral("Frame.Width"), 1);
    l.frameColor = parseColor(o->attr(QStringLiteral("Frame.Color")), Qt::black);
    l.dataField = o->attr(QStringLiteral("DataField"));
    // Objects without StretchMode never stretch.
    l.stretchMode = o->attr(QStringLiteral("StretchMode"), QStringLiteral("smDontStretch"));
    l.suppressRepeated = o->flag(QStringLiteral("SuppressRepeated"));
    l.autoWidth = o->flag(QStringLiteral("AutoWidth"));
    l.displayKind = o->attr(QStringLiteral("DisplayFormat.Kind"), QStringLiteral("fkText"));
    l.displayFormat = o->attr(QStringLiteral("DisplayFormat.FormatStr"));
    l.decimalSeparator = o->attr(QStringLiteral("DisplayFormat.DecimalSeparator"));
    l.hideZeros = o->flag(QStringLiteral("HideZeros"));
    l.stretched = o->flag(QStringLiteral("Stretched"));
    l.startNewPage = o->flag(QStringLiteral("StartNewPage"));
    l.child = o->attr(QStringLiteral("Child"));
    // Only text classes read font, alignment and gaps; others keep the defaults.
    if (isTextClass(o->className)) {
        l.font = fontOf(o);
        l.color = parseColor(o->attr(QStringLiteral("Font.Color")), Qt::black);
        const QString ha = o->attr(QStringLiteral("HAlign"));
        l.hAlign = ha == u"haRight" ? 1 : ha == u"haCenter" ? 2 : ha == u"haBlock" ? 3 : 0;
        const QString va = o->attr(QStringLiteral("VAlign"));
        l.vAlign = va == u"vaBottom" ? 1 : va == u"vaCenter" ? 2 : 0;
        l.wordWrap = o->flag(QStringLiteral("WordWrap"), true);
        l.gapX = o->number(QStringLiteral("GapX"), 2);
        l.gapY = o->number(QStringLiteral("GapY"), 1);
    }
    return l;
}

// Makes the prepared item for one object in band coordinates; false means it prints nothing.
bool Preparer::objectItem(Node* o, PreparedItem& it)
{
    const QString& cls = o->className;
    const Look& look = lookOf(o);
    it.objectName = look.name;
    it.rect = look.rect;
    it.fill = look.fill;
    it.frameTyp = look.frameTyp;
    it.frameWidth = look.frameWidth;
    it.frameColor = look.frameColor;
    if (isTextClass(cls)) {
        it.kind = PreparedItem::Text;
        QString text;
        const QString field = look.dataField;
        const QString expression = cls == u"TfrxBarCodeView" ? o->attr(QStringLiteral("Expression")) : QString();
        // The text comes from DataField first, then a barcode's Expression, then the memo's
        // segments.
        if (!field.isEmpty()) {
            TfrxDBDataset* ds = dataSetOf(o);
            // A field that the data set lacks leaves the text empty.
            if (ds && ds->columnIndex(field) >= 0) text = display(o, ds->value(ds->columnIndex(field)));
        } else if (!expression.isEmpty()) {
            try {
                text = eval(rewrite(expression, o)).toString();
            } catch (const pascal::ScriptError& ex) {
                error = QStringLiteral("%1: error in expression %2: %3").arg(o->name(), expression, QString::fromUtf8(ex.what()));
                throw Stop{};
            }
        } else {
            for (const Segment& s : segments(o)) {
                if (!s.expression) {
                    text += s.text;
                    continue;
                }
                try {
                    text += display(o, eval(s.text));
                } catch (const pascal::ScriptError& ex) {
                    error = QStringLiteral("%1: error in expression [%2]: %3").arg(o->name(), s.text, QString::fromUtf8(ex.what()));
                    throw Stop{};
                }
            }
        }
        // The value is recorded even when hidden, so three equal rows show only the first.
        if (lookOf(o).suppressRepeated) {
            auto prev = lastShown_.find(o);
            const bool same = prev != lastShown_.end() && *prev == text;
            lastShown_[o] = text;
            if (same) text.clear();
        }
        if (cls == u"TfrxBarCodeView") {
            // A barcode with no text prints nothing.
            if (text.isEmpty()) return false;
            it.kind = PreparedItem::Drawing;
            it.drawing = drawBarcode(o->attr(QStringLiteral("BarType")), text, it.rect.size(), Qt::black);
            it.text = text;
            it.fill = QColor();
            return bool(it.drawing);
        }
        if (cls == u"TfrxRichView") {
            // stored rich text is RTF; without it the text (with its expressions) prints plain
            const QByteArray rich = QByteArray::fromHex(o->attr(QStringLiteral("RichEdit.PropData")).toLatin1());
            // The document is shared by the item, so copies of the page keep it alive.
            auto doc = std::make_shared<QTextDocument>();
            doc->setDocumentMargin(0);
            doc->setDefaultFont(fontOf(o));
            if (rtf::isRtf(rich)) rtf::loadRtf(doc.get(), rich);
            else doc->setPlainText(text);
            // The width is the item's less 4 px, the inset drawItem draws it with.
            doc->setTextWidth(std::max(1.0, it.rect.width() - 4));
            it.kind = PreparedItem::Text;
            it.document = doc;
            it.text = doc->toPlainText();
            return true;
        }
        it.text = text;
        const Look& style = lookOf(o); // the expressions may have changed the memo
        it.font = style.font;
        it.color = style.color;
        it.hAlign = style.hAlign;
        it.vAlign = style.vAlign;
        it.wordWrap = style.wordWrap;
        it.gapX = style.gapX;
        it.gapY = style.gapY;
        if (style.autoWidth) {
            QFontMetricsF fm(it.font);
            double w = 0;
            for (const QString& l : text.split(u'\n')) w = std::max(w, fm.horizontalAdvance(l));
            it.rect.setWidth(w + 2 * it.gapX + 1);
        }
        return true;
    }
    if (cls == u"TfrxLineView") {
        it.kind = PreparedItem::Line;
        // A line's colour defaults to black.
        it.frameColor = parseColor(o->attr(QStringLiteral("Frame.Color")), Qt::black);
        return true;
    }
    if (cls == u"TfrxShapeView") {
        const QString s = o->attr(QStringLiteral("Shape"), QStringLiteral("skRectangle"));
        // Any other shape name draws a rectangle.
        it.kind = s == u"skEllipse" ? PreparedItem::Ellipse : s == u"skRoundRectangle" ? PreparedItem::RoundRect
                : s == u"skTriangle" ? PreparedItem::Triangle : PreparedItem::Rect;
        // Shapes without Frame.Typ get all four sides, so they have an outline.
        if (!o->has(QStringLiteral("Frame.Typ"))) it.frameTyp = 15;
        return true;
    }
    if (cls == u"TfrxPictureView") {
        it.kind = PreparedItem::Picture;
        const QString field = o->attr(QStringLiteral("DataField"));
        if (!field.isEmpty()) {
            TfrxDBDataset* ds = dataSetOf(o);
            // A picture field's value is read as raw bytes.
            if (ds && ds->columnIndex(field) >= 0) it.image = decodePicture(ds->value(ds->columnIndex(field)).toBytes());
        } else {
            const QString hex = o->attr(QStringLiteral("Picture.PropData"));
            // Two hex characters make one byte, so the text limit is twice the byte limit.
            if (hex.size() <= 2 * kMaxPictureBytes) it.image = decodePicture(QByteArray::fromHex(hex.toLatin1()));
        }
        // Pictures default to stretched with their aspect kept.
        it.keepAspect = o->flag(QStringLiteral("KeepAspectRatio"), true);
        it.stretch = o->flag(QStringLiteral("Stretched"), true);
        return true;
    }
    if (cls == u"TfrxCheckBoxView") {
        it.kind = PreparedItem::CheckBox;
        const QString field = o->attr(QStringLiteral("DataField"));
        TfrxDBDataset* ds = field.isEmpty() ? nullptr : dataSetOf(o);
        // A data field with that column decides the tick; otherwise the Checked attribute does.
        it.checked = ds && ds->columnIndex(field) >= 0 ? ds->value(ds->columnIndex(field)).toBool()
                                                       : o->flag(QStringLiteral("Checked"));
        if (!o->has(QStringLiteral("Frame.Typ"))) it.frameTyp = 15;
        return true;
    }
    if (cls == u"TfrxGradientView") {
        it.kind = PreparedItem::Drawing;
        auto pic = std::make_shared<QPicture>();
        QPainter p(pic.get());
        const QRectF r(0, 0, it.rect.width(), it.rect.height());
        // Vertical runs top to bottom, anything else left to right; the colours default to white
        // and gray.
        QLinearGradient g(r.topLeft(), o->attr(QStringLiteral("Style")) == u"gsVertical" ? r.bottomLeft() : r.topRight());
        g.setColorAt(0, parseColor(o->attr(QStringLiteral("BeginColor")), Qt::white));
        g.setColorAt(1, parseColor(o->attr(QStringLiteral("EndColor")), Qt::gray));
        p.fillRect(r, g);
        p.end();
        it.drawing = pic;
        return true;
    }
    // Other classes are made by the view registry; the item keeps the view, and the outputs call
    // its Draw.
    if (std::shared_ptr<TfrxView> view = makeView(*o)) {
        // one instance per printed object: it draws itself again on every output
        TfrxView* v = view.get();
        // The view gets the frame and fill so it can draw them itself.
        v->report_ = &r_;
        v->fill = it.fill;
        v->frameTyp = it.frameTyp;
        v->frameWidth = it.frameWidth;
        v->frameColor = it.frameColor;
        // GetData reads the data, then a drawing into a throwaway picture lets the view settle its
        // size before it is measured.
        v->GetData();
        { // a first drawing lets the object size itself
            QPicture probe;
            QPainter p(&probe);
            v->Draw(p, 1, 1, 0, 0);
        }
        if (!v->errorText().isEmpty()) {
            error = QStringLiteral("%1: %2").arg(o->name(), v->errorText());
            throw Stop{};
        }
        it.kind = PreparedItem::Drawing;
        it.view = view;
        // The view's own position and size replace the design ones; frame and fill are cleared
        // because the view already draws them.
        it.rect = QRectF(v->Left, v->Top, v->Width, v->Height);
        it.frameTyp = 0;
        it.fill = QColor();
        return true;
    }
    return false; // unknown or data-less kinds print nothing
}

// Lays out a band's objects relative to the band and returns its height, stretched or not.
double Preparer::layoutObjects(Node* band, QVector<PreparedItem>& items)
{
    const double designH = lookOf(band).rect.height();
    const bool stretchBand = lookOf(band).stretched;
    double height = designH;
    // An object moves down by the most that an object above it grew. The
    // growths kept are those no higher one outgrew: their deltas rise with
    // their bottoms, so the one just above an object tells its shift.
    std::map<double, double> grows; // design bottom -> growth
    auto shiftAt = [&grows](double top) {
        // The shift is the growth kept at the lowest design bottom not below the top plus half a
        // pixel.
        const auto above = grows.upper_bound(top + 0.5);
        return above == grows.begin() ? 0.0 : std::prev(above)->second;
    };
    // Growths of 10 at bottom 20 and 5 at bottom 40 keep only the 10, so an object at 45 moves 10;
    // had the second grown 15, objects at 45 would move 15.
    auto addGrowth = [&grows, &shiftAt](double bottom, double delta) {
        if (shiftAt(bottom - 0.5) >= delta) return;
        auto it = grows.lower_bound(bottom);
        while (it != grows.end() && it->second <= delta) it = grows.erase(it);
        grows[bottom] = delta;
    };
    QVector<Node*> nodes; // of the items, in step
    items.reserve(qsizetype(band->children.size()));
    for (auto& oc : band->children) {
        Node* o = oc.get();
        // Visibility is read before and again after the events, since a script or the host may
        // hide the object.
        if (!lookOf(o).visible) continue;
        fire(o, QStringLiteral("OnBeforePrint"));
        if (r_.onBeforeObjectPrint) r_.onBeforeObjectPrint(*o);
        if (!lookOf(o).visible) continue;
        // Subreports are only collected here; printOneBand runs them once the band is placed.
        if (o->className == u"TfrxSubreport") {
            pendingSubreports_.append(o);
            continue;
        }
        if (o->className == u"TfrxDBCrossView" || o->className == u"TfrxCrossView") {
            const double bottom = crossTab(o, items);
            height = std::max(height, bottom); // a cross-tab always takes the room it needs
            // The cross-tab's items have no node; nulls keep the node list in step with the items
            // for the smMaxHeight pass.
            nodes.resize(items.size(), nullptr);
            continue;
        }
        PreparedItem it;
        if (!objectItem(o, it)) continue;
        const double designBottom = it.rect.bottom();
        // The object moves down before it is measured, so its own growth is added to its moved
        // position.
        it.rect.translate(0, shiftAt(it.rect.top()));
        const QString mode = lookOf(o).stretchMode;
        // Text stretches only when the band is Stretched and the object's mode is not
        // smDontStretch.
        if (it.kind == PreparedItem::Text && mode != u"smDontStretch" && stretchBand) {
            QFontMetricsF fm(it.font);
            int flags = it.wordWrap ? Qt::TextWordWrap : 0;
            // The text is measured within its width less the gaps and in practice unlimited
            // height; empty text counts as one line.
            const QRectF need = fm.boundingRect(QRectF(0, 0, std::max(1.0, it.rect.width() - 2 * it.gapX), 1e6), flags,
                                                it.text.isEmpty() ? QStringLiteral(" ") : it.text);
            const double h = std::ceil(need.height() + 2 * it.gapY + 1);
            // smActualHeight may shrink an object to its text; the other modes only let it grow.
            if (mode == u"smActualHeight" || h > it.rect.height()) {
                addGrowth(designBottom, h - it.rect.height());
                it.rect.setHeight(h);
            }
        }
        // Only a stretched band grows beyond its design height.
        if (stretchBand) height = std::max(height, it.rect.bottom());
        items.append(std::move(it));
        nodes.append(o);
        // Objects that print nothing get no OnAfterPrint.
        fire(o, QStringLiteral("OnAfterPrint"));
    }
    // smMaxHeight objects reach the band's bottom
    if (stretchBand)
        for (int i = 0; i < nodes.size(); ++i)
            if (nodes[i] && lookOf(nodes[i]).stretchMode == u"smMaxHeight") items[i].rect.setBottom(height);
    // Objects in smMaxHeight end at the band's final bottom.
    return height;
}

QString Preparer::reportTitle() const
{
    // The message names the loaded file when there is one.
    const QString file = QFileInfo(r_.fileName_).fileName();
    return file.isEmpty() ? QStringLiteral("The report") : QStringLiteral("The report \"%1\"").arg(file);
}

// A report that would print for ever (subreports of subreports, a row count
// of billions) ends here, before it takes all the memory or time.
void Preparer::countPrinted(qsizetype things)
{
    printed_ += things;
    // Items still under the limit go on; the first count over it sets the error and stops.
    if (printed_ <= limit_.items) return;
    error = QStringLiteral("%1 prints more than %2 bands and objects; preparing stopped").arg(reportTitle()).arg(limit_.items);
    // The setting that holds the limit is named in the message when there is one.
    if (!limit_.setting.isEmpty()) error += QStringLiteral(" (%1)").arg(limit_.setting);
    error += u'.';
    throw Stop{};
}

// A band, then its child, then the child's child: a chain that comes back to
// a band of its own would never end, so it ends the prepare there.
void Preparer::printBand(Node* band)
{
    QVarLengthArray<Node*, 4> chain;
    // A null band prints nothing, so callers pass optional bands straight in.
    while (band) {
        // A chain A → B → A is reported as "A -> B -> A".
        if (std::find(chain.cbegin(), chain.cend(), band) != chain.cend()) {
            QStringList names;
            for (Node* b : chain) names << b->name();
            names << band->name();
            error = QStringLiteral("%1 cannot be prepared: the band %2 comes back to itself through its child bands (%3).")
                        .arg(reportTitle(), band->name(), names.join(QStringLiteral(" -> ")));
            throw Stop{};
        }
        chain.append(band);
        // printOneBand returns the next band of the chain.
        band = printOneBand(band);
    }
}

Node* Preparer::printOneBand(Node* band)
{
    // a hidden band's run counts too: billions of rows of one would never end
    countPrinted(1);
    // A band already hidden fires no events.
    if (!lookOf(band).visible) return nullptr;
    // The enclosing band is restored on every return, as subreports and page breaks print bands
    // inside this one.
    Node* outer = currentBand_;
    currentBand_ = band;
    fire(band, QStringLiteral("OnBeforePrint"));
    if (!lookOf(band).visible) {
        currentBand_ = outer;
        return nullptr;
    }
    const Band kind = bandOf(band->className);
    // Page bands are placed by startPage and endPage and never break the page.
    const bool pageBand = kind == PageHeader || kind == PageFooter || kind == ColumnHeader || kind == ColumnFooter || kind == Overlay;
    // data, headers, footers and groups run down the columns; the rest spans the page below them
    const bool columnBand = columns_ > 1 && (isDataBand(kind) || kind == Header || kind == Footer || kind == GroupHeader || kind == GroupFooter);
    // A band spanning the page goes below the lowest column, and the next columns start again from
    // the first.
    if (columns_ > 1 && !pageBand && !columnBand && pageOpen_) {
        y_ = std::max(y_, columnBottom_);
        column_ = 0;
    }
    // StartNewPage is ignored on an empty page, so no blank page appears.
    if (!pageBand && pageOpen_ && !pageEmpty_ && lookOf(band).startNewPage) {
        endPage();
        startPage();
    }
    QVector<PreparedItem> items;
    // The band is laid out before the fit test, so a stretched height is what must fit.
    const double h = layoutObjects(band, items);
    countPrinted(items.size());
    // A band that does not fit moves to the next column when one is left and the current one has
    // something in it, else to a new page; on an empty page it prints anyway, so an oversized band
    // cannot break pages for ever.
    if (!pageBand && pageOpen_ && !pageEmpty_ && y_ + h > bottomLimit() + 0.01) {
        if (columnBand && column_ + 1 < columns_ && y_ > columnTop_ + 0.01) {
            ++column_;
            y_ = columnTop_;
        } else {
            endPage();
            startPage();
        }
    }
    // The band's x is the left margin, the subreport offset, the column offset and its own Left:
    // with a margin of 37.8 px, column 1 of 350 px and Left 0, it is 387.8.
    const double x = left_ + subX_ + (columnBand ? column_ * columnWidth_ : 0) + lookOf(band).rect.left();
    PreparedPage& page = pages.last();
    for (PreparedItem& it : items) {
        it.rect.translate(x, y_);
        page.items.append(std::move(it));
    }
    // Subreports are placed from the band's top, at their own Top below it.
    const double bandTop = y_;
    y_ += h;
    if (!pendingSubreports_.isEmpty()) {
        const QVector<Node*> subs = std::exchange(pendingSubreports_, {});
        const double after = y_;
        double lowest = after;
        for (Node* sub : subs) {
            y_ = bandTop + sub->number(QStringLiteral("Top"));
            // The x passed is without the left margin, since printOneBand adds left_ to subX_
            // again.
            runSubreport(sub, x - left_ + sub->number(QStringLiteral("Left")));
            lowest = std::max(lowest, y_);
        }
        // The next band goes below both the band and its lowest subreport.
        y_ = lowest;
    }
    if (columnBand) columnBottom_ = std::max(columnBottom_, y_);
    if (!pageBand) pageEmpty_ = false;
    // Every row of a data band feeds the totals bound to its name.
    if (isDataBand(kind)) {
        const QString name = lookOf(band).name;
        for (Aggregate& a : aggs_) {
            if (a.band.compare(name, Qt::CaseInsensitive) != 0) continue;
            if (a.fn == Aggregate::Count) {
                ++a.count;
                continue;
            }
            Variant v;
            try {
                v = eval(a.expression);
            } catch (const pascal::ScriptError& ex) {
                error = QStringLiteral("%1: error in aggregate over %2: %3").arg(a.owner ? a.owner->name() : QString(), name,
                                                                                QString::fromUtf8(ex.what()));
                throw Stop{};
            }
            // Null values and strings that are not numbers are skipped and not counted, so Avg
            // divides only by the values used.
            if (v.isNullOrEmpty()) continue;
            double d = 0;
            if (v.isString()) {
                if (!parseNumber(v.rawString(), d)) continue;
            } else {
                d = v.toDouble();
            }
            a.sum += d;
            // The first value counted sets both min and max.
            a.min = a.count ? std::min(a.min, d) : d;
            a.max = a.count ? std::max(a.max, d) : d;
            ++a.count;
        }
    }
    // the band's own totals start again for the next group, page or footer
    for (Aggregate& a : aggs_)
        if (a.owner && a.owner->parent == band) a.reset();
    // OnAfterPrint comes after the totals, so it sees them with this row included.
    fire(band, QStringLiteral("OnAfterPrint"));
    currentBand_ = outer;
    const QString child = lookOf(band).child;
    // The child is looked up by name among the current page's bands.
    return child.isEmpty() ? nullptr : bandByName(child);
}

void Preparer::runSection(Section& s)
{
    // Rows come from the data set, or without one from RowCount, which prints the band that many
    // times.
    TfrxDBDataset* ds = dataSetOf(s.data);
    const int rowCount = s.data->integer(QStringLiteral("RowCount"));
    if (!ds && rowCount <= 0) return;
    // Every run starts from the first record, so a detail section prints its data set in full for
    // each master row.
    if (ds) ds->first();
    auto atEnd = [&](int row) { return ds ? ds->eof() : row >= rowCount; };
    if (atEnd(0)) {
        // With no rows, only PrintIfDetailEmpty prints the data band once; header and footer are
        // skipped.
        if (s.data->flag(QStringLiteral("PrintIfDetailEmpty"))) printBand(s.data);
        return;
    }
    // Conditions are rewritten once per change of their band, not per row;
    // one holding a total is rewritten each time, as that starts a new total.
    QHash<Node*, std::pair<quint32, QString>> rewritten;
    auto condition = [&](Node* g, const QString& cond) {
        const auto it = rewritten.constFind(g);
        if (it != rewritten.cend() && it->first == g->version) return it->second;
        // Comparing the count of totals shows whether rewriting added one.
        const size_t totals = aggs_.size();
        const QString r = rewrite(cond, nullptr);
        if (aggs_.size() == totals) rewritten.insert(g, {g->version, r});
        return r;
    };
    auto groupValues = [&]() {
        QStringList v;
        for (Node* g : s.groupHeaders) {
            const QString cond = g->attr(QStringLiteral("Condition"));
            try {
                v << (cond.isEmpty() ? QString() : eval(condition(g, cond)).toString());
            } catch (const pascal::ScriptError& ex) {
                error = QStringLiteral("%1: error in condition %2: %3").arg(g->name(), cond, QString::fromUtf8(ex.what()));
                throw Stop{};
            }
        }
        return v;
    };
    // Header and all group headers print before the first row.
    printBand(s.header);
    for (Node* g : s.groupHeaders) printBand(g);
    int row = 0;
    const int savedLine = line_;
    while (!atEnd(row)) {
        // Line# counts rows of this section from 1.
        line_ = row + 1;
        printBand(s.data);
        for (Section* d : s.details) runSection(*d);
        // look ahead: which groups end after this row
        const QStringList now = groupValues();
        // The group values of the current row are taken before moving to the next one.
        if (ds) ds->next();
        ++row;
        // changed is the outermost group whose value changes; at the end every group closes: with
        // groups Country and City, (A, X) followed by (A, Y) gives 1, printing City's footer and
        // then City's header.
        int changed = int(s.groupHeaders.size());
        if (atEnd(row)) {
            changed = 0;
        } else {
            const QStringList next = groupValues();
            for (int i = 0; i < now.size(); ++i)
                if (now[i] != next[i]) { changed = i; break; }
        }
        if (changed < s.groupHeaders.size()) {
            // The footers are printed on the record that ends the group, then the next record is
            // restored.
            if (ds) ds->prior();
            // Footers close innermost first.
            for (qsizetype i = s.groupFooters.size() - 1; i >= changed; --i) printBand(s.groupFooters[i]);
            if (ds) ds->next();
            // New group headers print only when another row follows.
            if (!atEnd(row))
                for (qsizetype i = changed; i < s.groupHeaders.size(); ++i) printBand(s.groupHeaders[i]);
        }
    }
    // The footer sees the last record rather than the position past the end.
    if (ds) ds->prior();
    printBand(s.footer);
    // The outer section's Line# comes back after a detail section.
    line_ = savedLine;
}

void Preparer::runPage(Node* page)
{
    page_ = page;
    // Paper defaults to 210 × 297 mm with 10 mm margins.
    double w = page->number(QStringLiteral("PaperWidth"), 210), h = page->number(QStringLiteral("PaperHeight"), 297);
    const bool landscape = page->attr(QStringLiteral("Orientation")) == u"poLandscape";
    // Width and height are swapped when they disagree with the orientation: 210 × 297 marked
    // landscape becomes 297 × 210.
    if (landscape != (w > h)) std::swap(w, h);
    size_ = QSizeF(w * kMmToPx, h * kMmToPx);
    left_ = leftBase_ = page->number(QStringLiteral("LeftMargin"), 10) * kMmToPx;
    right_ = rightBase_ = page->number(QStringLiteral("RightMargin"), 10) * kMmToPx;
    // Columns are held between 1 and 100; without ColumnWidth each is the printable width divided
    // by their number.
    columns_ = std::clamp(page->integer(QStringLiteral("Columns"), 1), 1, 100);
    columnWidth_ = page->number(QStringLiteral("ColumnWidth"), 0) * kMmToPx;
    if (columnWidth_ <= 0) columnWidth_ = (size_.width() - left_ - right_) / columns_;
    top_m_ = page->number(QStringLiteral("TopMargin"), 10) * kMmToPx;
    bottom_ = page->number(QStringLiteral("BottomMargin"), 10) * kMmToPx;
    buildSections(page);
    // totals are found before any row prints, so they count every row
    findTotals(page);
    firstPage_ = true;
    // The page's OnBeforePrint runs after the sections and totals are set up and before the first
    // page starts.
    fire(page, QStringLiteral("OnBeforePrint"));
    startPage();
    for (Section* s : top_) runSection(*s);
    printBand(summary_);
    endPage();
}

void Preparer::findTotals(Node* page)
{
    page->walk([this](Node* n) {
        // Parsing registers a memo's totals through rewrite; the cache then keeps them from being
        // registered twice. Other objects' totals are registered when they first print.
        if (n->className == u"TfrxMemoView" || n->className == u"TfrxSysMemoView") segments(n);
    });
}

// A subreport runs its page's bands inside the current page, at its place;
// page breaks use the outer page's header and footer.
void Preparer::runSubreport(Node* sub, double x)
{
    Node* page = nullptr;
    // When several pages share the name, the last one is used.
    for (auto& pc : r_.root_->children)
        if (pc->className == u"TfrxReportPage" && pc->name().compare(sub->attr(QStringLiteral("Page")), Qt::CaseInsensitive) == 0)
            page = pc.get();
    // Nesting stops at 8 levels; the subreport then prints nothing.
    if (!page || subDepth_ >= 8) return; // a subreport of itself would never end
    ++subDepth_;
    // The outer page's structure is moved aside and restored afterwards, so the outer section loop
    // continues where it was.
    QVector<Node*> bands = std::move(bands_);
    std::deque<Section> sections = std::move(sections_);
    QVector<Section*> top = std::move(top_);
    Node *title = title_, *summary = summary_, *ph = pageHeader_, *pf = pageFooter_, *ch = columnHeader_, *cf = columnFooter_,
         *ov = overlay_;
    const double savedX = subX_;
    const int savedColumns = columns_;
    buildSections(page);
    findTotals(page);
    // The outer page's header, footer and overlay stay in force; the subreport page supplies only
    // its title, data sections and summary.
    pageHeader_ = ph;
    pageFooter_ = pf;
    columnHeader_ = ch;
    columnFooter_ = cf;
    overlay_ = ov;
    subX_ = x;
    // A subreport prints in one column.
    columns_ = 1;
    printBand(title_);
    for (Section* s : top_) runSection(*s);
    printBand(summary_);
    bands_ = std::move(bands);
    sections_ = std::move(sections);
    top_ = std::move(top);
    title_ = title;
    summary_ = summary;
    subX_ = savedX;
    columns_ = savedColumns;
    --subDepth_;
}

// A cross-tab of a data set: rows and columns nested by their fields, a
// value per cell field by its function, totals per group and grand totals.
double Preparer::crossTab(Node* o, QVector<PreparedItem>& items)
{
    TfrxDBDataset* ds = dataSetOf(o);
    // A list is read from "Key.Text" or "Key", one item per line; commas split too when asked.
    auto list = [&](const QString& key, bool commas) {
        QString t = o->attr(key + QStringLiteral(".Text"), o->attr(key));
        t.replace(u'\r', u'\n');
        if (commas) t.replace(u',', u'\n');
        QStringList out;
        for (const QString& line : t.split(u'\n', Qt::SkipEmptyParts))
            if (!line.trimmed().isEmpty()) out << line.trimmed();
        return out;
    };
    const QStringList rowFields = list(QStringLiteral("RowFields"), false),
                      colFields = list(QStringLiteral("ColumnFields"), false);
    const double top = o->number(QStringLiteral("Top")), left = o->number(QStringLiteral("Left"));
    // Without data or fields the cross-tab adds nothing and the band keeps its height.
    if (!ds || rowFields.isEmpty() || colFields.isEmpty()) return top;
    auto columnsOf = [&](const QStringList& fields) {
        QVector<int> out;
        for (const QString& f : fields) out << ds->columnIndex(f);
        return out;
    };
    const QVector<int> rc = columnsOf(rowFields), cc = columnsOf(colFields);
    // Any unknown row or column field leaves the cross-tab out.
    if (rc.contains(-1) || cc.contains(-1)) return top;
    // A cell field the data set lacks is left out; with none the cells count records.
    const QStringList named = list(QStringLiteral("CellFields"), false);
    const QStringList functionNames = list(QStringLiteral("CellFunctions"), true);
    QStringList cellFields;
    QVector<int> vc;
    QVector<CrossFunction> functions;
    // Functions pair with the named fields by position, so a field the data set lacks takes its
    // function out with it.
    for (int f = 0; f < named.size(); ++f)
        if (const int c = ds->columnIndex(named[f]); c >= 0) {
            cellFields << named[f];
            vc << c;
            functions << crossFunctionOf(functionNames.value(f));
        }

    QVector<CrossRecord> records;
    // The record position is restored after reading, so the band printing the cross-tab keeps its
    // row.
    const int saved = ds->recNo();
    for (ds->first(); !ds->eof(); ds->next()) {
        CrossRecord rec;
        for (int c : rc) rec.rowKeys << ds->value(c).toString();
        for (int c : cc) rec.columnKeys << ds->value(c).toString();
        for (int c : vc) rec.values << ds->value(c);
        records << std::move(rec);
    }
    ds->setRecNo(saved);
    // Cell values are formatted with the cross-tab object's own display format.
    const CrossTable table = layCrossTab(int(rowFields.size()), int(colFields.size()), cellFields, functions, records,
                                         [&](const Variant& v) { return display(o, v); });

    const double w = o->number(QStringLiteral("CellWidth"), 80), h = o->number(QStringLiteral("CellHeight"), 20);
    const QFont font = fontOf(o);
    for (const CrossCell& c : table.cells) {
        PreparedItem it;
        it.kind = PreparedItem::Text;
        // Cells sit on a grid of CellWidth × CellHeight, 80 × 20 by default: row 2, column 3
        // becomes (left + 240, top + 40, 80, 20).
        it.rect = QRectF(left + c.column * w, top + c.row * h, c.columnSpan * w, c.rowSpan * h);
        it.text = c.text;
        it.font = font;
        // Headers and totals are bold; column headers are centred, values and totals
        // right-aligned, the rest left.
        it.font.setBold(c.kind != CrossCell::Value);
        it.hAlign = c.kind == CrossCell::ColumnHeader ? 2 : (c.kind == CrossCell::Value || c.kind == CrossCell::Total ? 1 : 0);
        it.vAlign = 2;
        it.wordWrap = false;
        it.frameTyp = 15;
        it.frameColor = Qt::gray;
        items.append(it);
    }
    // The bottom is measured from the cross-tab's Top, in the band's coordinates.
    return top + table.rows * h;
}

void Preparer::run()
{
    try {
        // Pages that a subreport names are printed only through it; invisible pages are skipped
        // too.
        QSet<QString> subPages; // pages printed by subreports only
        r_.root_->walk([&](Node* n) {
            if (n->className == u"TfrxSubreport") subPages.insert(n->attr(QStringLiteral("Page")).toLower());
        });
        for (auto& pc : r_.root_->children)
            if (pc->className == u"TfrxReportPage" && pc->flag(QStringLiteral("Visible"), true) && !subPages.contains(pc->name().toLower()))
                runPage(pc.get());
    } catch (const Stop&) {
    } catch (const pascal::ScriptError& ex) {
        // Stop carries its message in error already; a script error that escapes is recorded here.
        error = QString::fromUtf8(ex.what());
    }
}

// ---------------------------------------------------------------- TfrxReport

bool TfrxReport::CheckScript(QString& position, QString& message)
{
    // Compiling only: no script runs and no page is made.
    Preparer p(*this, 1, 0);
    if (p.setUpScript(false)) return true;
    position = p.scriptPosition;
    // Errors without a compile message, such as those before compiling, give the general error
    // text.
    message = p.scriptMessage.isEmpty() ? p.error : p.scriptMessage;
    return false;
}

bool TfrxReport::PrepareReport(bool clearLast)
{
    error_.clear();
    // Without clearLast new pages are added after the existing ones and numbered after them.
    if (clearLast) pages_.clear();
    const int base = int(pages_.size()) + 1;
    bool twoPasses = false;
    // TotalPages# anywhere in the model needs a counting pass first, because the total is known
    // only after laying out.
    root_->walk([&](Node* n) {
        for (const auto& a : n->attrs)
            if (a.second.contains(QLatin1String("TotalPages#"), Qt::CaseInsensitive)) twoPasses = true;
    });
    int total = 0;
    for (int pass = twoPasses ? 0 : 1; pass < 2; ++pass) {
        // The counting pass gets a total of 0; the second gets its page count: with base 1 and 5
        // counted pages, TotalPages# prints 5.
        Preparer p(*this, base, base - 1 + total);
        if (!p.setUpScript()) {
            error_ = p.error;
            return false;
        }
        // Dialogs run only in the first pass; the answers written into the model carry over to the
        // second.
        if (pass == (twoPasses ? 0 : 1)) {
            try {
                if (!p.runDialogs()) return false; // cancelled
            } catch (...) {
                error_ = p.error;
                return false;
            }
        }
        const auto progress = onProgress;
        // The counting pass reports no progress, so progress is shown only once.
        if (pass == 0) onProgress = nullptr;
        p.run();
        onProgress = progress;
        if (!p.error.isEmpty()) {
            error_ = p.error;
            return false;
        }
        total = int(p.pages.size());
        // Only the final pass's pages are kept, added after any existing ones.
        if (pass == 1) pages_ += p.pages;
    }
    return true;
}

} // namespace kestro::report
