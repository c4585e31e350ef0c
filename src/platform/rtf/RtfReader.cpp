/*
 * Reads RTF into a QTextDocument at a cursor. run() scans the input once and keeps a stack of
 * State, one for each open brace; a State holds the destination and the character and paragraph
 * properties. Control words are looked up in sorted tables in ControlWords, and their handlers
 * change the state or write output. Body text gathers into a pending run on the current Target and
 * is inserted with a single format when the properties change or a paragraph ends. Blocks, tables,
 * rows and cells are made lazily by ensureParagraph. Each footnote is written into its own Target
 * and document, which then becomes HTML on its mark. Limits stop or trim the read, and the first
 * error is kept.
 */
#include "RtfReader.h"
#include "CodePages.h"
#include "RtfDocument.h"
#include "platform/metafile/Dib.h"
#include "platform/metafile/Metafile.h"

#include <QBuffer>
#include <QColor>
#include <QHash>
#include <QtEndian>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextOption>
#include <QTextTable>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <optional>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace kestro::rtf {

namespace {

// The most columns a table may grow to. It also caps the \cellx entries of one row definition.
constexpr int kMaxColumns = 63;
// RTF lengths are in twips, 1440 per inch, and pixels here are 1/96 inch. Dividing by 15 turns
// 1440 twips into 96 pixels.
constexpr int kTwipsPerPixel = 15; // 96 dpi

// Where a group's text and words go. Skip drops everything until the group closes, and so does
// every group nested in it, since children inherit the destination.
enum class Dest {
    Body, Skip, FontTable, ColorTable, StyleSheet, Pict, FieldInst,
    ListTable, ListOverrideTable, Pn
};

// Character properties as the RTF state holds them. They are compared with == to decide when a
// pending run must be flushed and whether the cached format still fits.
struct CharProps {
    bool bold = false, italic = false, strike = false, hidden = false, overline = false;
    int underline = 0; // 0 none, else a QTextCharFormat::UnderlineStyle
    int vert = 0;      // 0 normal, 1 super, 2 sub
    int font = -1;
    // The font size in half points, RTF's \fs unit. The default 24 is 12 points.
    int halfPoints = 24;
    int fg = 0, bg = 0; // colour table indexes, 0 = auto
    int charStyle = -1;
    int caps = 0; // 1 all capitals, 2 small capitals
    bool operator==(const CharProps&) const = default;
};

// Paragraph properties in twips. A positive sl is a minimum line height and a negative one an
// exact height. With slMult, sl is a multiple of 240.
struct ParaProps {
    int align = 0; // 0 left, 1 centre, 2 right, 3 justify
    int li = 0, ri = 0, fi = 0, sb = 0, sa = 0, sl = 0;
    bool slMult = false, keepn = false, pageBreakBefore = false, intbl = false;
    int outline = -1;
    int style = 0;
    int shading = 0;
    int borders = 0, borderWidth = 0, borderColor = 0;
    // ls is the list override number, and 0 means none. ilvl is the list level, kept in 0 to 8.
    int ls = 0, ilvl = 0;
    int pnStyle = 0; // old-style list: a QTextListFormat::Style, 0 none
    QList<QTextOption::Tab> tabs;
    int tabKind = 0; // of the next \tx: 0 left, 1 right, 2 centre, 3 decimal
    bool operator==(const ParaProps&) const = default;
};

// One State per open group. It is copied from the parent when the group opens and dropped when it
// closes, so closing a group restores the outer properties.
struct State {
    Dest dest = Dest::Body;
    CharProps chr;
    ParaProps para;
    int uc = 1;
    int field = -1;       // index of the field this group belongs to
    QString href;         // link of a field result
    // Marks that a word in this group opened something; popGroup finishes it when the group
    // closes. pushGroup clears these marks in the child's copy, so only the group that opened a
    // picture, note or style closes it.
    bool startsPict = false, startsFootnote = false, startsStyle = false;
    bool startsOverline = false;
};

// A font table entry. A \cpg code page takes priority over the charset. nameDone is set at the ';'
// so that later text of the entry adds nothing to the name.
struct FontDef {
    QString name;
    int charset = -1;
    int cp = 0;
    bool nameDone = false;
};

// inst collects the instruction text. href is filled from a HYPERLINK instruction when the
// instruction group closes, before the result group reads it.
struct Field {
    QString inst;
    QString href;
};

// The picture being read. nibble holds a first hex digit that is waiting for its pair, or -1.
// tooBig is set once the data would pass maxPictureBytes; after that, bytes are dropped and
// insertPicture reports an error.
struct Pict {
    QString kind;
    int nativeW = 0, nativeH = 0, goalW = 0, goalH = 0, scaleX = 100, scaleY = 100;
    QByteArray data;
    int nibble = -1;
    bool tooBig = false;
};

// Pushed for each style sheet entry group, filled by \s, \cs, \ds and \ts, and taken back by
// finishStyle when that group closes.
struct StyleDef {
    int number = 0;
    bool character = false;
    bool other = false; // table or section style: named but not used
    QString name;
};

// A list definition from the list table: its \listid and the number format of each level, indexed
// by level.
struct ListDef {
    int id = 0;
    std::vector<int> nfc;
};

// Where body text goes: the document, or a footnote's own document.
struct Target {
    // For a footnote this points to owned; otherwise it is the caller's document.
    QTextDocument* doc = nullptr;
    QTextCursor cursor;
    std::unique_ptr<QTextDocument> owned;
    // A paragraph has ended but the next block is not yet inserted. The next content inserts it,
    // so a final \par adds no empty block.
    bool paraPending = false;
    // The current block already holds text, a picture or a mark.
    bool contentInPara = false;
    QTextTable* table = nullptr;
    int row = 0, col = 0;
    // cellPending: \cell was seen, and the cursor moves to the next cell only when content
    // follows. rowEnded: \row was seen, and the next in-table content appends a new row.
    bool cellPending = false, rowEnded = false;
    // For example, ls 2 at level 1 has the key (2 << 8) | 1 = 513. Old-style \pn lists use
    // negative keys, so the two kinds never meet.
    QHash<qint64, int> lists; // (ls or -style, level) -> object index
    QString text;             // pending text
    CharProps textProps;
    QString textHref;
    int markStart = -1, markEnd = -1; // the footnote mark awaiting its note
};

// Clamps a 64-bit value into [lo, hi] and returns it as int.
int clampInt(qint64 v, int lo, int hi) { return int(qBound(qint64(lo), v, qint64(hi))); }

// Maps a \levelnfc number to a Qt list style. 0 and every number not listed give decimal
// numbering.
QTextListFormat::Style styleOfNfc(int nfc)
{
    switch (nfc) {
    case 1: return QTextListFormat::ListUpperRoman;
    case 2: return QTextListFormat::ListLowerRoman;
    case 3: return QTextListFormat::ListUpperAlpha;
    case 4: return QTextListFormat::ListLowerAlpha;
    case 23: case 255: return QTextListFormat::ListDisc;
    default: return QTextListFormat::ListDecimal;
    }
}

// Holds all the state of one read. stack_ follows the braces, and targets_ is the main document
// plus at most one open footnote.
class Reader {
public:
    // The first target is the caller's document at the cursor. endFootnote never pops below it, so
    // targets_ is never empty.
    Reader(QTextCursor& cursor, const ReadLimits& limits) : limits_(limits)
    {
        auto t = std::make_unique<Target>();
        t->doc = cursor.document();
        t->cursor = cursor;
        targets_.push_back(std::move(t));
        // Styles, the code page and the page set-up always go to the main document's info, even
        // while a footnote is being read.
        info_ = DocumentInfo::of(t_()->doc);
    }

    ReadResult run(const char16_t* p, qsizetype n, bool unicodeInput, QTextCursor& out);

private:
    // The innermost target, which is the footnote's while one is open.
    Target* t_() { return targets_.back().get(); }
    // Requires a non-empty stack. The callers check this, or run only inside a group.
    State& st() { return stack_.back(); }

    // Keeps the first message only. With stop, the scan loop ends; without it, reading goes on and
    // the result is only marked not ok.
    void fail(const QString& msg, bool stop)
    {
        if (result_.ok)
            result_.error = msg;
        result_.ok = false;
        if (stop)
            stop_ = true;
    }

    // Parsing
    friend struct ControlWords;
    void controlWord(std::string_view word, bool hasParam, int param);
    void controlSymbol(char16_t c);
    void pushGroup();
    void popGroup();
    void textChar(char16_t c);
    void textRun(const QString& s);
    void byteChar(unsigned char b);
    void flushBytes();
    int currentCodePage() const;

    // Body output
    void ensureParagraph();
    void flushText();
    void endParagraph();
    void applyBlockFormat();
    void cell();
    void row();
    void insertSpecial(char16_t c);
    void insertPicture();
    QImage renderMetafile(const metafile::Metafile& drawing, QSizeF shown);
    void startFootnote();
    void endFootnote();
    void finishDocument();
    void finishStyle(const State& s);
    QTextCharFormat charFormat(const CharProps& c, const QString& href);
    QColor color(int idx) const
    {
        return idx > 0 && idx < colors_.size() ? colors_[idx] : QColor();
    }

