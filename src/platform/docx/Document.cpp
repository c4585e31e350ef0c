/*
 * Edits the main part of a .docx package through a flat text view. Each body paragraph, including
 * those in tables, content controls and custom XML, becomes text ending in '\r', plus character 7
 * after a cell's last paragraph. Positions in that text map back to w:t, w:tab, w:br and w:cr
 * nodes. rebuild recomputes the whole map, and refreshParagraph recomputes one paragraph and the
 * starts after it; each edit runs one of them before the next position is used. toBytes and save
 * write the XML, relationships and content types back, and drop macro parts when the extension
 * does not keep them.
 */
#include "platform/docx/Document.h"

#include "platform/files/AtomicFile.h"
#include "platform/docx/Picture.h"
#include "platform/docx/Xml.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cstring>

namespace kestro::docx {

namespace {

// Only element nodes match, and names are compared with their prefix as written, such as "w:p".
bool is(pugi::xml_node n, const char* name) { return n.type() == pugi::node_element && std::strcmp(n.name(), name) == 0; }

bool isOneOf(pugi::xml_node n, std::initializer_list<const char*> names)
{
    for (const char* name : names)
        if (is(n, name)) return true;
    return false;
}

QString textOf(pugi::xml_node t) { return QString::fromUtf8(t.text().get()); }

void setText(pugi::xml_node t, const QString& s)
{
    t.text().set(s.toUtf8().constData());
    // leading, trailing and double spaces would otherwise be dropped by readers
    if (!t.attribute("xml:space")) t.append_attribute("xml:space") = "preserve";
}

// A w:t holding tabs or breaks becomes w:t, w:tab and w:br siblings.
void expandControls(pugi::xml_node t)
{
    const QString s = textOf(t);
    // Characters 9, 11 and 12 stand for a tab, a line break and a page break in this view; a w:t
    // without any of them is left alone.
    if (!s.contains(u'\t') && !s.contains(QChar(11)) && !s.contains(QChar(12))) return;
    pugi::xml_node run = t.parent();
    QString piece;
    const auto flush = [&] {
        if (piece.isEmpty()) return;
        setText(run.insert_child_before("w:t", t), piece);
        piece.clear();
    };
    // "a\tb" becomes w:t "a", w:tab and w:t "b" inserted before t, and then t itself is removed.
    for (QChar c : s) {
        if (c == u'\t' || c == QChar(11) || c == QChar(12)) {
            flush();
            pugi::xml_node n = run.insert_child_before(c == u'\t' ? "w:tab" : "w:br", t);
            if (c == QChar(12)) n.append_attribute("w:type") = "page";
        } else {
            piece += c;
        }
    }
    flush();
    run.remove_child(t);
}

// Property elements stay with their element on both sides of a split.
bool isProperties(pugi::xml_node n)
{
    const char* name = n.name();
    const size_t len = std::strlen(name);
    // Any element whose name is longer than two characters and ends in "Pr", such as w:rPr, w:pPr
    // or w:tcPr.
    return n.type() == pugi::node_element && len > 2 && std::strcmp(name + len - 2, "Pr") == 0;
}

// A run left with its properties alone goes.
void removeIfEmptyRun(pugi::xml_node run)
{
    // Only w:r runs go, and only when nothing but w:rPr is left; a run still holding a drawing or
    // anything else stays.
    if (!is(run, "w:r")) return;
    for (pugi::xml_node c : run.children())
        if (c.type() == pugi::node_element && !is(c, "w:rPr")) return;
    run.parent().remove_child(run);
}

// Drawings are numbered through the document; the highest number used.
int lastDrawingId(const pugi::xml_document& xml)
{
    int last = 0;
    // docPr is matched by local name in any namespace; with no drawings the result is 0, so the
    // first new id is 1.
    for (const pugi::xpath_node& n : xml.select_nodes("//*[local-name()='docPr']")) last = std::max(last, n.node().attribute("id").as_int());
    return last;
}

void preorder(pugi::xml_node n, std::vector<pugi::xml_node>& out)
{
    // Node first, then its children in document order; a node and its deep copy give lists of the
    // same shape, so their indices correspond.
    out.push_back(n);
    for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling()) preorder(c, out);
}

// The five parts of a minimal package used by blank(): content types, root and document
// relationships, a body with one empty paragraph and section properties, and a Normal style.
const char* kBlankTypes =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
    R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
    R"(<Default Extension="xml" ContentType="application/xml"/>)"
    R"(<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>)"
    R"(<Override PartName="/word/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml"/>)"
    R"(</Types>)";
const char* kBlankRootRels =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/>)"
    R"(</Relationships>)";
