/*
 * Turns source text into tokens one at a time, reading from a stack of sources so that an include
 * directive pushes a file whose tokens come out before the rest of the file that named it. next()
 * first calls skipBlank, which skips blanks and comments and runs include directives. It then
 * picks a reader by the first character: identifier or keyword, host field reference, number,
 * string or operator. When a source runs out it is popped and reading goes on in the one below;
 * the bottom source is never popped and keeps yielding its end token. Each pushed source appends
 * its name to the shared unit list, and a Pos::unit is an index into that list.
 */
#include "lexer.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <string_view>

namespace kestro::pascal {

namespace {

// One reserved word in lower case with its token; keywordOr lowers its input before comparing.
struct Keyword {
    std::string_view text;
    Tk k;
};

// Sorted, for a binary search: a table in the binary costs nothing to set up,
// where a hash built on first use was most of lexing a short program.
constexpr Keyword kKeywords[] = {
    {"and", Tk::And}, {"array", Tk::Array}, {"as", Tk::As}, {"begin", Tk::Begin}, {"case", Tk::Case},
    {"class", Tk::Class}, {"const", Tk::Const}, {"constructor", Tk::Constructor},
    {"destructor", Tk::Destructor}, {"div", Tk::Div}, {"do", Tk::Do}, {"downto", Tk::Downto},
    {"else", Tk::Else}, {"end", Tk::End}, {"except", Tk::Except}, {"file", Tk::File},
    {"finally", Tk::Finally}, {"for", Tk::For}, {"function", Tk::Function}, {"goto", Tk::Goto},
    {"if", Tk::If}, {"in", Tk::In}, {"inherited", Tk::Inherited}, {"is", Tk::Is}, {"label", Tk::Label},
    {"mod", Tk::Mod}, {"nil", Tk::Nil}, {"not", Tk::Not}, {"object", Tk::Object}, {"of", Tk::Of},
    {"or", Tk::Or}, {"out", Tk::Out}, {"packed", Tk::Packed}, {"procedure", Tk::Procedure},
    {"program", Tk::Program}, {"property", Tk::Property}, {"raise", Tk::Raise}, {"record", Tk::Record},
    {"repeat", Tk::Repeat}, {"set", Tk::Set}, {"shl", Tk::Shl}, {"shr", Tk::Shr}, {"then", Tk::Then},
    {"to", Tk::To}, {"try", Tk::Try}, {"type", Tk::Type}, {"unit", Tk::Unit}, {"until", Tk::Until},
    {"uses", Tk::Uses}, {"var", Tk::Var}, {"while", Tk::While}, {"with", Tk::With}, {"xor", Tk::Xor},
};
// lower_bound in keywordOr needs this order, so a keyword added out of order fails the build
// instead of going unrecognised.
static_assert(std::ranges::is_sorted(kKeywords, {}, &Keyword::text));

// The length of "constructor"; a longer identifier cannot be a keyword, and it sizes the stack
// buffer below.
constexpr std::size_t kLongestKeyword = 11;

// Case-insensitive keyword lookup: ASCII letters are lowered into a fixed buffer, so "BeGin"
// becomes "begin" and the binary search returns Tk::Begin; anything not in the table gives
// `otherwise`.
Tk keywordOr(const QString& id, Tk otherwise)
{
    if (id.size() > qsizetype(kLongestKeyword)) return otherwise;
    char lower[kLongestKeyword];
    for (qsizetype i = 0; i < id.size(); ++i) {
        const char16_t c = id[i].unicode();
        // letters beyond ASCII take the full lowercasing, as rare as they are
        if (c > 127) {
            const QString l = id.toLower();
            // An unchanged lowering still holds a non-ASCII character and cannot match the
            // all-ASCII table; otherwise the lowered text is checked again, and that second call
            // stops at the same test.
            return l == id ? otherwise : keywordOr(l, otherwise);
        }
        // Only A to Z move by 32; digits and the underscore are copied as they are.
        lower[i] = char(c >= u'A' && c <= u'Z' ? c + 32 : c);
    }
    const std::string_view w(lower, std::size_t(id.size()));
    const auto it = std::ranges::lower_bound(kKeywords, w, {}, &Keyword::text);
    return it != std::end(kKeywords) && it->text == w ? it->k : otherwise;
}

bool identStart(QChar c) { return c.isLetter() || c == u'_'; }
bool identPart(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

} // namespace

// Names a token kind for error messages; EndUses reads as end of file, and kinds not listed fall
// back to "symbol".
const char* tokenText(Tk k)
{
    switch (k) {
    case Tk::Eof: case Tk::EndUses: return "end of file";
    case Tk::Ident: return "identifier";
    case Tk::Int: case Tk::Float: return "number";
    case Tk::Str: return "string";
    case Tk::Semi: return "';'";
    case Tk::Colon: return "':'";
    case Tk::Comma: return "','";
    case Tk::Dot: return "'.'";
    case Tk::LParen: return "'('";
    case Tk::RParen: return "')'";
    case Tk::LBrack: return "'['";
    case Tk::RBrack: return "']'";
    case Tk::Assign: return "':='";
    case Tk::Eq: return "'='";
    case Tk::Begin: return "'begin'";
    case Tk::End: return "'end'";
    case Tk::Then: return "'then'";
    case Tk::Do: return "'do'";
    case Tk::Of: return "'of'";
    case Tk::To: return "'to'";
    case Tk::Until: return "'until'";
    case Tk::Plus: return "'+'";
    case Tk::Minus: return "'-'";
    case Tk::Star: return "'*'";
    case Tk::Slash: return "'/'";
    case Tk::Ne: return "'<>'";
    case Tk::Lt: return "'<'";
    case Tk::Gt: return "'>'";
    case Tk::Le: return "'<='";
    case Tk::Ge: return "'>='";
    case Tk::DotDot: return "'..'";
    case Tk::At: return "'@'";
    case Tk::Caret: return "'^'";
    case Tk::HostRef: return "field reference";
    default: return "symbol";
    }
}

// units is not owned; every pushed source appends to it.
Lexer::Lexer(QStringList* units, QStringList includePath)
    : units_(units), includePath_(std::move(includePath)) {}

void Lexer::pushSource(const QString& text, const QString& unitName, bool isUses)
{
    // With 17 or more sources already stacked a further push throws, which also ends a file that
    // includes itself; the error carries the current position.
    if (stack_.size() > 16)
        throw CompileError{QStringLiteral("Includes nested too deeply"), stack_.empty() ? Pos{} : Pos{cur().unit, cur().line, cur().col}};
    Src s;
    s.text = text;
    // A leading byte order mark is neither a blank nor a letter and would otherwise be reported as
    // an illegal character.
    if (s.text.startsWith(QChar(0xFEFF)))
        s.text.remove(0, 1);
    s.unit = int(units_->size());
    s.isUses = isUses;
    units_->append(unitName);
    stack_.push_back(std::move(s));
}

// Tries each include directory in order and takes the first existing file, then the name as given;
// the file is read as UTF-8.
void Lexer::includeFile(const QString& name, const Pos& at, bool isUses)
{
    QString found;
    for (const QString& dir : includePath_) {
        const QString p = QDir(dir).filePath(name);
        if (QFile::exists(p)) { found = p; break; }
    }
    if (found.isEmpty() && QFile::exists(name))
        found = name;
    QFile f(found);
    if (found.isEmpty() || !f.open(QIODevice::ReadOnly))
        throw CompileError{QStringLiteral("File not found: '%1'").arg(name), at};
    pushSource(QString::fromUtf8(f.readAll()), name, isUses);
}

// Returns NUL past the end, which is no letter, digit, space or punctuation the readers look for,
// so their loops stop there.
QChar Lexer::peek(int ahead) const
{
    const Src& s = cur();
    return s.at + ahead < s.text.size() ? s.text[s.at + ahead] : QChar(0);
}

// No bounds check: callers reach it only after peek or a size test shows a character.
QChar Lexer::get()
{
    Src& s = cur();
    const QChar c = s.text[s.at++];
    if (c == u'\n') { ++s.line; s.col = 1; }
    else ++s.col;
    return c;
}

// Skips blanks and comments; handles directives. False at the end of a source.
bool Lexer::skipBlank()
{
    for (;;) {
        // Fetched anew each round because an include directive pushes onto stack_, which can move
        // its elements and puts the included file on top for the next round.
        Src& s = cur();
        if (s.at >= s.text.size())
            return false;
        const QChar c = peek();
        if (c.isSpace()) { get(); continue; }
        const Pos at{s.unit, s.line, s.col};
        if (c == u'/' && peek(1) == u'/') {
            while (s.at < s.text.size() && peek() != u'\n') get();
            continue;
        }
        // Braces close only at '}' and "(*" only at "*)"; neither style nests.
        if (c == u'{' || (c == u'(' && peek(1) == u'*')) {
            const bool brace = c == u'{';
            get(); if (!brace) get();
            QString body;
            for (;;) {
                if (s.at >= s.text.size())
                    throw CompileError{QStringLiteral("Unterminated comment"), at};
                if (brace && peek() == u'}') { get(); break; }
                if (!brace && peek() == u'*' && peek(1) == u')') { get(); get(); break; }
                body += get();
            }
            // Only brace comments carry directives.
            if (brace && body.startsWith(u'$'))
                directive(body, at);
            continue;
        }
        return true;
    }
}

void Lexer::directive(const QString& body, const Pos& at)
{
    // For a body of "$I 'inc.pas'", d is "I 'inc.pas'", name is "I", and file becomes inc.pas once
    // its quotes are removed.
    const QString d = body.mid(1).trimmed();
    const int sp = d.indexOf(QRegularExpression(QStringLiteral("\\s")));
    const QString name = (sp < 0 ? d : d.left(sp)).toUpper();
    if (name != u"I" && name != u"INCLUDE")
        return; // other directives are the runtime's or nobody's business
    QString file = sp < 0 ? QString() : d.mid(sp).trimmed();
    if (file.size() >= 2 && file.startsWith(u'\'') && file.endsWith(u'\''))
        file = file.mid(1, file.size() - 2);
    if (file.isEmpty())
        throw CompileError{QStringLiteral("Missing file name in include directive"), at};
    // Pushed as a plain include, so its end is popped silently and reading goes on in the
    // including file.
    includeFile(file, at, false);
}

Token Lexer::next()
{
    for (;;) {
        if (stack_.empty())
            return Token{Tk::Eof, {}, {}, {}, 0, 0};
        if (skipBlank())
            break;
        const Src& s = cur();
        // The end token takes the position where the exhausted source stopped.
        const Token end{s.isUses ? Tk::EndUses : Tk::Eof, Pos{s.unit, s.line, s.col}, {}, {}, 0, 0};
        if (stack_.size() == 1)
            return end;
        stack_.pop_back();
        // An include's end is passed over, but a uses file's end reaches the parser once as
        // EndUses, after its source is popped.
        if (end.k == Tk::EndUses)
            return end;
    }
    Src& s = cur();
    const Pos at{s.unit, s.line, s.col};
    const QChar c = peek();
    Token t;
    t.pos = at;
    if (identStart(c)) {
        QString id;
        while (identPart(peek())) id += get();
        // Name."field" without angle brackets is also a reference: for Orders."due date", text is
        // Orders and text2 is due date. The field runs to the next double quote, even across
        // lines.
        if (peek() == u'.' && peek(1) == u'"') {
            get(); get();
            QString field;
            while (s.at < s.text.size() && peek() != u'"') field += get();
            if (s.at >= s.text.size())
                throw CompileError{QStringLiteral("Unterminated field reference"), at};
            get();
            t.k = Tk::HostRef; t.text = id; t.text2 = field;
            return t;
        }
        t.k = keywordOr(id, Tk::Ident);
        t.text = id;
        return t;
    }
    // '$' starts a hex number only when a letter or digit follows, as in $FF; a lone '$' is an
    // illegal character.
    if (c.isDigit() || (c == u'$' && QChar(peek(1)).isLetterOrNumber()))
        return number(at);
    if (c == u'\'' || c == u'#')
        return string(at);
    // A '<' that does not open a complete reference falls to the operator switch.
    if (c == u'<' && hostRef(t, at))
        return t;
    get();
    auto two = [&](QChar n, Tk yes, Tk no) { if (peek() == n) { get(); return yes; } return no; };
    switch (c.unicode()) {
    case '+': t.k = Tk::Plus; break;
    case '-': t.k = Tk::Minus; break;
    case '*': t.k = Tk::Star; break;
    case '/': t.k = Tk::Slash; break;
    case '=': t.k = Tk::Eq; break;
    // "<>" is tested before "<=" and "<".
    case '<': t.k = peek() == u'>' ? (get(), Tk::Ne) : two(u'=', Tk::Le, Tk::Lt); break;
    case '>': t.k = two(u'=', Tk::Ge, Tk::Gt); break;
    case ':': t.k = two(u'=', Tk::Assign, Tk::Colon); break;
    case '.': t.k = two(u'.', Tk::DotDot, Tk::Dot); break;
    case ',': t.k = Tk::Comma; break;
    case ';': t.k = Tk::Semi; break;
    case '(': t.k = Tk::LParen; break;
    case ')': t.k = Tk::RParen; break;
    case '[': t.k = Tk::LBrack; break;
    case ']': t.k = Tk::RBrack; break;
    case '@': t.k = Tk::At; break;
    case '^': t.k = Tk::Caret; break;
    default:
        throw CompileError{QStringLiteral("Illegal character '%1'").arg(c), at};
    }
    return t;
}

Token Lexer::number(const Pos& at)
{
    Token t;
    t.pos = at;
    QString digits;
    if (peek() == u'$') {
        get();
        while (peek().isLetterOrNumber()) digits += get();
        bool ok = false;
        // Every letter and digit is taken, so $FG fails to parse; the unsigned value is
        // reinterpreted as signed, so $FFFFFFFFFFFFFFFF gives -1.
        const quint64 v = digits.toULongLong(&ok, 16);
        if (!ok || digits.size() > 16)
            throw CompileError{QStringLiteral("Invalid number '$%1'").arg(digits), at};
        t.k = Tk::Int; t.i = std::int64_t(v);
        return t;
    }
    bool isFloat = false;
    while (peek().isDigit()) digits += get();
    // The dot must be followed by a digit, so "1..5" reads as 1, DotDot, 5.
    if (peek() == u'.' && peek(1).isDigit()) {
        isFloat = true;
        digits += get();
        while (peek().isDigit()) digits += get();
    }
    // An exponent needs a digit after 'e' or after its sign: 2e5 is 200000, while in "2ex" the 'e'
    // is left and the check below throws.
    if ((peek() == u'e' || peek() == u'E')
        && (peek(1).isDigit() || ((peek(1) == u'+' || peek(1) == u'-') && peek(2).isDigit()))) {
        isFloat = true;
        digits += get(); digits += get();
        while (peek().isDigit()) digits += get();
    }
    // A number running straight into a letter or underscore, as in 12abc, is rejected.
    if (identStart(peek()))
        throw CompileError{QStringLiteral("Invalid number"), at};
    bool ok = false;
    if (!isFloat) {
        t.i = digits.toLongLong(&ok);
        if (ok) { t.k = Tk::Int; return t; }
    }
    // A decimal integer beyond the 64-bit range fails toLongLong and is read as a Float, so
    // 9223372036854775808 becomes a double.
    t.d = digits.toDouble(&ok);
    if (!ok)
        throw CompileError{QStringLiteral("Invalid number '%1'").arg(digits), at};
    t.k = Tk::Float;
    return t;
}

// 'it''s' #13#10 'x' read as one string token.
Token Lexer::string(const Pos& at)
{
    Token t;
    t.pos = at;
    t.k = Tk::Str;
    Src& s = cur();
    // Parts join only when directly adjacent: any other character ends the token, a blank
    // included.
    for (;;) {
        if (peek() == u'\'') {
            get();
            // The position after the opening quote, for the lenient rewind below.
            const int from = s.at, line = s.line, col = s.col;
            const qsizetype had = t.text.size();
            for (;;) {
                // A quoted part cannot span lines.
                if (s.at >= s.text.size() || peek() == u'\n') {
                    if (!lenientQuotes) throw CompileError{QStringLiteral("Unterminated string"), at};
                    // a lone quote: an empty text, and reading goes on after it
                    s.at = from; s.line = line; s.col = col;
                    t.text.truncate(had);
                    return t;
                }
                const QChar c = get();
                if (c == u'\'') {
                    // A doubled quote inside a part is one quote: 'it''s' gives it's.
                    if (peek() == u'\'') { get(); t.text += u'\''; continue; }
                    break;
                }
                t.text += c;
            }
        } else if (peek() == u'#') {
            get();
            QString digits;
            bool hex = false;
            if (peek() == u'$') { get(); hex = true; }
            while (hex ? peek().isLetterOrNumber() : peek().isDigit()) digits += get();
            bool ok = false;
            const uint code = digits.toUInt(&ok, hex ? 16 : 10);
            // #13 is decimal and #$0D hex; a '#' with no digits fails to parse, and a code above
            // 0xFFFF does not fit one UTF-16 unit.
            if (!ok || code > 0xFFFF)
                throw CompileError{QStringLiteral("Invalid character code"), at};
            t.text += QChar(char16_t(code));
        } else {
            return t;
        }
    }
}

// <Name."field name"> as one reference token; anything else is a '<'.
bool Lexer::hostRef(Token& t, const Pos& at)
{
    const Src& s = cur();
    int i = s.at + 1;
    const int n = int(s.text.size());
    if (i >= n || !identStart(s.text[i])) return false;
    int j = i;
    while (j < n && identPart(s.text[j])) ++j;
    if (j + 1 >= n || s.text[j] != u'.' || s.text[j + 1] != u'"') return false;
    int k = j + 2;
    while (k < n && s.text[k] != u'"' && s.text[k] != u'\n') ++k;
    if (k + 1 >= n || s.text[k] != u'"' || s.text[k + 1] != u'>') return false;
    t.k = Tk::HostRef;
    t.pos = at;
    t.text = s.text.mid(i, j - i);
    t.text2 = s.text.mid(j + 2, k - j - 2);
    while (cur().at < k + 2) get();
    return true;
}

} // namespace kestro::pascal
