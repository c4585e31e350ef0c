/*
 * Records what a host registered on an engine and reads those registrations lazily. Function
 * tables are indexed by the name at the start of each row's signature. A row is parsed only when a
 * script first names that function, then cached in `functions`. Class members likewise keep their
 * signature text until member() first asks for them. Every read first runs the installations still
 * pending. Each signature is read with its registration's order, so it sees only what was
 * registered before it. parseSignature turns a Pascal routine header into parameters and a result
 * type, and toValue/toVariant convert between the host's Variant and the VM's Value, guided by a
 * declared type.
 */
#include "registry.h"
#include "engine_impl.h"
#include "vm.h"

#include "platform/handles/ClassRegistry.h"

#include <cctype>
#include <string_view>

namespace kestro::pascal {

namespace {
// Bumped by registrationsChanged; registrationGeneration adds ClassRegistry's own counter, so a
// change on either side changes the sum.
std::uint64_t g_registrations = 0;
// Global and pre-incremented, so orders compare across engines, the first one handed out is 1, and
// 0 is never handed out.
std::uint64_t g_order = 0;
std::uint64_t g_types = 0;
} // namespace

std::uint64_t registrationGeneration() { return g_registrations + ClassRegistry::generation(); }
void registrationsChanged() { ++g_registrations; }
std::uint64_t nextRegistrationOrder() { return ++g_order; }
std::uint64_t typeGeneration() { return g_types; }
void typesChanged() { ++g_types; }

// ---------------------------------------------------------------- reading late

namespace {
// Asked for every registration: compared by hand, without case folding
// through the Unicode tables.
bool isRoutineKeyword(QStringView w)
{
    // Every keyword is lower-case ASCII, so OR-ing 0x20 into a code unit folds 'A'..'Z' down;
    // "Procedure" matches because 'P'|0x20 is 'p'. The length test rejects most words before any
    // character is compared.
    for (std::string_view k : {"function", "procedure", "constructor", "destructor"}) {
        if (w.size() != qsizetype(k.size())) continue;
        qsizetype i = 0;
        while (i < w.size() && (w[i].unicode() | 0x20) == char16_t(k[size_t(i)])) ++i;
        if (i == w.size()) return true;
    }
    return false;
}

// The same first words of a UTF-8 row, without converting the whole row.
QString rowName(const char* s)
{
    // Bytes with the high bit set count as name characters, so a UTF-8 multibyte letter stays
    // inside the word without being decoded; the scan stops at the first other byte, such as '('
    // or ':'.
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    auto part = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || (c & 0x80); };
    const char* p = s;
    auto word = [&] {
        while (blank(*p)) ++p;
        const char* b = p;
        while (part(*p)) ++p;
        return QString::fromUtf8(b, p - b);
    };
    // For example, "function Trim(const S: string): string" first gives the keyword "function", so
    // the next word "Trim" is answered; a row "Trim(S)" gives "Trim" directly.
    const QString first = word();
    return isRoutineKeyword(first) ? word() : first;
}
} // namespace

QString lowerName(const QString& s)
{
    const char16_t* p = reinterpret_cast<const char16_t*>(s.utf16());
    const qsizetype n = s.size();
    qsizetype first = 0;
    while (first < n && p[first] < 128 && !(p[first] >= u'A' && p[first] <= u'Z')) ++first;
    if (first == n) return s;
    // Units before `first` were already checked to be below 128; any non-ASCII unit from there on
    // falls back to Qt's full lower-casing.
    for (qsizetype i = first; i < n; ++i)
        if (p[i] >= 128) return s.toLower();
    QString out(reinterpret_cast<const QChar*>(p), n);
    char16_t* q = reinterpret_cast<char16_t*>(out.data());
    // Only units from `first` on can be capitals; "IntToStr" has first = 0 and becomes "inttostr"
    // by adding 32 to 'I', 'T' and 'S'.
    for (qsizetype i = first; i < n; ++i)
        if (q[i] >= u'A' && q[i] <= u'Z') q[i] = char16_t(q[i] + 32);
    return out;
}

// The same two-word rule as rowName, but on UTF-16 text, using Qt's Unicode space and letter
// classes instead of byte tests.
QString routineName(QStringView s)
{
    qsizetype i = 0;
    auto word = [&] {
        while (i < s.size() && s[i].isSpace()) ++i;
        const qsizetype b = i;
        while (i < s.size() && (s[i].isLetterOrNumber() || s[i] == u'_')) ++i;
        return s.mid(b, i - b);
    };
    const QStringView first = word();
    return (isRoutineKeyword(first) ? word() : first).toString();
}