const char* kBlankDocumentRels =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>)"
    R"(</Relationships>)";
const char* kBlankDocument =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main")"
    R"( xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships")"
    R"( xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing">)"
    R"(<w:body><w:p/><w:sectPr><w:pgSz w:w="11906" w:h="16838"/>)"
    R"(<w:pgMar w:top="1440" w:right="1440" w:bottom="1440" w:left="1440" w:header="708" w:footer="708" w:gutter="0"/>)"
    R"(</w:sectPr></w:body></w:document>)";
const char* kBlankStyles =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<w:styles xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">)"
    R"(<w:docDefaults><w:rPrDefault><w:rPr><w:sz w:val="22"/></w:rPr></w:rPrDefault></w:docDefaults>)"
    R"(<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/></w:style>)"
    R"(</w:styles>)";

QString mainPartOf(const Package& p, const QString& what)
{
    // The main part is the target of the package-level officeDocument relationship, and it must
    // also be present in the package.
    const QString main = Relationships(p, QString()).partOfType(reltype::officeDocument);
    if (main.isEmpty() || !p.has(main))
        throw DocxError(QStringLiteral("\"%1\" is not a readable document: it has no main document part").arg(what));
    return main;
}

} // namespace

// ---------------------------------------------------------------- making

Document::Document(Package p, const QString& what)
    : package_(std::move(p)), what_(what), mainPart_(mainPartOf(package_, what)), types_(package_, what), rels_(package_, mainPart_)
{
    parseXml(xml_, package_.part(mainPart_), mainPart_, what);
    // The body is checked before rebuild, so the text map always has a w:body to walk.
    if (!xml_.child("w:document").child("w:body"))
        throw DocxError(QStringLiteral("\"%1\" is not a readable document: its main part has no body").arg(what));
    rebuild();
}

std::unique_ptr<Document> Document::fromPackage(Package p, const QString& what)
{
    return std::unique_ptr<Document>(new Document(std::move(p), what));
}

std::unique_ptr<Document> Document::open(const QString& path, const PackageLimits& limits)
{
    // The path also serves as the name shown in errors.
    return fromPackage(Package::fromFile(path, limits), path);
}

std::unique_ptr<Document> Document::blank()
{
    Package p;
    p.setPart(QStringLiteral("[Content_Types].xml"), kBlankTypes);
    p.setPart(QStringLiteral("_rels/.rels"), kBlankRootRels);
    p.setPart(QStringLiteral("word/document.xml"), kBlankDocument);
    p.setPart(QStringLiteral("word/_rels/document.xml.rels"), kBlankDocumentRels);
    p.setPart(QStringLiteral("word/styles.xml"), kBlankStyles);
    return fromPackage(std::move(p), QStringLiteral("new document"));
}

// ---------------------------------------------------------------- the text map

void Document::rebuild()
{
    paragraphs_.clear();
    collectBlocks(xml_.child("w:document").child("w:body"));
    // Starts add up: paragraphs "Hi\r" and "\r" get starts 0 and 3, and length_ becomes 4.
    int at = 0;
    for (Paragraph& p : paragraphs_) {
        fillParagraph(p);
        p.start = at;
        at += int(p.text.size());
    }
    length_ = at;
    // The joined text is rebuilt only when text() is next asked for.
    textStale_ = true;
}

void Document::collectBlocks(pugi::xml_node container)
{
    // Only block containers are entered; other children, such as w:sectPr, add nothing.
    for (pugi::xml_node n : container.children()) {
        if (is(n, "w:p")) {
            paragraphs_.push_back(Paragraph{n});
        } else if (is(n, "w:tbl") || is(n, "w:tr")) {
            collectBlocks(n);
        } else if (is(n, "w:tc")) {
            const size_t before = paragraphs_.size();
            collectBlocks(n);
            // The last paragraph of each cell gets a second terminator, so a cell holding "x"
            // reads x, '\r', then character 7; a cell without paragraphs marks nothing.
            if (paragraphs_.size() > before) paragraphs_.back().terminators = 2;
        } else if (is(n, "w:sdt")) {
            // Only w:sdtContent is entered, so the control's properties add no text.
            collectBlocks(n.child("w:sdtContent"));
        } else if (is(n, "w:customXml")) {
            collectBlocks(n);
        }
    }
}