    // A reference, so the caller's limits must outlive the Reader.
    const ReadLimits& limits_;
    ReadResult result_;
    bool stop_ = false;
    std::vector<State> stack_;
    std::vector<std::unique_ptr<Target>> targets_;
    DocumentInfo* info_;
    CodePages codePages_;
    // The fallback code page from \ansicpg, used when the font gives none.
    int ansiCp_ = 1252;
    // The font number from \deff, used when a run names no font.
    int defFont_ = 0;
    QHash<int, FontDef> fonts_;
    // The font table entry being read, or -1 before the first \f.
    int curFont_ = -1;
    QList<QColor> colors_;
    // Whether the colour entry being read had a component. A bare ';' becomes an invalid QColor,
    // which means automatic colour.
    bool colorHasValue_ = false;
    int red_ = 0, green_ = 0, blue_ = 0;
    std::vector<Field> fields_;
    Pict pict_;
    QList<StyleDef> styleDefs_;
    QHash<int, int> paraStyles_, charStyles_; // number -> index in info_->styles
    // The name text of the style sheet entry being read.
    QString styleName_;
    std::vector<ListDef> listDefs_;
    QHash<int, int> overrides_; // ls -> list id
    // The \listid of the \listoverride entry being read. Each \ls in that entry maps to it.
    int overrideListId_ = 0;
    // Raw 8-bit bytes from \'hh or high characters. They are decoded together, so both bytes of a
    // double-byte pair reach the decoder at once.
    QByteArray bytes_;
    // The last byte was a lead byte in a double-byte code page, so the next byte is its trail,
    // even if it looks like ASCII or a brace.
    bool trailExpected_ = false;
    int skip_ = 0;
    int footnoteNo_ = 0;
    // Set by \page. applyBlockFormat consumes it on the next paragraph.
    bool pageBreakNext_ = false;
    // The right edges, in twips, of the cells of the current row definition.
    std::vector<int> cellx_;
    std::vector<int> cellBg_; // colour index of each cell of the row definition
    int nextCellBg_ = 0;
    // Running totals that are checked against the read limits.
    qint64 cells_ = 0, paragraphs_ = 0, imagePixels_ = 0;
    // The last CharProps and link that charFormat built, with the result. The cache is reset when
    // a footnote target opens or closes.
    CharProps cachedProps_;
    QString cachedHref_;
    QTextCharFormat cachedFormat_;
    bool cacheValid_ = false;
    // The input and the scan position. controlSymbol looks ahead from i_ after \*.
    const char16_t* p_ = nullptr;
    qsizetype n_ = 0, i_ = 0;
    bool unicodeInput_ = false;
};

ReadResult Reader::run(const char16_t* p, qsizetype n, bool unicodeInput, QTextCursor& out)
{
    p_ = p;
    n_ = n;
    unicodeInput_ = unicodeInput;
    // Leading whitespace is skipped before checking the signature.
    while (i_ < n_ && (p_[i_] == ' ' || p_[i_] == '\r' || p_[i_] == '\n' || p_[i_] == '\t'))
        ++i_;
    // At least five characters must remain, starting with "{\rtf". Otherwise the read fails at
    // once and inserts nothing.
    if (n_ - i_ < 5 || p_[i_] != '{' || p_[i_ + 1] != '\\' || p_[i_ + 2] != 'r' || p_[i_ + 3] != 't'
        || p_[i_ + 4] != 'f') {
        fail(QStringLiteral("Not an RTF text"), true);
        return result_;
    }
    // Tells the first '{' apart from a '{' that comes after the outer group has closed.
    bool started = false;
    while (i_ < n_ && !stop_) {
        const char16_t c = p_[i_];
        if (c == '{') {
            ++i_;
            // Pending bytes are decoded with the group they were read in, before the brace changes
            // the state.
            flushBytes();
            skip_ = 0;
            if (started && stack_.empty())
                break; // text after the document's last brace
            started = true;
            pushGroup();
            continue;
        }
        if (c == '}') {
            ++i_;
            flushBytes();
            skip_ = 0;
            // Closing the outermost group finishes the output while its state is still on the
            // stack, because finishDocument reads st().
            if (stack_.size() == 1)
                finishDocument();
            if (!stack_.empty())
                popGroup();
            if (stack_.empty())
                break;
            continue;
        }
        if (c == '\\') {
            ++i_;
            if (i_ >= n_)
                break;
            const char16_t d = p_[i_];
            if ((d >= 'a' && d <= 'z') || (d >= 'A' && d <= 'Z')) {
                const qsizetype start = i_;
                while (i_ < n_ && ((p_[i_] >= 'a' && p_[i_] <= 'z') || (p_[i_] >= 'A' && p_[i_] <= 'Z')))
                    ++i_;
                // Words are ASCII letters; a longer one than any known is read as none.
                char letters[32];
                std::string_view word;
                // A word of more than 32 letters leaves word empty. No table has an empty entry,
                // so such a word does nothing, but its parameter is still consumed.
                if (i_ - start <= qsizetype(sizeof letters)) {
                    for (qsizetype k = start; k < i_; ++k)
                        letters[k - start] = char(p_[k]);
                    word = std::string_view(letters, size_t(i_ - start));
                }
                bool neg = false, hasParam = false;
                qint64 v = 0;
                // A minus sign counts only before a digit. Otherwise it stays in the input and
                // becomes text.
                if (i_ < n_ && p_[i_] == '-' && i_ + 1 < n_ && p_[i_ + 1] >= '0' && p_[i_ + 1] <= '9') {
                    neg = true;
                    ++i_;
                }
                int digits = 0;
                while (i_ < n_ && p_[i_] >= '0' && p_[i_] <= '9') {
                    // Only the first 11 digits are added up, so the 64-bit value cannot overflow;
                    // the rest are still consumed. For example, 99999999999999 adds up to
                    // 99999999999 and is then clamped to INT_MAX.
                    if (digits < 11)
                        v = v * 10 + (p_[i_] - '0');
                    ++digits;
                    hasParam = true;
                    ++i_;
                }
                // One space after a word is its delimiter, not text.
                if (i_ < n_ && p_[i_] == ' ')
                    ++i_;
                // The range is symmetric, so negating a parameter later stays within int.
                const int param = clampInt(neg ? -v : v, INT_MIN + 1, INT_MAX);
                // \binN is handled before the skip and destination checks. Its next N characters
                // are raw bytes and must never be parsed as RTF.
                if (word == "bin") {
                    flushBytes();
                    // The length is clamped to what input remains, and a negative length becomes
                    // 0.
                    qsizetype len = qBound(qsizetype(0), qsizetype(param), n_ - i_);
                    if (skip_ > 0) {
                        --skip_;
                    } else if (!stack_.empty() && st().dest == Dest::Pict) {
                        if (pict_.data.size() + len > limits_.maxPictureBytes) {
                            pict_.tooBig = true;
                        } else {
                            for (qsizetype k = 0; k < len; ++k)
                                pict_.data.append(char(p_[i_ + k] & 0xFF));
                        }
                    }
                    i_ += len;
                    continue;
                }
                if (skip_ > 0) {
                    --skip_;
                    continue;
                }
                // Words outside any group are ignored.
                if (stack_.empty())
                    continue;
                controlWord(word, hasParam, param);
                continue;
            }
            ++i_;
            if (d == '\'') {
                // Reads up to two hex digits. A non-hex character stops early, and the escape is
                // then dropped, although the digits read so far stay consumed.
                int b = 0, k = 0;
                for (; k < 2 && i_ < n_; ++k, ++i_) {
                    const char16_t h = p_[i_];
                    int nib = h >= '0' && h <= '9' ? h - '0'
                            : h >= 'a' && h <= 'f' ? h - 'a' + 10
                            : h >= 'A' && h <= 'F' ? h - 'A' + 10 : -1;
                    if (nib < 0)
                        break;
                    b = b * 16 + nib;
                }
                if (skip_ > 0) {
                    --skip_;
                    continue;
                }
                // An escape is used only when both hex digits are present.
                if (k == 2 && !stack_.empty())
                    byteChar((unsigned char)b);
                continue;
            }
            // A backslash before a line break does not use up a skip, so it still ends a paragraph
            // through controlSymbol.
            if (skip_ > 0 && d != '\r' && d != '\n') {
                --skip_;
                continue;
            }
            if (!stack_.empty())
                controlSymbol(d);
            continue;
        }
        // Bare line breaks in RTF are layout, not text.
        if (c == '\r' || c == '\n') {
            ++i_;
            continue;
        }
        if (stack_.empty()) {
            ++i_;
            continue;
        }
        if (skip_ > 0) {
            --skip_;
            ++i_;
            continue;
        }
        // In 8-bit input, a character of 0x80 or above is a raw byte whose meaning depends on the
        // current code page.
        if (c >= 0x80 && !unicodeInput_) {
            byteChar((unsigned char)c);
            ++i_;
            continue;
        }
        if (trailExpected_ && c < 0x80) { // second byte of a double-byte pair written plainly
            byteChar((unsigned char)c);
            ++i_;
            continue;
        }
        // A run of plain text goes in one piece.
        qsizetype j = i_;
        while (j < n_ && p_[j] != '\\' && p_[j] != '{' && p_[j] != '}' && p_[j] != '\r' && p_[j] != '\n'
               && (p_[j] < 0x80 || unicodeInput_))
            ++j;
        flushBytes();
        // The fast path works only in body text and for more than one character. Other
        // destinations need textChar's handling of each character.
        if (st().dest == Dest::Body && j - i_ > 1) {
            textRun(QString::fromUtf16(p_ + i_, j - i_));
            i_ = j;
        } else {
            textChar(c);
            ++i_;
        }
    }
    // Input that ends without its closing braces still finishes the output.
    if (!stack_.empty())
        finishDocument();
    Target* t = t_();
    // By now any footnote is closed, so this is the main document's cursor, which sits at the end
    // of what was read.
    out = t->cursor;
    return result_;
}

void Reader::finishDocument()
{
    flushBytes();
    // Open footnotes are closed first, so their text lands on marks and t_() is the main target
    // again.
    while (targets_.size() > 1)
        endFootnote();
    // A picture group that is still open at the end is still inserted.
    if (st().dest == Dest::Pict && !pict_.data.isEmpty())
        insertPicture();
    flushText();
    Target* t = t_();
    // The cursor leaves the table for the block after it, so the caller's position ends past the
    // table.
    if (t->table) {
        QTextCursor c = t->table->lastCursorPosition();
        c.movePosition(QTextCursor::NextBlock);
        t->cursor = c;
        t->table = nullptr;
    } else if (!t->paraPending && t->contentInPara) {
        applyBlockFormat();
    }
    t->contentInPara = false;
    // Leaves the paragraph pending, so no empty block is added after the last one.
    t->paraPending = true;
}

void Reader::pushGroup()
{
    // Past the depth limit, the read stops and the group is not pushed.
    if (int(stack_.size()) >= limits_.maxDepth) {
        fail(QStringLiteral("RTF groups are nested too deeply"), true);
        return;
    }
    // A child inherits all of the parent's properties and its destination.
    State s = stack_.empty() ? State() : st();
    s.startsPict = s.startsFootnote = s.startsStyle = s.startsOverline = false;
    if (!stack_.empty() && st().dest == Dest::StyleSheet) {
        // Each style of the sheet starts from plain formats.
        s.chr = CharProps();
        s.para = ParaProps();
        s.startsStyle = true;
        // Each entry group of the style sheet opens a StyleDef and starts an empty name. popGroup
        // finishes both when the group closes.
        styleName_.clear();
        styleDefs_.append(StyleDef());
    }
    stack_.push_back(s);
}

void Reader::popGroup()
{
    // A copy: the group stays on the stack while its closing steps run, because insertPicture and
    // endFootnote look at the enclosing group through the stack.
    State s = st();
    if (s.startsPict)
        insertPicture();
    if (s.startsStyle)
        finishStyle(s);
    if (s.dest == Dest::FieldInst && s.field >= 0 && s.field < int(fields_.size())) {
        // The instruction is complete once its group closes.
        Field& f = fields_[s.field];
        const QString inst = f.inst.trimmed();
        if (inst.startsWith(QLatin1String("HYPERLINK"), Qt::CaseInsensitive)) {
            // mid(9) drops the word HYPERLINK, whose length is nine.
            QString rest = inst.mid(9).trimmed();
            QString target, anchor;
            // Takes one argument from the front of r and removes it. A quoted argument ends at the
            // next quote, and a backslash inside it keeps the next character. An unquoted argument
            // runs to the next whitespace.
            auto takeArg = [](QString& r) {
                QString out;
                r = r.trimmed();
                if (r.startsWith(u'"')) {
                    int k = 1;
                    for (; k < r.size() && r[k] != u'"'; ++k) {
                        if (r[k] == u'\\' && k + 1 < r.size())
                            ++k;
                        out += r[k];
                    }
                    r = r.mid(k + 1);
                } else {
                    int k = 0;
                    while (k < r.size() && !r[k].isSpace())
                        out += r[k++];
                    r = r.mid(k);
                }
                return out;
            };
            // \l gives the anchor. Any other switch is dropped together with a quoted argument
            // after it. The first plain argument is the target. For example, HYPERLINK "doc.htm"
            // \l "part2" gives doc.htm#part2.
            while (!rest.isEmpty()) {
                if (rest.startsWith(QLatin1String("\\l"))) {
                    rest = rest.mid(2);
                    anchor = takeArg(rest);
                } else if (rest.startsWith(u'\\')) {
                    // Drops a two-character switch such as \o.
                    rest = rest.mid(2);
                    if (rest.trimmed().startsWith(u'"'))
                        takeArg(rest);
                } else {
                    const QString a = takeArg(rest);
                    // Only the first plain argument becomes the target.
                    if (target.isEmpty())
                        target = a;
                }
                rest = rest.trimmed();
            }
            f.href = anchor.isEmpty() ? target : target + u'#' + anchor;
        }
    }
    if (s.startsFootnote)
        endFootnote();
    stack_.pop_back();
    // An overline group sets overline on the group around it once it closes, so the outer group's
    // later text is overlined.
    if (s.startsOverline && !stack_.empty())
        st().chr.overline = true;
}

int Reader::currentCodePage() const
{
    const State& s = stack_.back();
    // Font -1 means the \deff default font.
    int font = s.chr.font >= 0 ? s.chr.font : defFont_;
    // In the font table, the entry being defined decides, so its name decodes in its own code
    // page.
    if (s.dest == Dest::FontTable)
        font = curFont_;
    auto it = fonts_.constFind(font);
    if (it != fonts_.constEnd()) {
        // A \cpg code page wins over the charset.
        if (it->cp > 0)
            return it->cp;
        if (it->charset == 2)
            return 1252; // symbol fonts: their bytes are glyph numbers
        const int cp = codePageOfCharset(it->charset);
        if (cp > 0)
            return cp;
    }
    // Used when the font is unknown or names neither a code page nor a known charset.
    return ansiCp_;
}

void Reader::byteChar(unsigned char b)
{
    const int cp = currentCodePage();
    // Tracks lead and trail bytes. A trail byte that looks like ASCII or a brace must stay with
    // its pair; run() and controlSymbol check trailExpected_ for this.
    if (isDoubleByteCodePage(cp)) {
        if (trailExpected_)
            trailExpected_ = false;
        else if (isLeadByte(cp, b))
            trailExpected_ = true;
    } else {
        trailExpected_ = false;
    }
    // The byte is only collected here. flushBytes decodes it.
    bytes_.append(char(b));
}

void Reader::flushBytes()
{
    if (bytes_.isEmpty())
        return;
    // Decoded with the code page of the moment. Callers flush before anything that changes the
    // group or font, so this is still the code page the bytes were read under.
    const QString s = codePages_.decode(currentCodePage(), bytes_);
    bytes_.clear();
    trailExpected_ = false;
    // Each decoded character goes through textChar, so it reaches whatever destination is current.
    for (QChar c : s)
        textChar(c.unicode());
}

void Reader::textRun(const QString& s)
{
    ensureParagraph();
    Target* t = t_();
    // A change of properties or link ends the pending run. Text joins a run only while its format
    // would be the same.
    if (!(t->textProps == st().chr) || t->textHref != st().href) {
        flushText();
        t->textProps = st().chr;
        t->textHref = st().href;
    }
    // Held back here. flushText inserts it.
    t->text += s;
    t->contentInPara = true;
}

void Reader::textChar(char16_t c)
{
    if (stack_.empty())
        return;
    State& s = st();
    switch (s.dest) {
    case Dest::Body:
        // Control characters other than tab are dropped. 0x2028, which \line produces, passes as a
        // line separator.
        if (c == '\t' || c >= 0x20 || c == 0x2028 || c < 0)
            textRun(QString(QChar(c)));
        return;
    case Dest::FontTable:
        if (curFont_ >= 0) {
            FontDef& f = fonts_[curFont_];
            // A ';' ends the font name, and later text of that entry is not added. Names are
            // capped at 256 characters.
            if (c == ';')
                f.nameDone = true;
            else if (!f.nameDone && f.name.size() < 256)
                f.name += QChar(c);
        }
        return;
    case Dest::ColorTable:
        // Each ';' closes a colour entry. For example, "\red255\green0\blue0;" appends pure red,
        // and a bare ";" appends an invalid colour. color() never uses index 0.
        if (c == ';') {
            colors_.append(colorHasValue_ ? QColor(red_, green_, blue_) : QColor());
            colorHasValue_ = false;
            red_ = green_ = blue_ = 0;
        }
        return;
    case Dest::StyleSheet:
        // The entry name gathers here, without its ';'. finishStyle trims it.
        if (!styleDefs_.isEmpty() && c != ';' && styleName_.size() < 256)
            styleName_ += QChar(c);
        return;
    case Dest::FieldInst:
        // An instruction longer than 4096 characters is cut.
        if (s.field >= 0 && s.field < int(fields_.size()) && fields_[s.field].inst.size() < 4096)
            fields_[s.field].inst += QChar(c);
        return;
    case Dest::Pict: {
        // Non-hex characters such as spaces are ignored. Two digits make one byte, high digit
        // first, so "8" then "9" gives 0x89.
        int nib = c >= '0' && c <= '9' ? c - '0'
                : c >= 'a' && c <= 'f' ? c - 'a' + 10
                : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (nib < 0 || pict_.tooBig)
            return;
        if (pict_.nibble < 0) {
            pict_.nibble = nib;
        } else {
            // The limit is checked before each byte is added. Once it is reached, the rest of the
            // picture is dropped.
            if (pict_.data.size() >= limits_.maxPictureBytes) {
                pict_.tooBig = true;
                return;
            }
            pict_.data.append(char(pict_.nibble * 16 + nib));
            pict_.nibble = -1;
        }
        return;
    }
    default:
        return;
    }
}

QTextCharFormat Reader::charFormat(const CharProps& c, const QString& href)
{
    // Runs with the same properties and link reuse the last format instead of building a new one.
    if (cacheValid_ && cachedProps_ == c && cachedHref_ == href)
        return cachedFormat_;
    QTextCharFormat f;
    // A font with a blank or unknown name leaves the family unset, so the document default
    // applies.
    const int font = c.font >= 0 ? c.font : defFont_;
    auto it = fonts_.constFind(font);
    if (it != fonts_.constEnd() && !it->name.trimmed().isEmpty())
        f.setFontFamilies(QStringList{it->name.trimmed()});
    // For example, \fs24 gives 12.0 points.
    f.setFontPointSize(c.halfPoints / 2.0);
    if (c.bold)
        f.setFontWeight(QFont::Bold);
    if (c.italic)
        f.setFontItalic(true);
    if (c.underline)
        f.setUnderlineStyle(QTextCharFormat::UnderlineStyle(c.underline));
    if (c.strike)
        f.setFontStrikeOut(true);
    if (c.overline) {
        f.setFontOverline(true);
        // The format keeps both Qt's overline and our own property.
        f.setProperty(Overline, true);
    }
    if (c.vert == 1)
        f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    else if (c.vert == 2)
        f.setVerticalAlignment(QTextCharFormat::AlignSubScript);
    // Index 0 or an index outside the table gives an invalid colour, and the colour is then left
    // as automatic.
    if (QColor fg = color(c.fg); fg.isValid())
        f.setForeground(fg);
    if (QColor bg = color(c.bg); bg.isValid())
        f.setBackground(bg);
    if (c.hidden)
        f.setProperty(HiddenText, true);
    if (c.caps)
        f.setFontCapitalization(c.caps == 1 ? QFont::AllUppercase : QFont::SmallCaps);
    // The name is set only if that number was defined as a character style in the style sheet.
    if (c.charStyle >= 0) {
        auto s = charStyles_.constFind(c.charStyle);
        if (s != charStyles_.constEnd())
            f.setProperty(CharStyleName, info_->styles[*s].name);
    }
    if (!href.isEmpty()) {
        f.setAnchor(true);
        f.setAnchorHref(href);
    }
    cachedProps_ = c;
    cachedHref_ = href;
    cachedFormat_ = f;
    cacheValid_ = true;
    return f;
}

// Makes the cursor ready for content. It starts a table on the first in-table content, appends a
// row after \row, moves to the next cell after \cell, leaves the table for text outside it, and
// otherwise inserts the block that a paragraph end left pending. Callers must check stop_
// afterwards, because a limit may have stopped the read.
void Reader::ensureParagraph()
{
    Target* t = t_();
    const bool intbl = st().para.intbl;
    if (intbl) {
        // The first in-table content makes a 1x1 table. It grows by a column when a cell overflows
        // and by a row after \row.
        if (!t->table) {
            flushText();
            t->paraPending = false;
            QTextTableFormat tf;
            tf.setBorder(1);
            tf.setCellPadding(2);
            tf.setCellSpacing(0);
            tf.setBorderCollapse(true);
            // insertTable leaves the cursor in the first cell.
            t->table = t->cursor.insertTable(1, 1, tf);
            t->row = t->col = 0;
            t->cellPending = t->rowEnded = false;
            t->contentInPara = false;
            cells_ += 1;
            return;
        }
        if (t->rowEnded) {
            // Checked before growing: a new row adds columns() cells.
            if (cells_ + t->table->columns() > limits_.maxTableCells) {
                fail(QStringLiteral("RTF table has too many cells"), true);
                return;
            }
            t->table->appendRows(1);
            cells_ += t->table->columns();
            t->row = t->table->rows() - 1;
            t->col = 0;
            t->cursor = t->table->cellAt(t->row, 0).firstCursorPosition();
            t->rowEnded = t->cellPending = t->paraPending = false;
            t->contentInPara = false;
            return;
        }
        if (t->cellPending) {
            // A \cell moves on to the next column. When there is none, a column is added to every
            // row, which costs rows() cells.
            int next = t->col + 1;
            if (next >= t->table->columns()) {
                if (t->table->columns() >= kMaxColumns
                    || cells_ + t->table->rows() > limits_.maxTableCells) {
                    // Past the widest row: the cell's text stays in the last cell.
                    t->cellPending = false;
                    // The pending paragraph makes the next content a new block in the same cell.
                    t->paraPending = true;
                } else {
                    t->table->appendColumns(1);
                    cells_ += t->table->rows();
                }
            }
            if (t->cellPending) {
                t->col = next;
                t->cursor = t->table->cellAt(t->row, t->col).firstCursorPosition();
                t->cellPending = t->paraPending = false;
                t->contentInPara = false;
                return;
            }
        }
    } else if (t->table) {
        flushText();
        QTextCursor c = t->table->lastCursorPosition();
        c.movePosition(QTextCursor::NextBlock);
        t->cursor = c;
        t->table = nullptr;
        t->paraPending = false;
        t->contentInPara = false;
        return;
    }
    if (t->paraPending) {
        // Only inserted blocks count toward the paragraph limit.
        if (++paragraphs_ > limits_.maxParagraphs) {
            fail(QStringLiteral("RTF text has too many paragraphs"), true);
            return;
        }
        t->cursor.insertBlock();
        t->paraPending = false;
        t->contentInPara = false;
    }
}

void Reader::flushText()
{
    Target* t = t_();
    if (t->text.isEmpty())
        return;
    // Inserted with the format of the run's own properties, not the current state's, which may
    // already have changed.
    t->cursor.insertText(t->text, charFormat(t->textProps, t->textHref));
    t->text.clear();
}

// Builds a new block format from the current paragraph state and sets it on the cursor's block, so
// it replaces earlier block properties instead of merging with them. It then adds the block to a
// list if \ls or \pn asks for one.
void Reader::applyBlockFormat()
{
    Target* t = t_();
    const ParaProps& p = st().para;
    QTextBlockFormat bf;
    switch (p.align) {
    case 1: bf.setAlignment(Qt::AlignHCenter); break;
    case 2: bf.setAlignment(Qt::AlignRight); break;
    case 3: bf.setAlignment(Qt::AlignJustify); break;
    default: bf.setAlignment(Qt::AlignLeft); break;
    }
    if (p.li)
        bf.setLeftMargin(double(p.li) / kTwipsPerPixel);
    if (p.ri)
        bf.setRightMargin(double(p.ri) / kTwipsPerPixel);
    if (p.fi)
        bf.setTextIndent(double(p.fi) / kTwipsPerPixel);
    if (p.sb)
        bf.setTopMargin(double(p.sb) / kTwipsPerPixel);
    if (p.sa)
        bf.setBottomMargin(double(p.sa) / kTwipsPerPixel);
    // With \slmult1, 240 is single spacing, so \sl360 gives 150 percent. Without it, \sl300 means
    // at least 20 pixels, and \sl-300 means exactly 20 pixels.
    if (p.sl > 0 && p.slMult)
        bf.setLineHeight(p.sl * 100.0 / 240.0, QTextBlockFormat::ProportionalHeight);
    else if (p.sl > 0)
        bf.setLineHeight(double(p.sl) / kTwipsPerPixel, QTextBlockFormat::MinimumHeight);
    else if (p.sl < 0)
        bf.setLineHeight(double(-p.sl) / kTwipsPerPixel, QTextBlockFormat::FixedHeight);
    if (p.keepn)
        bf.setProperty(KeepWithNext, true);
    if (!p.tabs.isEmpty())
        bf.setTabPositions(p.tabs);
    // exchange consumes the \page flag, so only one paragraph gets the break.
    if (p.pageBreakBefore || std::exchange(pageBreakNext_, false))
        bf.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    int outline = p.outline;
    auto sit = paraStyles_.constFind(p.style);
    // Style 0 named Normal counts as the default and leaves no name. Any other known style names
    // the block and gives its outline level when the paragraph has none.
    if (sit != paraStyles_.constEnd() && !(p.style == 0 && info_->styles[*sit].name == QLatin1String("Normal"))) {
        const Style& style = info_->styles[*sit];
        bf.setProperty(ParaStyleName, style.name);
        if (outline < 0)
            outline = style.outlineLevel;
    }
    // Outline levels 0 to 5 become headings 1 to 6. Deeper levels give no heading.
    if (outline >= 0 && outline < 6)
        bf.setHeadingLevel(outline + 1);
    if (QColor c = color(p.shading); c.isValid())
        bf.setBackground(c);
    if (p.borders) {
        // An empty paragraph with only a bottom border is a horizontal line.
        if (p.borders == BorderBottom && !t->contentInPara && t->text.isEmpty())
            bf.setProperty(QTextFormat::BlockTrailingHorizontalRulerWidth,
                           QTextLength(QTextLength::PercentageLength, 100));
        bf.setProperty(BorderSides, p.borders);
        bf.setProperty(BorderWidth, p.borderWidth);
        if (QColor c = color(p.borderColor); c.isValid())
            bf.setProperty(BorderColor, c);
    }
    t->cursor.setBlockFormat(bf);

    // List membership.
    qint64 key = 0;
    QTextListFormat::Style style = QTextListFormat::ListStyleUndefined;
    const int level = qBound(0, p.ilvl, 8);
    if (p.ls > 0) {
        // Each override and level is its own list. For example, ls 2 at level 0 uses key 512.
        key = (qint64(p.ls) << 8) | level;
        int nfc = 0;
        // An \ls without an override finds no definition and gets format 0, which is decimal.
        const int id = overrides_.value(p.ls, -1);
        for (const ListDef& d : listDefs_)
            if (d.id == id && level < int(d.nfc.size()))
                nfc = d.nfc[level];
        style = styleOfNfc(nfc);
    } else if (p.pnStyle) {
        // Old-style keys are negative, so they never clash with \ls keys.
        key = -((qint64(p.pnStyle) << 8) | level);
        style = QTextListFormat::Style(p.pnStyle);
    }
    if (key != 0) {
        QTextList* list = nullptr;
        auto it = t->lists.constFind(key);
        if (it != t->lists.constEnd())
            list = qobject_cast<QTextList*>(t->doc->object(*it));
        if (list) {
            // Paragraphs with the same key join one list even with other paragraphs between them,
            // so the numbering goes on.
            list->add(t->cursor.block());
        } else {
            QTextListFormat lf;
            lf.setStyle(style);
            // Level 0 gets indent 1, level 1 gets indent 2, and so on.
            lf.setIndent(level + 1);
            list = t->cursor.createList(lf);
            t->lists.insert(key, list->objectIndex());
        }
    }
}

void Reader::endParagraph()
{
    // Calling ensureParagraph first means an empty \par still inserts its pending block, so
    // consecutive \par words make blank lines.
    ensureParagraph();
    if (stop_)
        return;
    flushText();
    applyBlockFormat();
    t_()->paraPending = true;
    t_()->contentInPara = false;
}

void Reader::cell()
{
    Target* t = t_();
    // \cell puts the paragraph in a table even when \intbl was not given.
    st().para.intbl = true;
    ensureParagraph();
    if (stop_)
        return;
    flushText();
    applyBlockFormat();
    // The cursor stays in this cell. The next content moves it to the next cell.
    t->cellPending = true;
    t->paraPending = false;
}

void Reader::row()
{
    Target* t = t_();
    flushText();
    if (t->table) {
        // Column widths come from the first row that gives them.
        QTextTableFormat tf = t->table->format();
        if (tf.columnWidthConstraints().isEmpty() && !cellx_.empty()) {
            QList<QTextLength> widths;
            int left = 0;
            for (int x : cellx_) {
                // Each width is the edge minus the previous edge, at least 15 twips. For example,
                // \cellx2000\cellx5000 gives 2000 and 3000 twips, about 133 and 200 pixels.
                widths.append(QTextLength(QTextLength::FixedLength, double(qMax(15, x - left)) / kTwipsPerPixel));
                left = x;
            }
            // The widths are padded or cut to the table's real column count.
            while (widths.size() < t->table->columns())
                widths.append(QTextLength());
            widths.resize(t->table->columns());
            tf.setColumnWidthConstraints(widths);
            t->table->setFormat(tf);
        }
        // The \clcbpat colours of this row definition apply to the row just ended, by column.
        for (int k = 0; k < int(cellBg_.size()) && k < t->table->columns(); ++k) {
            const QColor bg = color(cellBg_[k]);
            if (!bg.isValid())
                continue;
            QTextTableCell cell = t->table->cellAt(t->row, k);
            QTextCharFormat cf = cell.format();
            cf.setBackground(bg);
            cell.setFormat(cf);
        }
        // The next in-table content starts a new row.
        t->rowEnded = true;
        t->cellPending = t->paraPending = false;
    }
}

void Reader::insertSpecial(char16_t c)
{
    // In body text the character joins the pending run. Elsewhere it goes to textChar, for example
    // into a font name.
    if (st().dest == Dest::Body)
        textRun(QString(QChar(c)));
    else
        textChar(c);
}

// A small box drawn at the picture's size: the bytes we cannot show are kept.
QImage placeholder()
{
    // Always 32x32. The image format's width and height scale it to the picture's size.
    QImage img(32, 32, QImage::Format_RGB32);
    img.fill(QColor(235, 235, 235));
    QPainter p(&img);
    p.setPen(QColor(160, 160, 160));
    p.drawRect(0, 0, img.width() - 1, img.height() - 1);
    p.drawLine(0, 0, img.width() - 1, img.height() - 1);
    p.drawLine(0, img.height() - 1, img.width() - 1, 0);
    return img;
}

// A metafile drawn at its shown size, or smaller when that would take more
// pixels than a screen's worth or than the pictures may; the editor scales it up.
QImage Reader::renderMetafile(const metafile::Metafile& drawing, QSizeF shown)
{
    constexpr qint64 kMaxDrawnPixels = 4'000'000;
    // The budget is the smallest of four million pixels, the per-image limit and what is left of
    // the total.
    const qint64 budget = std::min({kMaxDrawnPixels, limits_.maxImagePixels, limits_.maxTotalImagePixels - imagePixels_});
    const double pixels = shown.width() * shown.height();
    if (budget <= 0 || pixels < 1)
        return {};
    // Both sides scale by the square root of budget over pixels, which keeps the aspect ratio. For
    // example, 4000x2000 against a four million pixel budget scales by about 0.707, to about
    // 2828x1414.
    if (pixels > budget)
        shown *= std::sqrt(double(budget) / pixels);
    // The image is never smaller than 1x1.
    const QSize size = shown.toSize().expandedTo(QSize(1, 1));
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    drawing.play(p, QRectF(QPointF(0, 0), QSizeF(size)));
    p.end();
    // Drawn pixels count toward the total image limit.
    imagePixels_ += qint64(size.width()) * size.height();
    return img;
}

void Reader::insertPicture()
{
    // The picture is moved out and reset, so the next \pict starts empty even after an early
    // return.
    Pict pict = std::move(pict_);
    pict_ = Pict();
    // This error does not stop the read. The picture is left out and reading goes on.
    if (pict.tooBig) {
        fail(QStringLiteral("RTF picture is too large"), false);
        return;
    }
    // Only a picture whose enclosing group is body text is inserted. A picture without data still
    // gets a placeholder there.
    if (pict.data.isEmpty() || stack_.size() < 2 || stack_[stack_.size() - 2].dest != Dest::Body) {
        // A picture of the font table or the like, or one without data.
        if (stack_.size() < 2 || stack_[stack_.size() - 2].dest != Dest::Body)
            return;
    }
    // Metafile kinds are played through Metafile. A failed read leaves drawing empty.
    const bool metafile = pict.kind.startsWith(QLatin1String("wmetafile")) || pict.kind == QLatin1String("emfblip");
    std::optional<metafile::Metafile> drawing;
    if (metafile)
        drawing = metafile::Metafile::read(pict.data);
    QImage img;
    const char* hint = nullptr;
    // The hint names the format for QImageReader. An empty kind lets the reader detect the format
    // itself.
    if (pict.kind == QLatin1String("pngblip"))
        hint = "PNG";
    else if (pict.kind == QLatin1String("jpegblip"))
        hint = "JPEG";
    // Device-independent bitmaps are decoded directly and checked only against the total pixel
    // limit.
    if (pict.kind.startsWith(QLatin1String("dibitmap"))) {
        const QImage dib = metafile::packedDibImage(pict.data);
        const qint64 pixels = qint64(dib.width()) * dib.height();
        if (!dib.isNull() && imagePixels_ + pixels <= limits_.maxTotalImagePixels) {
            img = dib;
            imagePixels_ += pixels;
        }
    } else if (hint || pict.kind.isEmpty()) {
        QBuffer buf(&pict.data);
        buf.open(QIODevice::ReadOnly);
        QImageReader reader(&buf, hint);
        // The size comes from the header before decoding, so an image over the limits is never
        // decoded.
        const QSize sz = reader.size();
        const qint64 pixels = sz.isValid() ? qint64(sz.width()) * sz.height() : 0;
        if (sz.isValid() && sz.width() <= limits_.maxImageSide && sz.height() <= limits_.maxImageSide
            && pixels <= limits_.maxImagePixels && imagePixels_ + pixels <= limits_.maxTotalImagePixels) {
            img = reader.read();
            if (!img.isNull())
                imagePixels_ += pixels;
        }
    }
    // Goal sizes are in twips. If either one is missing, both come from the image, the drawing or
    // the native size.
    int w = pict.goalW > 0 ? pict.goalW : 0;
    int h = pict.goalH > 0 ? pict.goalH : 0;
    if (w == 0 || h == 0) {
        if (!img.isNull()) {
            w = img.width() * kTwipsPerPixel;
            h = img.height() * kTwipsPerPixel;
        } else if (drawing && (pict.nativeW <= 0 || pict.nativeH <= 0)) {
            w = drawing->size().width() * kTwipsPerPixel;
            h = drawing->size().height() * kTwipsPerPixel;
        } else {
            // Native sizes are capped at 32767 and multiplied by 15/26. For example, picw 2600
            // gives 1500 twips, and a missing size gives 1500.
            w = pict.nativeW > 0 ? qMin(pict.nativeW, 32767) * kTwipsPerPixel / 26 : 1500;
            h = pict.nativeH > 0 ? qMin(pict.nativeH, 32767) * kTwipsPerPixel / 26 : 1500;
        }
    }
    // Pixels are twips times scale percent, divided by 15, and kept in 1 to 20000. For example,
    // goal 1500 at 100 percent gives 100 pixels.
    const double pxW = qBound(1.0, double(w) * pict.scaleX / 100.0 / kTwipsPerPixel, 20000.0);
    const double pxH = qBound(1.0, double(h) * pict.scaleY / 100.0 / kTwipsPerPixel, 20000.0);
    if (drawing)
        img = renderMetafile(*drawing, QSizeF(pxW, pxH));
    if (img.isNull())
        img = placeholder();

    ensureParagraph();
    // If the paragraph limit stopped the read, the picture is not inserted.
    if (stop_)
        return;
    flushText();
    Target* t = t_();
    DocumentInfo* info = DocumentInfo::of(t->doc);
    // imageSeq makes each resource name unique within its document. A footnote's document counts
    // on its own.
    const QString name = QStringLiteral("kestro-rtf-image:%1").arg(++info->imageSeq);
    t->doc->addResource(QTextDocument::ImageResource, QUrl(name), img);
    QTextImageFormat f;
    f.setName(name);
    f.setWidth(pxW);
    f.setHeight(pxH);
    // The original bytes, kind and sizes are kept on the format with the shown image.
    f.setProperty(PictureData, pict.data);
    f.setProperty(PictureKind, pict.kind);
    f.setProperty(PictureGoalW, w);
    f.setProperty(PictureGoalH, h);
    f.setProperty(PictureNativeW, pict.nativeW);
    f.setProperty(PictureNativeH, pict.nativeH);
    if (!st().href.isEmpty()) {
        f.setAnchor(true);
        f.setAnchorHref(st().href);
    }
    t->cursor.insertImage(f);
    t->contentInPara = true;
}

void Reader::startFootnote()
{
    // A note inside a note is skipped whole.
    if (targets_.size() > 1) { // a note inside a note
        st().dest = Dest::Skip;
        return;
    }
    // The main target's pending text is inserted before output switches to the note.
    flushText();
    auto t = std::make_unique<Target>();
    t->owned = std::make_unique<QTextDocument>();
    t->doc = t->owned.get();
    t->cursor = QTextCursor(t->doc);
    targets_.push_back(std::move(t));
    // Closing this group in popGroup ends the note.
    st().startsFootnote = true;
    // The note's text starts from default paragraph properties.
    st().para = ParaProps();
    cacheValid_ = false;
}

void Reader::endFootnote()
{
    if (targets_.size() < 2)
        return;
    flushText();
    if (t_()->table) {
        t_()->table = nullptr;
    }
    // The whole note document becomes HTML, which is stored on the mark.
    const QString html = t_()->doc->toHtml();
    targets_.pop_back();
    cacheValid_ = false;
    Target* t = t_();
    QTextCursor c(t->doc);
    // If \chftn placed a mark in the main text, the note attaches to that span. Otherwise a number
    // is inserted where the note stood.
    if (t->markStart >= 0 && t->markEnd > t->markStart && t->markEnd <= t->doc->characterCount()) {
        c.setPosition(t->markStart);
        c.setPosition(t->markEnd, QTextCursor::KeepAnchor);
        QTextCharFormat f;
        f.setProperty(FootnoteBody, html);
        c.mergeCharFormat(f);
    } else {
        // The mark goes where the note stands, with the paragraph around it.
        const ParaProps inNote = st().para;
        if (stack_.size() >= 2)
            st().para = stack_[stack_.size() - 2].para;
        ensureParagraph();
        st().para = inNote;
        QTextCharFormat f = charFormat(st().chr, st().href);
        f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
        f.setProperty(FootnoteBody, html);
        // \chftn marks and these inserted marks share one counter.
        t->cursor.insertText(QString::number(++footnoteNo_), f);
        t->contentInPara = true;
    }
    // Reset, so the next note does not attach to this mark.
    t->markStart = t->markEnd = -1;
}

void Reader::finishStyle(const State& s)
{
    if (styleDefs_.isEmpty())
        return;
    // The last StyleDef belongs to this group, because pushGroup added it.
    StyleDef d = styleDefs_.takeLast();
    d.name = styleName_.trimmed();
    styleName_.clear();
    // Table and section styles, and entries without a name, are dropped.
    if (d.other || d.name.isEmpty())
        return;
    Style style;
    style.name = d.name;
    style.character = d.character;
    // Built from the entry's own properties. The character style name is removed, so a style's
    // format carries none.
    style.charFormat = charFormat(s.chr, QString());
    style.charFormat.clearProperty(CharStyleName);
    style.outlineLevel = s.para.outline;
    style.keepWithNext = s.para.keepn;
    // Only the alignment and three spacings go into the style's block format.
    QTextBlockFormat bf;
    if (s.para.align == 1)
        bf.setAlignment(Qt::AlignHCenter);
    else if (s.para.align == 2)
        bf.setAlignment(Qt::AlignRight);
    else if (s.para.align == 3)
        bf.setAlignment(Qt::AlignJustify);
    if (s.para.sb)
        bf.setTopMargin(double(s.para.sb) / kTwipsPerPixel);
    if (s.para.sa)
        bf.setBottomMargin(double(s.para.sa) / kTwipsPerPixel);
    if (s.para.li)
        bf.setLeftMargin(double(s.para.li) / kTwipsPerPixel);
    style.blockFormat = bf;
    // A name already present, compared without case, is replaced. A second read into the same
    // document therefore updates styles instead of adding copies.
    int idx = info_->styleIndex(style.name);
    if (idx < 0) {
        info_->styles.append(style);
        idx = info_->styles.size() - 1;
    } else {
        info_->styles[idx] = style;
    }
    (d.character ? charStyles_ : paraStyles_).insert(d.number, idx);
}

void Reader::controlSymbol(char16_t c)
{
    switch (c) {
    case '\\': case '{': case '}':
        // Only braces and backslashes can reach here as pending trail bytes.
        if (trailExpected_) { // the second byte of a double-byte pair, escaped
            byteChar(uchar(c));
            return;
        }
        flushBytes();
        textChar(c);
        return;
    // Standard RTF symbols: \~ is a no-break space, \- an optional hyphen and \_ a non-breaking
    // hyphen.
    case '~': flushBytes(); insertSpecial(0x00A0); return;
    case '-': flushBytes(); insertSpecial(0x00AD); return;
    case '_': flushBytes(); insertSpecial(0x2011); return;
    // A backslash before a line break ends the paragraph, like \par.
    case '\r': case '\n':
        flushBytes();
        if (st().dest == Dest::Body)
            endParagraph();
        return;
    case '\t':
        flushBytes();
        insertSpecial('\t');
        return;
    case '*': {
        // An ignorable destination: skipped unless we know the word after it.
        flushBytes();
        // Only peeks ahead. The word itself is read normally on the next pass.
        qsizetype j = i_;
        while (j < n_ && (p_[j] == ' ' || p_[j] == '\r' || p_[j] == '\n'))
            ++j;
        if (j < n_ && p_[j] == '\\') {
            qsizetype k = j + 1;
            while (k < n_ && ((p_[k] >= 'a' && p_[k] <= 'z') || (p_[k] >= 'A' && p_[k] <= 'Z')))
                ++k;
            const QString w = QString::fromUtf16(p_ + j + 1, k - j - 1);
            static const QStringList known = {
                QStringLiteral("fldinst"), QStringLiteral("shppict"), QStringLiteral("listtable"),
                QStringLiteral("listoverridetable"), QStringLiteral("pn"), QStringLiteral("footnote"),
                QStringLiteral("kestroovl"), QStringLiteral("cs")};
            // For known words the destination stays, and the word's own handler decides.
            if (known.contains(w))
                return;
        }
        st().dest = Dest::Skip;
        return;
    }
    default:
        return;
    }
}

// Control words. Each word has one entry in a sorted table; a table
// destination (font, colour, list, picture tables) reads only its own words.

// A word's parameter as the handlers read it: v is 1 when absent, on is
// false only for an explicit 0.
struct WordArg {
    std::string_view word;
    bool hasParam;
    int param;
    // For example, \b gives v 1 and on true, \b0 gives on false, and \fs28 gives v 28.
    int v;
    bool on;
};

enum class WordKind : unsigned char {
    // Only Destination changes how controlWord dispatches a word. The other kinds only label the
    // entries.
    Destination, // opens or redirects a group; read in any destination
    Document,    // code page, defaults, page set-up
    Text,        // a character or a break in the body
    Character,
    Paragraph,
    Table,       // row definition
    Entry,       // a field of a table destination
};

struct WordDef {
    std::string_view word;
    WordKind kind;
    void (*apply)(Reader&, State&, const WordArg&); // nullptr: known, nothing to do
};

// Checked with static_assert, because findWord's binary search needs strictly rising order. A
// repeated word also fails the check.
template <size_t N>
constexpr bool sortedWords(const WordDef (&words)[N])
{
    for (size_t i = 1; i < N; ++i)
        if (!(words[i - 1].word < words[i].word))
            return false;
    return true;
}

// A binary search that returns the entry for exactly w, or null.
const WordDef* findWord(std::span<const WordDef> words, std::string_view w)
{
    const auto it = std::lower_bound(words.begin(), words.end(), w,
                                     [](const WordDef& d, std::string_view x) { return d.word < x; });
    return it != words.end() && it->word == w ? &*it : nullptr;
}

// Keeps twip values within -63360 to 126720.
int twips(int x) { return qBound(-31680 * 2, x, 31680 * 4); }

struct ControlWords {
    using K = WordKind;
    using A = const WordArg&;