void Registry::makePending() const
{
    // Taken first: what an installation registers reads this registry
    // again. Its registrations are numbered now, not when it was asked for;
    // nothing can tell, as every registration and lookup on this engine or
    // one under it makes the pending ones first.
    const std::vector<std::function<void(Engine&)>> todo = std::exchange(pending, {});
    // std::exchange empties pending before any install runs, so a ready() reached from inside an
    // install finds nothing to redo; installs queued meanwhile go to the fresh vector for the next
    // ready().
    for (const auto& install : todo) install(*owner->self);
}

void Registry::index() const
{
    ready();
    // indexed_ persists, so each call indexes only the tables appended since the last one.
    for (; indexed_ < tables.size(); ++indexed_) {
        const FunctionTable& t = tables[indexed_];
        for (std::size_t i = 0; i < t.count; ++i) {
            const char* s = t.signature(i);
            if (!s) continue;
            const QString name = lowerName(rowName(s));
            // QHash::insert replaces an existing key, so a later row of the same name, in this
            // table or a later one, overwrites the earlier one; rows whose name comes out empty
            // are skipped.
            if (!name.isEmpty()) unread_.insert(name, Row{std::uint32_t(indexed_), std::uint32_t(i)});
        }
    }
}

const NativeFunction* Registry::function(const QString& l) const
{
    index();
    auto known = functions.find(l);
    // The row leaves unread_ before it is read, so it is parsed at most once even when parsing
    // fails; readRow decides between it and any function already read.
    if (const auto u = unread_.constFind(l); u != unread_.cend()) {
        const Row at = *u;
        unread_.erase(u);
        return readRow(l, at, known);
    }
    return known == functions.end() ? nullptr : &*known;
}

const NativeFunction* Registry::readRow(const QString& l, Row at, QMap<QString, NativeFunction>::iterator known) const
{
    for (;;) {
        const FunctionTable& t = tables[at.table];
        // a function registered after the row's table stands over it
        if (known != functions.end() && known->order > t.order) return &*known;
        NativeFunction nf;
        // The table's order is passed so the names in the signature resolve as they did when the
        // table was registered; QMap::insert replaces the older entry and its node stays where
        // linked code points.
        if (owner->readSignature(QString::fromUtf8(t.signature(at.row)), t.order, nf.name, nf.params, nf.isFunc, nf.result)) {
            nf.fn = t.function(at.row);
            nf.order = t.order;
            return &*functions.insert(l, std::move(nf));
        }
        // left out: an older row of the name stands, as if this one had never been registered
        bool older = false;
        // Walks back one row at a time, entering an earlier table at its last row; an empty table
        // leaves row 0, and the loop moves on to the table before it. Rows with no signature or
        // another name are passed over.
        while (!older && (at.row > 0 || at.table > 0)) {
            if (at.row == 0) at = Row{at.table - 1, std::uint32_t(tables[at.table - 1].count)};
            if (at.row == 0) continue;
            --at.row;
            const char* s = tables[at.table].signature(at.row);
            older = s && lowerName(rowName(s)) == l;
        }
        // With no older row of the name, the answer is the function read before, or null;
        // otherwise the loop reads the older row, again checked against `known`.
        if (!older) return known == functions.end() ? nullptr : &*known;
    }
}

void Registry::readAll()
{
    ready();
    index();
    // keys() is a copy, so function() erasing from unread_ during the loop does not disturb it.
    for (const QString& name : unread_.keys()) function(name);
    for (const ClassInfo& c : classes) {
        for (std::size_t i = 0; i < c.members.size(); ++i)
            if (!c.members[i].unread.isEmpty()) c.member(int(i));
    }
}

void Registry::clear()
{
    // Everything is dropped (pending installs, tables, read functions, classes) except the owner
    // link, which a default Registry would not have.
    Engine::Impl* o = owner;
    *this = Registry();
    owner = o;
}