namespace {
// Collects a paragraph's visible text and, for each piece, its node, its length and whether it is
// editable w:t text. fields is a stack of nested complex fields; while any open field is still
// before its separate, runs add nothing, so only field results count as text.
struct Filler {
    QString& text;
    std::vector<std::pair<pugi::xml_node, std::pair<int, bool>>>& segments;
    std::vector<bool> fields;   // per open field: true while in its code

    bool inCode() const { return std::find(fields.begin(), fields.end(), true) != fields.end(); }
    void add(pugi::xml_node n, const QString& s, bool isText)
    {
        // Empty pieces get no segment, so no segment has zero length.
        if (s.isEmpty()) return;
        segments.push_back({n, {int(s.size()), isText}});
        text += s;
    }
    void inlines(pugi::xml_node parent)
    {
        // Inline wrappers not listed, such as w:del and w:moveFrom, are not entered, so their text
        // is not in the view.
        for (pugi::xml_node c : parent.children()) {
            if (is(c, "w:r")) run(c);
            else if (is(c, "w:sdt")) inlines(c.child("w:sdtContent"));
            else if (isOneOf(c, {"w:hyperlink", "w:ins", "w:moveTo", "w:smartTag", "w:customXml", "w:fldSimple", "w:dir", "w:bdo"}))
                inlines(c);
        }
    }
    void run(pugi::xml_node r)
    {
        for (pugi::xml_node c : r.children()) {
            if (is(c, "w:fldChar")) {
                const char* type = c.attribute("w:fldCharType").value();
                // Fields live per paragraph: a begin with no end stays open to the paragraph's
                // end, and a separate or end with no open field is ignored.
                if (std::strcmp(type, "begin") == 0) fields.push_back(true);
                else if (std::strcmp(type, "separate") == 0 && !fields.empty()) fields.back() = false;
                else if (std::strcmp(type, "end") == 0 && !fields.empty()) fields.pop_back();
                continue;
            }
            if (inCode()) continue;
            // w:br gives character 12 for a page break and 11 otherwise; w:cr always gives 11.
            if (is(c, "w:t")) add(c, textOf(c), true);
            else if (is(c, "w:tab")) add(c, QStringLiteral("\t"), false);
            else if (is(c, "w:cr")) add(c, QString(QChar(11)), false);
            else if (is(c, "w:br"))
                add(c, QString(QChar(std::strcmp(c.attribute("w:type").value(), "page") == 0 ? 12 : 11)), false);
        }
    }
};
} // namespace

void Document::fillParagraph(Paragraph& p) const
{
    p.text.clear();
    p.segments.clear();
    std::vector<std::pair<pugi::xml_node, std::pair<int, bool>>> found;
    Filler f{p.text, found, {}};
    f.inlines(p.node);
    // Segment offsets are paragraph-local and follow one another: pieces of length 3, 1 and 2 get
    // offsets 0, 3 and 4, and content becomes 6, the length before the terminators.
    int at = 0;
    for (const auto& [node, info] : found) {
        p.segments.push_back(Segment{at, info.first, node, info.second});
        at += info.first;
    }
    p.content = at;
    p.text += u'\r';
    if (p.terminators == 2) p.text += QChar(7);
}

void Document::refreshParagraph(size_t i)
{
    Paragraph& p = paragraphs_[i];
    const int before = int(p.text.size());
    fillParagraph(p);
    const int delta = int(p.text.size()) - before;
    // Only the starts after i move: when paragraph 2 grows by 5, paragraphs 3 and on and length_
    // all gain 5.
    if (delta)
        for (size_t j = i + 1; j < paragraphs_.size(); ++j) paragraphs_[j].start += delta;
    length_ += delta;
    textStale_ = true;
}

const QString& Document::text() const
{
    // The cache is filled on demand and marked stale by rebuild and refreshParagraph.
    if (textStale_) {
        text_.clear();
        text_.reserve(length_);
        for (const Paragraph& p : paragraphs_) text_ += p.text;
        textStale_ = false;
    }
    return text_;
}