    // Handlers without captures, made from templates, so they convert to the plain function
    // pointers the constexpr tables hold.
    template <Dest D>
    static void enter(Reader&, State& s, A) { s.dest = D; }
    template <char16_t C>
    static void special(Reader& r, State&, A) { r.insertSpecial(C); }
    template <bool CharProps::*M>
    static void charFlag(Reader&, State& s, A a) { s.chr.*M = a.on; }
    template <int Style>
    static void underline(Reader&, State& s, A a) { s.chr.underline = a.on ? Style : 0; }
    template <int Vert>
    static void vert(Reader&, State& s, A a) { s.chr.vert = a.on ? Vert : 0; }
    template <int Caps>
    static void caps(Reader&, State& s, A a) { s.chr.caps = a.on ? Caps : 0; }
    template <int Reader::*C>
    static void colorComponent(Reader& r, State&, A a)
    {
        // A component is bounded to 0 to 255 and marks the entry as having a colour.
        r.*C = qBound(0, a.v, 255);
        r.colorHasValue_ = true;
    }
    // Shared by \cb, \chcbpat and \highlight. The value is a colour table index.
    static void background(Reader&, State& s, A a) { s.chr.bg = qBound(0, a.v, 100000); }
    template <bool ParaProps::*M>
    static void paraFlag(Reader&, State& s, A a) { s.para.*M = a.on; }
    template <int Align>
    static void align(Reader&, State& s, A) { s.para.align = Align; }
    template <int Kind>
    static void tabKind(Reader&, State& s, A) { s.para.tabKind = Kind; }
    // Border sides add up until \pard clears them.
    template <int Side>
    static void border(Reader&, State& s, A) { s.para.borders |= Side; }
    template <int PageSetup::*M, int Max>
    static void page(Reader& r, State&, A a)
    {
        // Bounds the value and records that the document gave its page set-up.
        r.info_->page.*M = qBound(0, a.v, Max);
        r.info_->pageSet = true;
    }
    template <QTextListFormat::Style Style>
    static void pnStyle(Reader& r, State&, A) { r.stack_[r.stack_.size() - 2].para.pnStyle = Style; }
    static void pictKind(Reader& r, State&, A a)
    {
        const QString kind = QString::fromLatin1(a.word.data(), qsizetype(a.word.size()));
        // The word is kept as the kind, with its number if it has one; for example, \wmetafile8
        // gives wmetafile8.
        r.pict_.kind = a.hasParam ? kind + QString::number(qBound(0, a.param, 99)) : kind;
    }
    static void levelNfc(Reader& r, State&, A a)
    {
        // Sets the format of the last level of the last list.
        if (!r.listDefs_.empty() && !r.listDefs_.back().nfc.empty())
            r.listDefs_.back().nfc.back() = a.v;
    }
    static void endParagraph(Reader& r, State& s, A)
    {
        if (s.dest == Dest::Body)
            r.endParagraph();
    }
    static void cell(Reader& r, State& s, A)
    {
        if (s.dest == Dest::Body)
            r.cell();
    }
    // Nested cells are flattened into tab-separated text.
    static void nestedCell(Reader& r, State& s, A)
    {
        if (s.dest == Dest::Body)
            r.insertSpecial('\t');
    }
    // Lists' own texts are dropped inside the list table and ignored elsewhere.
    static void listText(Reader&, State& s, A)
    {
        if (s.dest == Dest::ListTable)
            s.dest = Dest::Skip;
    }