const MemberInfo* ClassInfo::member(int index) const
{
    if (index < 0 || std::size_t(index) >= members.size()) return nullptr;
    MemberInfo& m = members[std::size_t(index)];
    // The text is emptied before parsing, so a signature that fails is never tried again; the
    // member is marked unreadable instead.
    if (!m.unread.isEmpty()) {
        const QString signature = std::exchange(m.unread, QString());
        QString name;
        bool isFunc = false;
        if (owner->readSignature(signature, m.order, name, m.params, isFunc, m.type)) {
            // A constructor's type is the object type of its own class, whatever result its
            // signature named; a member read as a procedure gets Variant.
            if (m.k == MemberInfo::Constructor) m.type = std::make_shared<const Type>(Type{TK::Obj, this->name, {}, 0, -1, {}});
            else if (!isFunc) m.type = basicType(TK::Var);
        } else {
            m.unreadable = true;
            m.params.clear();
        }
    }
    if (!m.unreadable) return &m;
    // left out: the next member of the name stands, as if this one had never been registered
    for (std::size_t i = std::size_t(index) + 1; i < members.size(); ++i)
        if (members[i].name.compare(m.name, Qt::CaseInsensitive) == 0) return member(int(i));
    return nullptr;
}

namespace {
TypeP makeOpen(TypeP elem) { return std::make_shared<const Type>(Type{TK::OpenArray, {}, std::move(elem), 0, -1, {}}); }

std::int64_t variantInt(const Variant& v)
{
    // An object variant gives its raw handle as the integer; every other kind goes through
    // toInt64.
    if (v.type() == Variant::Type::Object) return std::int64_t(v.rawHandle());
    return v.toInt64();
}
} // namespace

Value toValue(const Variant& v, const TypeP& type)
{
    // The declared type decides first; types with no case here fall through to a conversion by the
    // Variant's own kind.
    switch (type->k) {
    case TK::Int: {
        if (v.type() == Variant::Type::Int32) return Value::integer(v.rawInt());
        // the host answers handles and masks as unsigned 32-bit values in an Int64
        const std::int64_t i = variantInt(v);
        const bool unsigned32 = v.type() == Variant::Type::Int64 && i > INT32_MAX && i <= std::int64_t(UINT32_MAX);
        return Value::integer(unsigned32 ? i : wrap32(i));
    }
    case TK::Int64: case TK::Enum: case TK::Set: case TK::HostSet: return Value::integer(variantInt(v));
    case TK::Obj: return Value::integer(std::int64_t(v.toHandle()));
    case TK::Float: return Value::real(v.toDouble());
    case TK::Curr: return Value::real(v.toDouble(), Tag::Curr);
    case TK::Date: return Value::real(v.toDouble(), Tag::Date);
    case TK::Bool: return Value::boolean(v.toBool());
    case TK::Char:
        // A string gives its first UTF-16 unit, or 0 when empty; a number keeps its low 16 bits,
        // so 0x10041 gives 0x41.
        if (v.type() == Variant::Type::String) return Value::integer(v.rawString().isEmpty() ? 0 : v.rawString()[0].unicode());
        return Value::integer(variantInt(v) & 0xFFFF);
    case TK::Str: return Value::str(v.toString());
    case TK::Array: case TK::DynArray: case TK::OpenArray: {
        // A non-array answer for an array type gives an empty Value.
        if (v.type() != Variant::Type::Array) return Value();
        auto* a = new ArrObj;
        // A static array keeps its declared low bound, while dynamic and open arrays start at 0;
        // elements convert by the element type, or as Variant when there is none.
        a->low = type->k == TK::Array ? type->lo : 0;
        for (const Variant& e : v.toArray()) a->v.push_back(toValue(e, type->elem ? type->elem : basicType(TK::Var)));
        return Value::arr(a);
    }
    default: break;
    }
    switch (v.type()) {
    case Variant::Type::Empty: return Value();
    case Variant::Type::Null: return Value::null();
    case Variant::Type::Int32: return Value::integer(v.rawInt());
    case Variant::Type::Int64: return Value::wide(v.rawInt());
    case Variant::Type::Bool: return Value::boolean(v.rawInt() != 0);
    case Variant::Type::Double: return Value::real(v.rawDouble());
    case Variant::Type::Currency: return Value::real(v.toDouble(), Tag::Curr);
    case Variant::Type::DateTime: return Value::real(v.rawDouble(), Tag::Date);
    case Variant::Type::String: return Value::str(v.rawString());
    // Each byte becomes one Latin-1 character.
    case Variant::Type::Bytes: return Value::str(QString::fromLatin1(v.rawBytes()));
    case Variant::Type::Object: return Value::integer(std::int64_t(v.rawHandle()));
    case Variant::Type::Array: {
        auto* a = new ArrObj;
        // An untyped array keeps its low bound, dimension count and element kind, so toVariant can
        // hand them back.
        a->low = v.arrayLow();
        a->dims = v.arrayDims();
        a->elements = std::uint8_t(v.arrayElements());
        for (const Variant& e : v.toArray()) a->v.push_back(toValue(e, basicType(TK::Var)));
        return Value::arr(a);
    }
    }
    return Value();
}