size_t Document::paragraphAt(int pos) const
{
    // The last paragraph whose start is <= pos: with starts 0, 3 and 10, pos 5 gives 1 and pos 10
    // gives 2; an empty list gives 0, so callers check for that first.
    auto it = std::upper_bound(paragraphs_.begin(), paragraphs_.end(), pos, [](int v, const Paragraph& p) { return v < p.start; });
    return it == paragraphs_.begin() ? 0 : size_t(it - paragraphs_.begin() - 1);
}

void Document::checkPosition(int pos) const
{
    // pos equal to length_ is allowed; it means after the last terminator.
    if (pos < 0 || pos > length_)
        throw DocxError(QStringLiteral("Position %1 is outside the document text (0..%2)").arg(pos).arg(length_));
    if (paragraphs_.empty()) throw DocxError(QStringLiteral("The document has no paragraph to put text in"));
}

std::pair<size_t, int> Document::place(int pos) const
{
    checkPosition(pos);
    // Position length_ is moved into the last paragraph, and any position among the terminators
    // moves to the content end, so text goes before the '\r': for "ab\r" at 0, pos 2 and pos 3
    // both give offset 2.
    const size_t i = paragraphAt(std::min(pos, length_ - 1));
    return {i, std::min(pos - paragraphs_[i].start, paragraphs_[i].content)};
}

int Document::find(const QString& needle, int from) const
{
    // Each paragraph's content is searched from its local offset, ignoring case; a match never
    // spans paragraphs or terminators, and an empty needle gives -1.
    if (needle.isEmpty()) return -1;
    from = std::max(from, 0);
    for (size_t i = paragraphs_.empty() ? 0 : paragraphAt(from); i < paragraphs_.size(); ++i) {
        const Paragraph& p = paragraphs_[i];
        const int local = std::max(0, from - p.start);
        // A from that lies among this paragraph's terminators moves the search on to the next
        // paragraph.
        if (local >= p.content) continue;
        const qsizetype hit = QStringView(p.text).left(p.content).indexOf(needle, local, Qt::CaseInsensitive);
        if (hit >= 0) return p.start + int(hit);
    }
    return -1;
}

// ---------------------------------------------------------------- edits

void Document::insertPlain(size_t i, int at, const QString& text)
{
    if (text.isEmpty()) return;
    Paragraph& p = paragraphs_[i];
    pugi::xml_node t;
    int k = 0;
    // Choosing the w:t: inside a text segment, at the offset; at a tab or break, a new w:t before
    // it in the same run; past the last segment, the end of the last text or a new w:t after the
    // last non-text. Either way the text takes that run's formatting.
    const auto hit = std::find_if(p.segments.begin(), p.segments.end(), [&](const Segment& s) { return s.at <= at && at < s.at + s.length; });
    if (hit != p.segments.end()) {
        if (hit->isText) {
            t = hit->node;
            k = at - hit->at;
        } else {
            t = hit->node.parent().insert_child_before("w:t", hit->node);
        }
    } else if (!p.segments.empty()) {
        const Segment& last = p.segments.back();
        if (last.isText) {
            t = last.node;
            k = last.length;
        } else {
            t = last.node.parent().insert_child_after("w:t", last.node);
        }
    } else {
        // an empty paragraph: a run in the format of its mark
        pugi::xml_node run = p.node.append_child("w:r");
        if (pugi::xml_node mark = p.node.child("w:pPr").child("w:rPr")) {
            pugi::xml_node props = run.append_copy(mark);
            // Revision markers are removed from the copied properties so the new run is not shown
            // as a tracked insertion, deletion or format change.
            for (const char* tracked : {"w:ins", "w:del", "w:rPrChange"}) props.remove_child(tracked);
        }
        t = run.append_child("w:t");
    }
    changed_ = true;
    QString s = textOf(t);
    s.insert(k, text);
    setText(t, s);
    // Tabs and breaks in the text become their own elements; p.segments is out of date from here
    // until refreshParagraph.
    expandControls(t);
}