    static std::span<const WordDef> body();
    static bool tableWords(Dest d, std::span<const WordDef>& words);
};

std::span<const WordDef> ControlWords::body()
{
    static constexpr WordDef words[] = {
        {"aftncn", K::Destination, enter<Dest::Skip>},
        {"aftnsep", K::Destination, enter<Dest::Skip>},
        {"aftnsepc", K::Destination, enter<Dest::Skip>},
        {"annotation", K::Destination, enter<Dest::Skip>},
        {"ansicpg", K::Document, [](Reader& r, State&, A a) {
             // Sets both the reader's fallback code page and the one the document records.
             if (a.v > 0 && a.v < 100000) {
                 r.ansiCp_ = a.v;
                 r.info_->codePage = a.v;
             }
         }},
        {"atnauthor", K::Destination, enter<Dest::Skip>},
        {"atnid", K::Destination, enter<Dest::Skip>},
        {"author", K::Destination, enter<Dest::Skip>},
        {"b", K::Character, charFlag<&CharProps::bold>},
        {"bkmkend", K::Destination, enter<Dest::Skip>},
        {"bkmkstart", K::Destination, enter<Dest::Skip>},
        {"box", K::Paragraph, [](Reader&, State& s, A) {
             s.para.borders = BorderTop | BorderBottom | BorderLeft | BorderRight;
         }},
        {"brdrb", K::Paragraph, border<BorderBottom>},
        {"brdrcf", K::Paragraph, [](Reader&, State& s, A a) { s.para.borderColor = qBound(0, a.v, 100000); }},
        {"brdrl", K::Paragraph, border<BorderLeft>},
        {"brdrr", K::Paragraph, border<BorderRight>},
        {"brdrt", K::Paragraph, border<BorderTop>},
        {"brdrw", K::Paragraph, [](Reader&, State& s, A a) { s.para.borderWidth = qBound(0, a.v, 255); }},
        {"bullet", K::Text, special<0x2022>},
        {"caps", K::Character, caps<1>},
        {"cb", K::Character, background},
        {"cbpat", K::Paragraph, [](Reader&, State& s, A a) { s.para.shading = qBound(0, a.v, 100000); }},
        {"cell", K::Text, cell},
        {"cellx", K::Table, [](Reader& r, State&, A a) {
             // Records one cell edge of the row definition, together with the \clcbpat colour
             // given before it.
             if (r.cellx_.size() < size_t(kMaxColumns)) {
                 r.cellx_.push_back(qBound(0, a.v, 31680 * 4));
                 r.cellBg_.push_back(r.nextCellBg_);
             }
             r.nextCellBg_ = 0;
         }},
        {"cf", K::Character, [](Reader&, State& s, A a) { s.chr.fg = qBound(0, a.v, 100000); }},
        {"chcbpat", K::Character, background},
        {"chftn", K::Text, [](Reader& r, State& s, A) {
             // In the main text, this inserts a numbered mark and records its span for
             // endFootnote.
             if (s.dest != Dest::Body || r.targets_.size() > 1)
                 return; // a note's own mark
             r.ensureParagraph();
             r.flushText();
             Target* t = r.t_();
             t->markStart = t->cursor.position();
             t->cursor.insertText(QString::number(++r.footnoteNo_), r.charFormat(s.chr, s.href));
             t->markEnd = t->cursor.position();
             t->contentInPara = true;
         }},
        {"clcbpat", K::Table, [](Reader& r, State&, A a) { r.nextCellBg_ = qBound(0, a.v, 100000); }},
        {"colorschememapping", K::Destination, enter<Dest::Skip>},
        {"colortbl", K::Destination, [](Reader& r, State& s, A) {
             s.dest = Dest::ColorTable;
             // Clears the table, so the new table's indexes start at 0.
             r.colors_.clear();
         }},
        {"comment", K::Destination, enter<Dest::Skip>},
        {"company", K::Destination, enter<Dest::Skip>},
        {"cs", K::Character, [](Reader&, State& s, A a) { s.chr.charStyle = a.v; }},
        {"datastore", K::Destination, enter<Dest::Skip>},
        {"deff", K::Document, [](Reader& r, State&, A a) { r.defFont_ = a.v; }},
        {"doccomm", K::Destination, enter<Dest::Skip>},
        {"docvar", K::Destination, enter<Dest::Skip>},
        {"emdash", K::Text, special<0x2014>},
        {"emspace", K::Text, special<0x2003>},
        {"endash", K::Text, special<0x2013>},
        {"enspace", K::Text, special<0x2002>},
        {"f", K::Character, [](Reader&, State& s, A a) { s.chr.font = a.v; }},
        {"falt", K::Destination, enter<Dest::Skip>},
        {"fi", K::Paragraph, [](Reader&, State& s, A a) { s.para.fi = twips(a.v); }},
        {"field", K::Destination, [](Reader& r, State& s, A) {
             // The field's index is passed to child groups through the inherited state, so
             // \fldinst and \fldrslt find the same field.
             r.fields_.push_back(Field());
             s.field = int(r.fields_.size()) - 1;
         }},
        {"filetbl", K::Destination, enter<Dest::Skip>},
        {"fldinst", K::Destination, enter<Dest::FieldInst>},
        {"fldrslt", K::Destination, [](Reader& r, State& s, A) {
             // The instruction group has already closed and set href, so the result text becomes
             // the link.
             if (s.field >= 0 && s.field < int(r.fields_.size()) && !r.fields_[s.field].href.isEmpty())
                 s.href = r.fields_[s.field].href;
             s.dest = Dest::Body;
         }},
        {"fldtype", K::Destination, enter<Dest::Skip>},
        {"fonttbl", K::Destination, enter<Dest::FontTable>},
        {"footer", K::Destination, enter<Dest::Skip>},
        {"footerf", K::Destination, enter<Dest::Skip>},
        {"footerl", K::Destination, enter<Dest::Skip>},
        {"footerr", K::Destination, enter<Dest::Skip>},
        {"footnote", K::Destination, [](Reader& r, State& s, A) {
             // Notes are read only in body text.
             if (s.dest == Dest::Body)
                 r.startFootnote();
             else
                 s.dest = Dest::Skip;
         }},
        {"fs", K::Character, [](Reader&, State& s, A a) { s.chr.halfPoints = qBound(2, a.v, 3276); }},
        {"ftncn", K::Destination, enter<Dest::Skip>},
        {"ftnsep", K::Destination, enter<Dest::Skip>},
        {"ftnsepc", K::Destination, enter<Dest::Skip>},
        {"generator", K::Destination, enter<Dest::Skip>},
        {"header", K::Destination, enter<Dest::Skip>},
        {"headerf", K::Destination, enter<Dest::Skip>},
        {"headerl", K::Destination, enter<Dest::Skip>},
        {"headerr", K::Destination, enter<Dest::Skip>},
        {"highlight", K::Character, background},
        {"i", K::Character, charFlag<&CharProps::italic>},
        {"ilvl", K::Paragraph, [](Reader&, State& s, A a) { s.para.ilvl = qBound(0, a.v, 8); }},
        {"info", K::Destination, enter<Dest::Skip>},
        {"intbl", K::Paragraph, paraFlag<&ParaProps::intbl>},
        {"itap", K::Paragraph, [](Reader&, State& s, A a) { s.para.intbl = a.v > 0; }},
        {"keepn", K::Paragraph, paraFlag<&ParaProps::keepn>},
        {"kestroovl", K::Destination, [](Reader&, State& s, A) {
             // The group's own contents are skipped, and popGroup then sets overline on the group
             // around it.
             s.startsOverline = true;
             s.dest = Dest::Skip;
         }},
        {"keywords", K::Destination, enter<Dest::Skip>},
        {"landscape", K::Document, [](Reader& r, State&, A) {
             r.info_->page.landscape = true;
             r.info_->pageSet = true;
         }},
        {"latentstyles", K::Destination, enter<Dest::Skip>},
        {"ldblquote", K::Text, special<0x201C>},
        {"levelnumbers", K::Destination, listText},
        {"leveltext", K::Destination, listText},
        {"li", K::Paragraph, [](Reader&, State& s, A a) { s.para.li = twips(a.v); }},
        {"line", K::Text, special<0x2028>},
        {"listname", K::Destination, listText},
        {"listoverridetable", K::Destination, enter<Dest::ListOverrideTable>},
        {"listtable", K::Destination, enter<Dest::ListTable>},
        {"listtext", K::Destination, enter<Dest::Skip>},
        {"lquote", K::Text, special<0x2018>},
        {"ls", K::Paragraph, [](Reader&, State& s, A a) { s.para.ls = qMax(0, a.v); }},
        {"margb", K::Document, page<&PageSetup::marginBottom, 31680>},
        {"margl", K::Document, page<&PageSetup::marginLeft, 31680>},
        {"margr", K::Document, page<&PageSetup::marginRight, 31680>},
        {"margt", K::Document, page<&PageSetup::marginTop, 31680>},
        {"mmathPr", K::Destination, enter<Dest::Skip>},
        {"nestcell", K::Text, nestedCell},
        {"nonshppict", K::Destination, enter<Dest::Skip>},
        {"nosupersub", K::Character, [](Reader&, State& s, A) { s.chr.vert = 0; }},
        {"objclass", K::Destination, enter<Dest::Skip>},
        {"objdata", K::Destination, enter<Dest::Skip>},
        {"objname", K::Destination, enter<Dest::Skip>},
        {"operator", K::Destination, enter<Dest::Skip>},
        {"outlinelevel", K::Paragraph, [](Reader&, State& s, A a) { s.para.outline = qBound(-1, a.v, 8); }},
        {"page", K::Text, [](Reader& r, State& s, A) {
             if (s.dest != Dest::Body)
                 return;
             // An empty paragraph is not ended, so the break goes to the next one without an empty
             // block.
             if (r.t_()->contentInPara || !r.t_()->text.isEmpty())
                 r.endParagraph();
             // The break belongs to the paragraph that follows.
             r.pageBreakNext_ = true;
         }},
        {"pagebb", K::Paragraph, paraFlag<&ParaProps::pageBreakBefore>},
        {"panose", K::Destination, enter<Dest::Skip>},
        {"paperh", K::Document, page<&PageSetup::paperHeight, 31680 * 4>},
        {"paperw", K::Document, page<&PageSetup::paperWidth, 31680 * 4>},
        {"par", K::Text, endParagraph},
        {"pard", K::Paragraph, [](Reader&, State& s, A) { s.para = ParaProps(); }},
        {"passwordhash", K::Destination, enter<Dest::Skip>},
        {"pgdsctbl", K::Destination, enter<Dest::Skip>},
        {"pict", K::Destination, [](Reader& r, State& s, A) {
             // Pictures outside body text are skipped.
             if (s.dest != Dest::Body) {
                 s.dest = Dest::Skip;
                 return;
             }
             s.dest = Dest::Pict;
             s.startsPict = true;
             r.pict_ = Pict();
         }},
        {"plain", K::Character, [](Reader&, State& s, A) { s.chr = CharProps(); }},
        {"pn", K::Destination, [](Reader& r, State& s, A) {
             // \pn is read only in body text and when a paragraph group encloses it.
             s.dest = s.dest == Dest::Body && r.stack_.size() >= 2 ? Dest::Pn : Dest::Skip;
         }},
        {"pnseclvl", K::Destination, enter<Dest::Skip>},
        {"pntext", K::Destination, enter<Dest::Skip>},
        {"protusertbl", K::Destination, enter<Dest::Skip>},
        {"qc", K::Paragraph, align<1>},
        {"qd", K::Paragraph, align<3>},
        {"qj", K::Paragraph, align<3>},
        {"ql", K::Paragraph, align<0>},
        {"qmspace", K::Text, special<0x2005>},
        {"qr", K::Paragraph, align<2>},
        {"rdblquote", K::Text, special<0x201D>},
        {"revtbl", K::Destination, enter<Dest::Skip>},
        {"ri", K::Paragraph, [](Reader&, State& s, A a) { s.para.ri = twips(a.v); }},
        {"row", K::Text, [](Reader& r, State& s, A) {
             if (s.dest == Dest::Body)
                 r.row();
         }},
        {"rquote", K::Text, special<0x2019>},
        {"rsidtbl", K::Destination, enter<Dest::Skip>},
        {"rxe", K::Destination, enter<Dest::Skip>},
        {"s", K::Paragraph, [](Reader&, State& s, A a) { s.para.style = a.v; }},
        {"sa", K::Paragraph, [](Reader&, State& s, A a) { s.para.sa = qBound(0, a.v, 31680); }},
        {"sb", K::Paragraph, [](Reader&, State& s, A a) { s.para.sb = qBound(0, a.v, 31680); }},
        {"scaps", K::Character, caps<2>},
        {"sect", K::Text, endParagraph},
        {"shpinst", K::Destination, nullptr}, // holds the \pict we read
        {"shppict", K::Destination, nullptr},
        {"sl", K::Paragraph, [](Reader&, State& s, A a) { s.para.sl = qBound(-31680, a.v, 31680); }},
        {"slmult", K::Paragraph, paraFlag<&ParaProps::slMult>},
        {"strike", K::Character, charFlag<&CharProps::strike>},
        {"striked", K::Character, charFlag<&CharProps::strike>},
        {"stylesheet", K::Destination, enter<Dest::StyleSheet>},
        {"sub", K::Character, vert<2>},
        {"subject", K::Destination, enter<Dest::Skip>},
        {"super", K::Character, vert<1>},
        {"tab", K::Text, special<'\t'>},
        {"tc", K::Destination, enter<Dest::Skip>},
        {"template", K::Destination, enter<Dest::Skip>},
        {"themedata", K::Destination, enter<Dest::Skip>},
        {"title", K::Destination, enter<Dest::Skip>},
        {"tqc", K::Paragraph, tabKind<2>},
        {"tqdec", K::Paragraph, tabKind<3>},
        {"tqr", K::Paragraph, tabKind<1>},
        {"trowd", K::Table, [](Reader& r, State&, A) {
             // Each \trowd starts a new row definition.
             r.cellx_.clear();
             r.cellBg_.clear();
             r.nextCellBg_ = 0;
         }},
        {"tx", K::Paragraph, [](Reader&, State& s, A a) {
             // The tab kind comes from a \tqr, \tqc or \tqdec before \tx, and decimal tabs align
             // on '.'. For example, \tqr\tx1440 gives a right tab at 96 pixels. At most 64 tabs
             // are kept.
             static const QTextOption::TabType kinds[] = {QTextOption::LeftTab, QTextOption::RightTab,
                                                          QTextOption::CenterTab, QTextOption::DelimiterTab};
             ParaProps& p = s.para;
             if (p.tabs.size() < 64)
                 p.tabs.append(QTextOption::Tab(qBound(0, a.v, 31680 * 4) / double(kTwipsPerPixel),
                                                kinds[p.tabKind], p.tabKind == 3 ? QChar(u'.') : QChar()));
             p.tabKind = 0;
         }},
        {"txe", K::Destination, enter<Dest::Skip>},
        {"u", K::Text, [](Reader& r, State& s, A a) {
             int code = a.param;
             // The parameter is a signed 16-bit value. For example, -4064 becomes 61472.
             if (code < 0)
                 code += 65536;
             if (code >= 0 && code <= 0xFFFF)
                 r.insertSpecial(char16_t(code));
             // The next uc items are the fallback for readers without Unicode and are dropped.
             r.skip_ = s.uc;
         }},
        {"uc", K::Document, [](Reader&, State& s, A a) { s.uc = qBound(0, a.v, 8); }},
        {"ul", K::Character, underline<QTextCharFormat::SingleUnderline>},
        {"uld", K::Character, underline<QTextCharFormat::DotLine>},
        {"uldash", K::Character, underline<QTextCharFormat::DashUnderline>},
        {"uldashd", K::Character, underline<QTextCharFormat::DashDotLine>},
        {"uldashdd", K::Character, underline<QTextCharFormat::DashDotDotLine>},
        {"uldb", K::Character, underline<QTextCharFormat::SingleUnderline>},
        {"ulnone", K::Character, [](Reader&, State& s, A) { s.chr.underline = 0; }},
        {"ulth", K::Character, underline<QTextCharFormat::SingleUnderline>},
        {"ulw", K::Character, underline<QTextCharFormat::SingleUnderline>},
        {"ulwave", K::Character, underline<QTextCharFormat::WaveUnderline>},
        {"userprops", K::Destination, enter<Dest::Skip>},
        {"v", K::Character, charFlag<&CharProps::hidden>},
        {"wgrffmtfilter", K::Destination, enter<Dest::Skip>},
        {"xe", K::Destination, enter<Dest::Skip>},
        {"xmlnstbl", K::Destination, enter<Dest::Skip>},
        {"zwj", K::Text, special<0x200D>},
        {"zwnj", K::Text, special<0x200C>},
    };
    static_assert(sortedWords(words));
    return words;
}

bool ControlWords::tableWords(Dest d, std::span<const WordDef>& words)
{
    static constexpr WordDef fontTable[] = {
        {"cpg", K::Entry, [](Reader& r, State&, A a) {
             if (r.curFont_ >= 0)
                 r.fonts_[r.curFont_].cp = a.v;
         }},
        {"f", K::Entry, [](Reader& r, State&, A a) {
             // \f starts a new entry and replaces any earlier font with that number.
             r.curFont_ = a.v;
             r.fonts_[r.curFont_] = FontDef();
         }},
        {"fcharset", K::Entry, [](Reader& r, State&, A a) {
             if (r.curFont_ >= 0)
                 r.fonts_[r.curFont_].charset = a.v;
         }},
    };
    static constexpr WordDef colorTable[] = {
        {"blue", K::Entry, colorComponent<&Reader::blue_>},
        {"green", K::Entry, colorComponent<&Reader::green_>},
        {"red", K::Entry, colorComponent<&Reader::red_>},
    };
    static constexpr WordDef listTable[] = {
        {"levelnfc", K::Entry, levelNfc},
        {"levelnfcn", K::Entry, levelNfc},
        {"list", K::Entry, [](Reader& r, State&, A) {
             if (r.listDefs_.size() < 10000)
                 r.listDefs_.push_back(ListDef());
         }},
        {"listid", K::Entry, [](Reader& r, State&, A a) {
             if (!r.listDefs_.empty())
                 r.listDefs_.back().id = a.v;
         }},
        {"listlevel", K::Entry, [](Reader& r, State&, A) {
             // At most nine levels are kept per list.
             if (!r.listDefs_.empty() && r.listDefs_.back().nfc.size() < 9)
                 r.listDefs_.back().nfc.push_back(0);
         }},
    };
    static constexpr WordDef listOverrideTable[] = {
        {"listid", K::Entry, [](Reader& r, State&, A a) { r.overrideListId_ = a.v; }},
        {"listoverride", K::Entry, [](Reader& r, State&, A) { r.overrideListId_ = 0; }},
        {"ls", K::Entry, [](Reader& r, State&, A a) {
             // Inserting replaces any earlier mapping for the same \ls.
             if (r.overrides_.size() < 10000)
                 r.overrides_.insert(a.v, r.overrideListId_);
         }},
    };
    // Old-style list numbering sets the paragraph of the group holding \pn.
    static constexpr WordDef pn[] = {
        {"pndec", K::Entry, pnStyle<QTextListFormat::ListDecimal>},
        {"pnlcltr", K::Entry, pnStyle<QTextListFormat::ListLowerAlpha>},
        {"pnlcrm", K::Entry, pnStyle<QTextListFormat::ListLowerRoman>},
        {"pnlvl", K::Entry, [](Reader& r, State&, A a) {
             // \pnlvlN sets level N-1 with decimal numbering. A later format word in the group
             // replaces the style.
             ParaProps& pp = r.stack_[r.stack_.size() - 2].para;
             pp.pnStyle = QTextListFormat::ListDecimal;
             pp.ilvl = qBound(0, a.v - 1, 8);
         }},
        {"pnlvlblt", K::Entry, pnStyle<QTextListFormat::ListDisc>},
        {"pnlvlbody", K::Entry, pnStyle<QTextListFormat::ListDecimal>},
        {"pntxta", K::Destination, enter<Dest::Skip>},
        {"pntxtb", K::Destination, enter<Dest::Skip>},
        {"pnucltr", K::Entry, pnStyle<QTextListFormat::ListUpperAlpha>},
        {"pnucrm", K::Entry, pnStyle<QTextListFormat::ListUpperRoman>},
    };
    static constexpr WordDef pict[] = {
        {"dibitmap", K::Entry, pictKind},
        {"emfblip", K::Entry, pictKind},
        {"jpegblip", K::Entry, pictKind},
        {"macpict", K::Entry, pictKind},
        {"pich", K::Entry, [](Reader& r, State&, A a) { r.pict_.nativeH = qBound(0, a.v, 1 << 20); }},
        {"pichgoal", K::Entry, [](Reader& r, State&, A a) { r.pict_.goalH = qBound(0, a.v, 31680 * 4); }},
        {"picscalex", K::Entry, [](Reader& r, State&, A a) { r.pict_.scaleX = qBound(1, a.v, 1000); }},
        {"picscaley", K::Entry, [](Reader& r, State&, A a) { r.pict_.scaleY = qBound(1, a.v, 1000); }},
        {"picw", K::Entry, [](Reader& r, State&, A a) { r.pict_.nativeW = qBound(0, a.v, 1 << 20); }},
        {"picwgoal", K::Entry, [](Reader& r, State&, A a) { r.pict_.goalW = qBound(0, a.v, 31680 * 4); }},
        {"pmmetafile", K::Entry, pictKind},
        {"pngblip", K::Entry, pictKind},
        {"wbitmap", K::Entry, pictKind},
        {"wmetafile", K::Entry, pictKind},
    };
    static_assert(sortedWords(fontTable) && sortedWords(colorTable) && sortedWords(listTable)
                  && sortedWords(listOverrideTable) && sortedWords(pn) && sortedWords(pict));
    switch (d) {
    case Dest::FontTable: words = fontTable; return true;
    case Dest::ColorTable: words = colorTable; return true;
    case Dest::ListTable: words = listTable; return true;
    case Dest::ListOverrideTable: words = listOverrideTable; return true;
    case Dest::Pn: words = pn; return true;
    case Dest::Pict: words = pict; return true;
    // These destinations use the body table.
    case Dest::Body: case Dest::Skip: case Dest::StyleSheet: case Dest::FieldInst: return false;
    }
    return false;
}

void Reader::controlWord(std::string_view w, bool hasParam, int param)
{
    // Pending bytes are decoded before the word can change fonts or state.
    flushBytes();
    State& s = st();
    // A skipped group ignores every word, even destinations, so nothing inside it can reopen
    // output.
    if (s.dest == Dest::Skip)
        return;
    const WordArg arg{w, hasParam, param, hasParam ? param : 1, !hasParam || param != 0};
    auto apply = [&](const WordDef* def) {
        if (def && def->apply)
            def->apply(*this, s, arg);
    };
    const WordDef* def = findWord(ControlWords::body(), w);
    // Destination words work in any destination, for example \pict inside \shpinst.
    if (def && def->kind == WordKind::Destination) {
        apply(def);
        return;
    }
    std::span<const WordDef> own;
    // Table destinations read only their own words, and body words are ignored there.
    if (ControlWords::tableWords(s.dest, own)) {
        apply(findWord(own, w));
        return;
    }
    // Also handled by the body table: \s sets the entry's paragraph style and \cs its character
    // style.
    if (s.dest == Dest::StyleSheet && !styleDefs_.isEmpty()) {
        // Names the entry; its formats then go to the ordinary handlers.
        StyleDef& d = styleDefs_.last();
        if (w == "s" || w == "cs") {
            d.number = arg.v;
            d.character = w == "cs";
        } else if (w == "ds" || w == "ts") {
            d.other = true;
        }
    }
    // Unknown words, and known words without a handler, do nothing.
    apply(def);
}

} // namespace