Variant toVariant(const Value& v0, const TypeP& type)
{
    // A Ref is read through once before converting.
    const Value& v = v0.t == Tag::Ref ? *v0.r : v0;
    switch (type->k) {
    // A plain Int is read from v.i directly, any other value through valueToInt64, then passed
    // through wrap32 before the int cast.
    case TK::Int: return Variant(int(wrap32(v.t == Tag::Int ? v.i : valueToInt64(v))));
    case TK::Int64: return Variant(std::int64_t(valueToInt64(v)));
    case TK::Enum: case TK::Set: case TK::HostSet: {
        const std::int64_t i = valueToInt64(v);
        // Answered as int when the value fits 32 bits and as Int64 otherwise; a mask with bit 40
        // set goes out as Int64.
        return i >= INT32_MIN && i <= INT32_MAX ? Variant(int(i)) : Variant(std::int64_t(i));
    }
    case TK::Obj: return Variant::object(std::uint32_t(valueToInt64(v)));
    case TK::Float: return Variant(valueToDouble(v));
    case TK::Curr: return Variant::currency(valueToDouble(v));
    case TK::Date: return Variant::dateTime(valueToDouble(v));
    case TK::Bool: return Variant(valueToBool(v));
    case TK::Char:
        // An integer char becomes a one-character string of its low 16 bits; anything else gives
        // the first character of its string form, or an empty string.
        if (v.t == Tag::Int || v.t == Tag::Wide) return Variant(QString(QChar(char16_t(v.i))));
        return Variant(valueToString(v).left(1));
    case TK::Str: return Variant(valueToString(v));
    default: break;
    }
    switch (v.t) {
    case Tag::Empty: return Variant();
    case Tag::Null: return Variant::null();
    case Tag::Int: return v.i >= INT32_MIN && v.i <= INT32_MAX ? Variant(int(v.i)) : Variant(std::int64_t(v.i));
    case Tag::Wide: return Variant(std::int64_t(v.i));
    case Tag::Bool: return Variant(v.i != 0);
    case Tag::Float: return Variant(v.d);
    case Tag::Curr: return Variant::currency(v.d);
    case Tag::Date: return Variant::dateTime(v.d);
    case Tag::Str: return Variant(v.s());
    case Tag::Arr: {
        VariantArray out;
        const TypeP elem = type->elem ? type->elem : basicType(TK::Var);
        for (const Value& e : v.a()->v) out.push_back(toVariant(e, elem));
        // A 0-based, one-dimensional array with no element kind goes out as a plain variant array;
        // other bounds or kinds are carried through Variant::array.
        if (v.a()->low == 0 && v.a()->dims == 1 && v.a()->elements == 0) return Variant(out);
        return Variant::array(out, std::int32_t(v.a()->low), v.a()->dims, Variant::Type(v.a()->elements));
    }
    // An exception value goes out as its message text.
    case Tag::Exc: return Variant(v.e()->msg);
    case Tag::Ref: case Tag::Set: return Variant();
    }
    return Variant();
}

// ---------------------------------------------------------------- signatures