void Document::removeRange(size_t i, int at, int length)
{
    Paragraph& p = paragraphs_[i];
    const int end = at + length;
    changed_ = true;
    // Segments are walked from the end, so earlier offsets stay valid; a tab or break in the
    // range, or a w:t left empty, is removed, together with its run if the run then holds only
    // properties.
    for (auto s = p.segments.rbegin(); s != p.segments.rend(); ++s) {
        const int lo = std::max(at, s->at), hi = std::min(end, s->at + s->length);
        if (lo >= hi) continue;
        pugi::xml_node run = s->node.parent();
        QString rest;
        if (s->isText) {
            rest = textOf(s->node);
            rest.remove(lo - s->at, hi - lo);
        }
        if (!rest.isEmpty()) {
            setText(s->node, rest);
            continue;
        }
        run.remove_child(s->node);
        removeIfEmptyRun(run);
    }
}

pugi::xml_node Document::splitParagraph(size_t i, int at)
{
    Paragraph& p = paragraphs_[i];
    pugi::xml_node split;   // the first node of the new paragraph; none: it starts empty
    // The paragraph is copied after itself and then trimmed: the original keeps what precedes
    // split, and the copy keeps split onwards. A cut inside a w:t splits it, so split starts
    // exactly at the offset. Past the last segment, split stays null and the copy keeps only its
    // w:pPr. paragraphs_ is out of date afterwards.
    const auto hit = std::find_if(p.segments.begin(), p.segments.end(), [&](const Segment& s) { return s.at <= at && at < s.at + s.length; });
    if (hit != p.segments.end()) {
        if (hit->isText && at > hit->at) {
            const QString s = textOf(hit->node);
            setText(hit->node, s.left(at - hit->at));
            split = hit->node.parent().insert_child_after("w:t", hit->node);
            setText(split, s.mid(at - hit->at));
        } else {
            split = hit->node;
        }
    }
    changed_ = true;
    pugi::xml_node next = p.node.parent().insert_copy_after(p.node, p.node);
    // ids that must stay unique
    next.remove_attribute("w14:paraId");
    next.remove_attribute("w14:textId");
    // a section ends with the second half
    p.node.child("w:pPr").remove_child("w:sectPr");
    if (!split) {
        for (pugi::xml_node c = next.first_child(); c;) {
            pugi::xml_node after = c.next_sibling();
            if (!is(c, "w:pPr")) next.remove_child(c);
            c = after;
        }
        return next;
    }
    std::vector<pugi::xml_node> mine, theirs;
    preorder(p.node, mine);
    preorder(next, theirs);
    // Both preorder lists have the same shape, so split's index in the original finds its twin in
    // the copy.
    pugi::xml_node split2 = theirs[size_t(std::find(mine.begin(), mine.end(), split) - mine.begin())];
    // In the original, every sibling after split and after each of its ancestors up to the
    // paragraph goes; then split itself goes, since it begins the second half.
    for (pugi::xml_node n = split; n != p.node; n = n.parent())
        while (n.next_sibling()) n.parent().remove_child(n.next_sibling());
    pugi::xml_node run = split.parent();
    run.remove_child(split);
    removeIfEmptyRun(run);
    // In the copy, every sibling before the twin and before its ancestors goes, except property
    // elements, so runs and hyperlinks keep their formatting.
    for (pugi::xml_node n = split2; n != next; n = n.parent())
        for (pugi::xml_node s = n.previous_sibling(); s;) {
            pugi::xml_node before = s.previous_sibling();
            if (!isProperties(s)) n.parent().remove_child(s);
            s = before;
        }
    return next;
}

int Document::insert(int pos, const QString& text)
{
    auto [i, at] = place(pos);
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    const QStringList pieces = text.split(breaks);
    // "a\nb" at offset 2 of "xyzw" gives "xya" and "bzw"; the return value is the position just
    // after the inserted text, here the start of "bzw" plus 1.
    for (qsizetype k = 0; k < pieces.size(); ++k) {
        if (k > 0) {
            splitParagraph(i, at);
            rebuild();
            ++i;
            at = 0;
        }
        insertPlain(i, at, pieces[k]);
        refreshParagraph(i);
        at += int(pieces[k].size());
    }
    return paragraphs_[i].start + at;
}