bool isRtf(const QByteArray& text)
{
    return text.trimmed().startsWith("{\\rtf");
}

bool isRtf(const QString& text)
{
    return text.trimmed().startsWith(QLatin1String("{\\rtf"));
}

ReadResult insertRtf(QTextCursor& cursor, const QByteArray& rtf, const ReadLimits& limits)
{
    // Each byte becomes one character from 0 to 255, and run is told the input is 8-bit, so high
    // bytes are decoded through code pages.
    const QString wide = QString::fromLatin1(rtf);
    // The edit block makes the whole insert one undo step.
    cursor.beginEditBlock();
    cursor.removeSelectedText(); // what is read replaces the selection
    Reader r(cursor, limits);
    QTextCursor out;
    ReadResult res = r.run(reinterpret_cast<const char16_t*>(wide.utf16()), wide.size(), false, out);
    cursor.endEditBlock();
    // out is still null when the signature check failed. Otherwise the caller's cursor moves to
    // the end of the inserted text.
    if (!out.isNull())
        cursor.setPosition(out.position());
    return res;
}

ReadResult insertRtf(QTextCursor& cursor, const QString& rtf, const ReadLimits& limits)
{
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    Reader r(cursor, limits);
    QTextCursor out;
    // Unicode input: high characters are text, not bytes.
    ReadResult res = r.run(reinterpret_cast<const char16_t*>(rtf.utf16()), rtf.size(), true, out);
    cursor.endEditBlock();
    if (!out.isNull())
        cursor.setPosition(out.position());
    return res;
}

template <typename Text>
static ReadResult load(QTextDocument* doc, const Text& rtf, const ReadLimits& limits)
{
    // Clears the document and resets its info, so a new load keeps no page set-up, code page or
    // styles from before. imageSeq is not reset, so image names keep rising.
    doc->clear();
    DocumentInfo* info = DocumentInfo::of(doc);
    info->page = PageSetup();
    info->pageSet = false;
    info->codePage = 1252;
    info->styles.clear();
    QTextCursor c(doc);
    ReadResult r = insertRtf(c, rtf, limits);
    return r;
}

ReadResult loadRtf(QTextDocument* doc, const QByteArray& rtf, const ReadLimits& limits)
{
    return load(doc, rtf, limits);
}

ReadResult loadRtf(QTextDocument* doc, const QString& rtf, const ReadLimits& limits)
{
    return load(doc, rtf, limits);
}

} // namespace kestro::rtf