bool parseSignature(const QString& text, const std::function<bool(const QString&, Value&)>& resolveConst,
                    const std::function<TypeP(const QString&)>& resolveType,
                    QString& name, std::vector<ParamInfo>& params, bool& isFunc, TypeP& result)
{
    QStringList units;
    // A fresh lexer reads the text as a source of its own; any CompileError it throws makes the
    // signature unreadable (false).
    Lexer lex(&units, {});
    lex.lenientQuotes = true;
    lex.pushSource(text, QStringLiteral("signature"));
    try {
        Token t = lex.next();
        auto skipStray = [&] { while (t.k == Tk::RParen || t.k == Tk::Semi) t = lex.next(); };
        auto typeName = [&]() -> TypeP {
            // "array" with no "of", and "array of const", give an open array of Variant, while
            // "array of T" gives an open array of T; a token that is not a name is left unread and
            // gives Variant.
            if (t.k == Tk::Array) {
                t = lex.next();
                if (t.k != Tk::Of) return makeOpen(basicType(TK::Var));
                t = lex.next();
                if (t.k == Tk::Const) { t = lex.next(); return makeOpen(basicType(TK::Var)); }
                if (t.k != Tk::Ident) return makeOpen(basicType(TK::Var));
                TypeP e = resolveType(t.text);
                t = lex.next();
                return makeOpen(e);
            }
            if (t.k != Tk::Ident) return basicType(TK::Var);
            TypeP r = resolveType(t.text);
            t = lex.next();
            return r;
        };
        // The routine keyword is optional, so "Trim(S: string): string" parses too; a constructor
        // is remembered for the end.
        isFunc = t.k == Tk::Function;
        const bool ctor = t.k == Tk::Constructor;
        if (t.k == Tk::Function || t.k == Tk::Procedure || t.k == Tk::Constructor || t.k == Tk::Destructor) t = lex.next();
        if (t.k != Tk::Ident) return false;
        name = t.text;
        t = lex.next();
        params.clear();
        if (t.k == Tk::LParen) {
            t = lex.next();
            while (t.k != Tk::RParen && t.k != Tk::Eof) {
                int mode = 0;
                // var and out both make a by-reference parameter; const is only skipped, and its
                // parameter is passed by value.
                if (t.k == Tk::Var || t.k == Tk::Out) { mode = 1; t = lex.next(); }
                else if (t.k == Tk::Const) { mode = 2; t = lex.next(); }
                QStringList names;
                // a parameter may be named by a reserved word ("Object: TObject")
                auto isName = [&] { return t.k == Tk::Ident || (!t.text.isEmpty() && t.text[0].isLetter()); };
                // "a, b: Integer" gives two names sharing one type and default; a group with no
                // name fails the whole parse.
                while (isName()) {
                    names << t.text;
                    t = lex.next();
                    if (t.k != Tk::Comma) break;
                    t = lex.next();
                }
                if (names.isEmpty()) return false;
                // With no colon the parameter is a Variant.
                TypeP pt = basicType(TK::Var);
                if (t.k == Tk::Colon) { t = lex.next(); pt = typeName(); }
                bool hasDef = false;
                Value def;
                if (t.k == Tk::Eq) {
                    t = lex.next();
                    hasDef = true;
                    bool neg = false;
                    if (t.k == Tk::Minus) { neg = true; t = lex.next(); }
                    // A minus negates literals, and negates constants only when they are Int: "=
                    // -5" gives -5. Any other token drops the default, leaving hasDef false and
                    // the token unread, so the ';' or ')' test below fails.
                    switch (t.k) {
                    case Tk::Int: def = Value::integer(neg ? -t.i : t.i); break;
                    case Tk::Float: def = Value::real(neg ? -t.d : t.d); break;
                    case Tk::Str: def = Value::str(t.text); break;
                    case Tk::Nil: def = Value::integer(0); break;
                    case Tk::Ident: {
                        const QString l = t.text.toLower();
                        if (l == u"true" || l == u"false") def = Value::boolean(l == u"true");
                        else if (!resolveConst(l, def)) return false;
                        if (neg && def.t == Tag::Int) def.i = -def.i;
                        break;
                    }
                    default: hasDef = false; break;
                    }
                    if (hasDef) t = lex.next();
                    // Defaults follow the parameter's type: 'A' for a Char parameter becomes its
                    // code 65, and 1 for a Double parameter becomes 1.0.
                    if (def.t == Tag::Str && pt->k == TK::Char) def = Value::integer(def.s().isEmpty() ? 0 : def.s()[0].unicode());
                    if (def.t == Tag::Int && (pt->k == TK::Float || pt->k == TK::Curr || pt->k == TK::Date)) def = Value::real(double(def.i));
                }
                for (const QString& n : names) params.push_back(ParamInfo{n, pt, mode == 1, hasDef, def});
                if (t.k == Tk::Semi) t = lex.next();
                else if (t.k != Tk::RParen) return false;
            }
            if (t.k == Tk::RParen) t = lex.next();
        }
        // Stray ')' and ';' after the list are skipped, so "procedure P;" parses as a procedure
        // and "function F(a: Integer));" still reads its result.
        skipStray();
        if (t.k == Tk::Colon) {
            t = lex.next();
            result = typeName();
            isFunc = true;
        } else {
            // With no colon a function answers Variant and anything else Void; a colon makes any
            // routine a function.
            result = isFunc ? basicType(TK::Var) : basicType(TK::Void);
        }
        // A constructor always counts as a function; its result stays as parsed here, and
        // ClassInfo::member replaces it with its class.
        if (ctor) { isFunc = true; }
        return true;
    } catch (const CompileError&) {
        return false;
    }
}

} // namespace kestro::pascal