int Document::replace(int pos, int length, const QString& text)
{
    // Inserting first puts the new text in the run that held the first replaced character, so it
    // takes that formatting; the removal then covers length characters after it, within this
    // paragraph only.
    const int end = insert(pos, text);
    const size_t i = paragraphAt(end);
    removeRange(i, end - paragraphs_[i].start, length);
    refreshParagraph(i);
    return end;
}

void Document::replaceByPicture(int pos, int length, const Picture& picture)
{
    const PlacedPicture placed = placePicture(picture);
    checkPosition(pos);
    // The text is removed and the paragraph split at the gap; the drawing run goes at the start of
    // the second half, after its w:pPr.
    const size_t i = paragraphAt(pos);
    const int at = pos - paragraphs_[i].start;
    removeRange(i, at, length);
    refreshParagraph(i);
    pugi::xml_node next = splitParagraph(i, at);

    const QString media = package_.freeName(QStringLiteral("word/media/image"), u'.' + placed.extension);
    package_.setPart(media, placed.bytes);
    const QString folder = mainPart_.left(mainPart_.lastIndexOf(u'/') + 1);
    // The target is relative to the main part's folder when the image lies inside it, otherwise
    // absolute: main "word/document.xml" and media "word/media/image1.png" give
    // "media/image1.png".
    const QString id = rels_.add(QString::fromLatin1(reltype::image), media.startsWith(folder) ? media.mid(folder.size()) : u'/' + media);
    types_.ensureDefault(placed.extension, placed.contentType);

    // Drawing ids continue after the highest docPr id in the document.
    const int docPr = lastDrawingId(xml_) + 1;
    const QString name = media.mid(media.lastIndexOf(u'/') + 1);
    const QString xml = QStringLiteral(
        R"(<w:r><w:drawing><wp:anchor xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing" distT="0" distB="0" distL="0" distR="0" simplePos="0" relativeHeight="%1" behindDoc="0" locked="0" layoutInCell="1" allowOverlap="1">)"
        R"(<wp:simplePos x="0" y="0"/><wp:positionH relativeFrom="column"><wp:posOffset>0</wp:posOffset></wp:positionH>)"
        R"(<wp:positionV relativeFrom="paragraph"><wp:posOffset>0</wp:posOffset></wp:positionV>)"
        R"(<wp:extent cx="%2" cy="%3"/><wp:effectExtent l="0" t="0" r="0" b="0"/><wp:wrapTopAndBottom/>)"
        R"(<wp:docPr id="%1" name="Picture %1"/><wp:cNvGraphicFramePr><a:graphicFrameLocks xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" noChangeAspect="1"/></wp:cNvGraphicFramePr>)"
        R"(<a:graphic xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main"><a:graphicData uri="http://schemas.openxmlformats.org/drawingml/2006/picture">)"
        R"(<pic:pic xmlns:pic="http://schemas.openxmlformats.org/drawingml/2006/picture"><pic:nvPicPr><pic:cNvPr id="0" name="%4"/><pic:cNvPicPr/></pic:nvPicPr>)"
        R"(<pic:blipFill><a:blip xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" r:embed="%5"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill>)"
        R"(<pic:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="%2" cy="%3"/></a:xfrm><a:prstGeom prst="rect"><a:avLst/></a:prstGeom></pic:spPr></pic:pic>)"
        R"(</a:graphicData></a:graphic></wp:anchor></w:drawing></w:r>)")
                            .arg(docPr)
                            .arg(placed.cx)
                            .arg(placed.cy)
                            .arg(name.toHtmlEscaped(), id);
    const QByteArray bytes = xml.toUtf8();
    pugi::xml_document fragment;
    fragment.load_buffer(bytes.constData(), size_t(bytes.size()));
    pugi::xml_node props = next.child("w:pPr");
    if (props) next.insert_copy_after(fragment.first_child(), props);
    else next.prepend_copy(fragment.first_child());
    // The XML changed beyond one paragraph, so the whole map is rebuilt.
    rebuild();
}

// ---------------------------------------------------------------- another document's body

QString Document::relationTo(const Package& from, const QString& fromPart, const QString& id)
{
    // Carries one of the other document's relationships over and returns the id to use here; an id
    // the other document lacks, or an internal target missing from its package, is returned
    // unchanged.
    Relationships theirs(from, fromPart);
    Relationships::Rel rel;
    if (!theirs.find(id, &rel)) return id;
    if (rel.external) return rels_.add(rel.type, rel.target, true);
    const QString source = theirs.resolve(rel.target);
    if (!from.has(source)) return id;
    const qsizetype dot = source.lastIndexOf(u'.');
    // The copy gets a free name from the source name without its trailing digits:
    // "word/media/image3.png" gives stem "word/media/image" and suffix ".png".
    const QString stem = source.left(dot).remove(QRegularExpression(QStringLiteral("\\d+$")));
    const QString suffix = dot < 0 ? QString() : source.mid(dot);
    const QString part = package_.freeName(stem, suffix);
    package_.setPart(part, from.part(source));
    const QString folder = mainPart_.left(mainPart_.lastIndexOf(u'/') + 1);
    const ContentTypes theirTypes(from, QStringLiteral("inserted document"));
    const QString type = theirTypes.typeOf(source);
    if (!type.isEmpty()) {
        // Asking for the made-up name "x" + suffix finds the other package's Default for that
        // extension; when that default explains the type, we get the same default, and otherwise
        // the copy gets an override.
        if (theirTypes.typeOf(QStringLiteral("x") + suffix) == type) types_.ensureDefault(suffix.mid(1), type);
        else types_.setOverride(part, type);
    }
    return rels_.add(rel.type, part.startsWith(folder) ? part.mid(folder.size()) : u'/' + part);
}

int Document::insertDocument(int pos, const Document& other)
{
    const auto [i, at] = place(pos);
    // At offset 0 the blocks go before the paragraph itself; otherwise the paragraph is split and
    // they go before its second half.
    pugi::xml_node before = at == 0 ? paragraphs_[i].node : splitParagraph(i, at);

    // the top-level block holding the paragraph: blocks go beside it
    while (!is(before.parent(), "w:body") && !is(before.parent(), "w:tc") && !is(before.parent(), "w:sdtContent")) before = before.parent();
    pugi::xml_node container = before.parent();

    changed_ = true;
    QHash<QString, QString> ids;
    QSet<QString> styles;
    int docPr = lastDrawingId(xml_);
    // Each body element except w:sectPr is copied; each relationship id is mapped once through
    // relationTo and kept in ids, so two references to one image share one copy.
    for (pugi::xml_node block : other.xml_.child("w:document").child("w:body").children()) {
        if (block.type() != pugi::node_element || is(block, "w:sectPr")) continue;
        pugi::xml_node copy = container.insert_copy_before(block, before);
        std::vector<pugi::xml_node> nodes;
        preorder(copy, nodes);
        for (pugi::xml_node n : nodes) {
            if (n.type() != pugi::node_element) continue;
            // their list definitions are not carried, so no paragraph points at ours
            if (is(n, "w:pPr")) n.remove_child("w:numPr");
            if (isOneOf(n, {"w:pStyle", "w:rStyle", "w:tblStyle"})) styles.insert(QString::fromUtf8(n.attribute("w:val").value()));
            // Drawing ids in the copy continue after ours.
            if (std::strcmp(n.name(), "wp:docPr") == 0) n.attribute("id") = ++docPr;
            for (pugi::xml_attribute a : n.attributes()) {
                // Every attribute with the r: prefix is taken as a relationship id.
                if (std::strncmp(a.name(), "r:", 2) != 0) continue;
                const QString id = QString::fromUtf8(a.value());
                if (!ids.contains(id)) ids.insert(id, relationTo(other.package_, other.mainPart_, id));
                a = ids.value(id).toUtf8().constData();
            }
        }
    }

    // styles they use and we lack, with the styles those are based on
    const QString ourStylesPart = rels_.partOfType(reltype::styles);
    const QString theirStylesPart = Relationships(other.package_, other.mainPart_).partOfType(reltype::styles);
    if (!styles.isEmpty() && package_.has(ourStylesPart) && other.package_.has(theirStylesPart)) {
        pugi::xml_document ours, theirs;
        parseXml(ours, package_.part(ourStylesPart), ourStylesPart, what_);
        parseXml(theirs, other.package_.part(theirStylesPart), theirStylesPart, other.what_);
        pugi::xml_node ourRoot = ours.child("w:styles");
        bool added = false;
        QStringList wanted(styles.begin(), styles.end());
        QSet<QString> seen;
        // A worklist: each style we lack is copied, and the styles it names in basedOn, next and
        // link are queued after it; seen stops cycles, and styles we already have keep our version
        // without their links being followed.
        while (!wanted.isEmpty()) {
            const QString id = wanted.takeLast();
            if (seen.contains(id)) continue;
            seen.insert(id);
            const std::string key = id.toStdString();
            if (ourRoot.find_child_by_attribute("w:style", "w:styleId", key.c_str())) continue;
            pugi::xml_node style = theirs.child("w:styles").find_child_by_attribute("w:style", "w:styleId", key.c_str());
            if (!style) continue;
            ourRoot.append_copy(style);
            added = true;
            for (const char* link : {"w:basedOn", "w:next", "w:link"})
                if (pugi::xml_node l = style.child(link)) wanted << QString::fromUtf8(l.attribute("w:val").value());
        }
        if (added) package_.setPart(ourStylesPart, writeXml(ours));
    }
    rebuild();
    // The blocks went before this paragraph, so its start is the position just after the inserted
    // content; length_ - 1 when it is not found.
    for (const Paragraph& p : paragraphs_)
        if (p.node == before) return p.start;
    return length_ - 1;
}

// ---------------------------------------------------------------- writing

void Document::makeDocument()
{
    const QString type = types_.typeOf(mainPart_);
    // A macro template becomes a macro document; any other type becomes a plain document.
    types_.setOverride(mainPart_, QString::fromLatin1(type == QLatin1String(ctype::macroTemplate) ? ctype::macroDocument : ctype::document));
}

void Document::storeParts()
{
    // changed_ is cleared once the XML is in the package; relationships and content types write
    // only their own changes.
    if (changed_) package_.setPart(mainPart_, writeXml(xml_));
    changed_ = false;
    rels_.store(package_);
    types_.store(package_);
}

QByteArray Document::toBytes(const QString& extension)
{
    storeParts();
    const QString ext = extension.toLower();
    // The extension decides whether macro parts stay (docm, dotm) and which type the main part
    // gets: "DOTM" gives a macro template, and "docx" or any unknown extension gives a plain
    // document.
    const bool macros = ext == QLatin1String("docm") || ext == QLatin1String("dotm");
    const bool isTemplate = ext == QLatin1String("dotx") || ext == QLatin1String("dotm");
    // written from a copy: the document keeps its macros for a later save that wants them
    Package out = package_;
    // Content types and relationships are read again from the copy, which already holds what
    // storeParts just wrote.
    ContentTypes types(out, what_);
    Relationships rels(out, mainPart_);
    if (!macros) {
        // nothing of a macro project leaves with a document that is not meant
        // to hold one: not its parts, their relationships nor their types
        // (a file that still names one is taken for a macro document)
        const auto drop = [&](const QString& part) {
            out.removePart(Relationships::relsNameOf(part));
            out.removePart(part);
            types.removeOverride(part);
        };
        // Each part reached through a macros relationship goes, along with the parts its own
        // relationships target, their .rels files and their overrides.
        for (const QString& part : rels.removeType(reltype::macros)) {
            for (const QString& inner : Relationships(out, part).targets()) drop(inner);
            drop(part);
        }
        // Any part still typed as a macro part, by override or by default, goes too, and so do the
        // defaults giving that type.
        for (const char* type : ctype::macroParts) {
            for (const QString& part : out.names())
                if (types.typeOf(part).compare(QLatin1String(type), Qt::CaseInsensitive) == 0) drop(part);
            types.removeDefaultsOf(QString::fromLatin1(type));
        }
    }
    const char* main = macros ? (isTemplate ? ctype::macroTemplate : ctype::macroDocument) : (isTemplate ? ctype::template_ : ctype::document);
    types.setOverride(mainPart_, QString::fromLatin1(main));
    rels.store(out);
    types.store(out);
    return out.toBytes();
}

void Document::save(const QString& path)
{
    // The text after the last dot picks the format; a failed write carries writeFileAtomically's
    // error text into the DocxError.
    const QByteArray bytes = toBytes(path.mid(path.lastIndexOf(u'.') + 1));
    QString error;
    if (!writeFileAtomically(path, bytes, &error))
        throw DocxError(QStringLiteral("Cannot create file \"%1\". %2").arg(path, error));
}

} // namespace kestro::docx
