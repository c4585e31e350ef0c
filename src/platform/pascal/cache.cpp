// The compiled form on disk: magic, version, length, CRC-32, then the
// program. A load checks all of it and every operand of the code, so a
// damaged file fails cleanly instead of running.

#include "engine_impl.h"
#include "remainder.h"

#include <QDataStream>
#include <QIODevice>

#include <cstring>

namespace kestro::pascal {

namespace {

constexpr char kMagic[4] = {'K', 'P', 'S', 'C'};
// loadProgram accepts only this exact number, so a file written under any other number is refused
// before its payload is decoded.
constexpr quint32 kVersion = 8;
// Every count the Reader reads is capped here, whether for string lists, array elements, fields or
// the program's tables. A larger count marks the stream corrupt, so a damaged length ends the load
// instead of driving a long loop.
constexpr quint32 kMaxCount = 50'000'000;

// Table-driven reflected CRC-32 over the whole payload. The 256-entry table is filled on the first
// call and kept in statics for later calls. For an empty array the loop never runs and the result
// is 0xFFFFFFFF ^ 0xFFFFFFFF = 0.
quint32 crc32(const QByteArray& data)
{
    static quint32 table[256];
    static bool ready = false;
    if (!ready) {
        for (quint32 i = 0; i < 256; ++i) {
            quint32 c = i;
            // Each entry is its byte shifted right eight times, xoring in the reflected polynomial
            // whenever a 1 bit falls off the low end.
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[i] = c;
        }
        ready = true;
    }
    quint32 c = 0xFFFFFFFFu;
    // One table step per byte: the low byte of the running value xored with the input byte picks
    // the entry, and the running value shifts right by 8.
    for (char ch : data) c = table[(c ^ quint8(ch)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// Serializes values, types and parameters in exactly the order Reader reads them back. A field
// added or reordered on one side must be mirrored on the other, or every later read is misaligned.
struct Writer {
    QDataStream& s;
    void value(const Value& v)
    {
        // The tag is always written first. Tags without a case below, Empty and Null among them,
        // write nothing else.
        s << quint8(v.t);
        switch (v.t) {
        // Int, Wide and Bool share a 64-bit payload; Reader turns Bool back into true for any
        // nonzero number.
        case Tag::Int: case Tag::Wide: case Tag::Bool: s << qint64(v.i); break;
        case Tag::Float: case Tag::Curr: case Tag::Date: s << v.d; break;
        case Tag::Str: s << v.s(); break;
        case Tag::Arr:
            // Arrays are written as lower bound, element count, then each element recursively
            // through value().
            s << qint64(v.a()->low) << quint32(v.a()->v.size());
            for (const Value& e : v.a()->v) value(e);
            break;
        case Tag::Set:
            // No word count is stored. Reader fills as many words as a new SetObj holds, so both
            // sides depend on that word count.
            for (std::uint64_t w : v.bits()->w) s << quint64(w);
            break;
        default: break;
        }
    }
    void type(const TypeP& t)
    {
        // A presence flag comes first, so a null type is stored as one false and Reader::type
        // returns nullptr for it.
        s << bool(t);
        if (!t) return;
        // The order is kind, name, bounds and item names, then element type, fields and index
        // type, the same order Reader::type reads.
        s << quint8(t->k) << t->name << qint64(t->lo) << qint64(t->hi) << t->items;
        type(t->elem);
        s << quint32(t->fields.size());
        for (const ParamInfo& f : t->fields) param(f);
        type(t->index);
    }
    void param(const ParamInfo& pi)
    {
        s << pi.name;
        type(pi.type);
        // The default value is written even when hasDefault is false, because Reader::param always
        // reads one.
        s << pi.byRef << pi.hasDefault;
        value(pi.def);
    }
};

// Mirrors Writer. Errors are not thrown but recorded in the stream's status, and every loop stops
// once ok() turns false. Callers must check ok() after reading, since values returned after a
// failure are empty or partial.
struct Reader {
    QDataStream& s;
    // Shared by value() and type(), so the limit of 64 covers values and types nested in each
    // other.
    int depth = 0;
    bool ok() const { return s.status() == QDataStream::Ok; }
    // Strings read by hand: a damaged length must not become a huge allocation.
    QString str()
    {
        quint32 bytes = 0;
        s >> bytes;
        // 0xFFFFFFFF is QDataStream's marker for a null QString, which is returned as such.
        if (!ok() || bytes == 0xFFFFFFFFu) return {};
        // The byte count must be even, since it holds UTF-16 units, and no larger than what
        // remains. Both are checked before anything is allocated.
        if (bytes % 2 || qint64(bytes) > s.device()->bytesAvailable()) {
            s.setStatus(QDataStream::ReadCorruptData);
            return {};
        }
        QByteArray raw(qsizetype(bytes), Qt::Uninitialized);
        if (s.readRawData(raw.data(), int(bytes)) != int(bytes)) {
            s.setStatus(QDataStream::ReadPastEnd);
            return {};
        }
        QString out(qsizetype(bytes / 2), Qt::Uninitialized);
        // QDataStream's default byte order is big-endian, so each unit is its high byte followed
        // by its low byte. For example, bytes 0x00 0x41 become char16_t 0x0041.
        for (qsizetype i = 0; i < out.size(); ++i)
            out[i] = QChar(char16_t((quint8(raw[2 * i]) << 8) | quint8(raw[2 * i + 1])));
        return out;
    }
    QStringList strList()
    {
        QStringList out;
        // The count is read once, and reading stops at the first failed string, so a damaged entry
        // ends the list.
        for (quint32 i = 0, n = count(); i < n && ok(); ++i) out << str();
        return out;
    }
    quint32 count()
    {
        quint32 n = 0;
        s >> n;
        // A count above kMaxCount marks the stream corrupt. Any failed stream yields 0, so the
        // caller's loop never runs.
        if (n > kMaxCount) s.setStatus(QDataStream::ReadCorruptData);
        return ok() ? n : 0;
    }
    Value value()
    {
        // Recursion depth beyond 64 marks the stream corrupt, so deeply nested data cannot exhaust
        // the call stack.
        if (++depth > 64) { s.setStatus(QDataStream::ReadCorruptData); return {}; }
        // The guard's destructor undoes the increment on every return path below.
        struct D { int& d; ~D() { --d; } } guard{depth};
        quint8 tag = 0;
        s >> tag;
        Value v;
        // A tag byte with no case here falls to default and marks the stream corrupt.
        switch (Tag(tag)) {
        case Tag::Empty: break;
        case Tag::Null: v = Value::null(); break;
        case Tag::Int: { qint64 i; s >> i; v = Value::integer(i); break; }
        case Tag::Wide: { qint64 i; s >> i; v = Value::wide(i); break; }
        case Tag::Bool: { qint64 i; s >> i; v = Value::boolean(i != 0); break; }
        // Float, Curr and Date share a double, and the tag passed to Value::real keeps them apart.
        case Tag::Float: case Tag::Curr: case Tag::Date: { double d; s >> d; v = Value::real(d, Tag(tag)); break; }
        case Tag::Str: v = Value::str(str()); break;
        case Tag::Arr: {
            auto* a = new ArrObj;
            // The array is attached to v before it is filled. On a failed read the loop stops and
            // the partial array is returned alongside the failed status.
            v = Value::arr(a);
            qint64 low;
            s >> low;
            a->low = low;
            const quint32 n = count();
            for (quint32 i = 0; i < n && ok(); ++i) a->v.push_back(value());
            break;
        }
        case Tag::Set: {
            auto* o = new SetObj;
            v = Value::set(o);
            // Each word of the fresh set is read in place, matching Writer's loop over the same
            // words.
            for (std::uint64_t& w : o->w) { quint64 x = 0; s >> x; w = x; }
            break;
        }
        default: s.setStatus(QDataStream::ReadCorruptData); break;
        }
        return v;
    }
    TypeP type()
    {
        bool has = false;
        s >> has;
        // An absent type, or a failed stream, yields nullptr without touching depth.
        if (!has || !ok()) return nullptr;
        if (++depth > 64) { s.setStatus(QDataStream::ReadCorruptData); return nullptr; }
        struct D { int& d; ~D() { --d; } } guard{depth};
        Type t;
        quint8 k = 0;
        qint64 lo = 0, hi = 0;
        s >> k;
        t.name = str();
        s >> lo >> hi;
        t.items = strList();
        // Name, bounds and items are read before the kind is checked, so the stream stays aligned.
        // Any kind numbered above TK::Record is refused.
        if (k > quint8(TK::Record)) { s.setStatus(QDataStream::ReadCorruptData); return nullptr; }
        t.k = TK(k);
        t.lo = lo;
        t.hi = hi;
        // Element type, fields and index type follow in Writer's order.
        t.elem = type();
        for (quint32 i = 0, n = count(); i < n && ok(); ++i) {
            t.fields.push_back(param());
            // Every field must carry a type; a field without one marks the stream corrupt.
            if (!t.fields.back().type) s.setStatus(QDataStream::ReadCorruptData);
        }
        t.index = type();
        // An array type needs an element type and hi >= lo with a span of at most 100,000,000. For
        // example, lo = 1 and hi = 10 passes with span 9, while hi = 0 and lo = 1 is refused.
        if (t.k == TK::Array && (!t.elem || hi < lo || quint64(hi) - quint64(lo) > 100000000u)) { s.setStatus(QDataStream::ReadCorruptData); return nullptr; }
        return std::make_shared<const Type>(std::move(t));
    }
    ParamInfo param()
    {
        ParamInfo pi;
        pi.name = str();
        pi.type = type();
        s >> pi.byRef >> pi.hasDefault;
        pi.def = value();
        return pi;
    }
};

// Every operand in range, every jump on an instruction, every function ending in RET.
bool verify(const Program& p, QString& error)
{
    // Records the function's name and the offending position, where -1 means the function's header
    // rather than an instruction, and returns false so each check can return bad(...) directly.
    auto bad = [&](const Function& f, int at) {
        error = QStringLiteral("Invalid code in '%1' at %2").arg(f.name).arg(at);
        return false;
    };
    auto isStrConst = [&](int k) { return k >= 0 && size_t(k) < p.consts.size() && p.consts[size_t(k)].t == Tag::Str; };
    for (const Function& f : p.fns) {
        // Locals follow parameters. With 2 parameters and 3 initialized slots, valid slot operands
        // are 0 through 4.
        const int nslots = f.nparams + int(f.slotInit.size());
        const auto& c = f.code;
        // Header checks: parameter count and list agree, a result type exists, and maxStack lies
        // between 0 and 100000.
        if (f.nparams != int(f.params.size()) || !f.result || f.maxStack < 0 || f.maxStack > 100000) return bad(f, -1);
        // A function, as opposed to a procedure, must have at least one initialized slot.
        if (f.isFunc && f.slotInit.empty()) return bad(f, -1);
        for (const ParamInfo& pi : f.params) if (!pi.type) return bad(f, -1);
        // Marks every offset where an instruction begins. Jump targets are checked against it only
        // after the scan, since a forward jump lands on an instruction not yet reached.
        std::vector<bool> start(c.size() + 1, false);
        std::vector<int> jumps;
        size_t pc = 0;
        while (pc < c.size()) {
            start[pc] = true;
            const int op = c[pc];
            if (op < 0 || op >= OP_COUNT) return bad(f, int(pc));
            const int n = opInfo(op).operands;
            // All n operands must lie inside the code. With 3 words, pc 0 and n 2, the test 2 >= 3
            // fails, so operands 1 and 2 exist.
            if (pc + size_t(n) >= c.size()) return bad(f, int(pc));
            const std::int32_t* a = c.data() + pc + 1;
            auto slot = [&](int s) { return s >= 0 && s < nslots; };
            auto global = [&](int s) { return s >= 0 && size_t(s) < p.globalInit.size(); };
            auto konst = [&](int k) { return k >= 0 && size_t(k) < p.consts.size(); };
            // An enclosing level operand runs from 1 up to, but not including, this function's own
            // level.
            auto depth = [&](int d) { return d >= 1 && d < f.level; };
            bool good = true;
            switch (op) {
            case OP_LINE: good = a[0] >= 0 && size_t(a[0]) < p.positions.size(); break;
            case OP_PUSHK: good = konst(a[0]); break;
            case OP_PUSHX: good = a[0] >= 0 && size_t(a[0]) < p.externs.size() && (p.externs[size_t(a[0])].k == Extern::Const || p.externs[size_t(a[0])].k == Extern::Object); break;
            case OP_LDL: case OP_STL: case OP_LDLR: case OP_STLR: case OP_REFL: case OP_APPL: case OP_APPLR: good = slot(a[0]); break;
            case OP_LDG: case OP_STG: case OP_REFG: case OP_APPG: good = global(a[0]); break;
            case OP_LDLN: case OP_STLN: good = slot(a[0]); break;
            case OP_LDGN: case OP_STGN: good = global(a[0]); break;
            case OP_LDLADDIK: good = slot(a[0]); break;
            case OP_LDGADDIK: good = global(a[0]); break;
            case OP_ADDILL: good = slot(a[0]) && slot(a[1]); break;
            case OP_ADDIGG: good = global(a[0]) && global(a[1]); break;
            case OP_MODIK: case OP_MODIKSTL: case OP_MODIKSTG:
                // The divisor may be neither 0 nor -1. The two following operands, joined, must
                // equal remainder::reciprocal of the divisor, so a stored reciprocal that
                // disagrees with its divisor is refused.
                good = a[0] != 0 && a[0] != -1 && remainder::joined(a[1], a[2]) == remainder::reciprocal(a[0])
                       && (op == OP_MODIK || (op == OP_MODIKSTL ? slot(a[3]) : global(a[3])));
                break;
            case OP_MOVLN: good = slot(a[0]) && slot(a[1]); break;
            case OP_MOVGN: good = global(a[0]) && global(a[1]); break;
            case OP_JNCMPLK: good = slot(a[0]) && a[1] >= C_EQ && a[1] <= C_GE; break;
            case OP_JNCMPGK: good = global(a[0]) && a[1] >= C_EQ && a[1] <= C_GE; break;
            case OP_ADDTOL: good = slot(a[0]) && (a[1] == 0 || a[1] == 1); break;
            case OP_ADDTOG: good = global(a[0]) && (a[1] == 0 || a[1] == 1); break;
            case OP_LDU: case OP_STU: case OP_LDUR: case OP_STUR: case OP_REFU: good = depth(a[0]) && a[1] >= 0; break;
            case OP_CMPI: case OP_CMPF: case OP_CMPS: case OP_CMPV: good = a[0] >= C_EQ && a[0] <= C_GE; break;
            case OP_UNDER: good = a[0] == OP_I2F || a[0] == OP_C2S || a[0] == OP_TOBOOL || a[0] == OP_TOFLT || a[0] == OP_TOCURR
                                  || a[0] == OP_TODATE || a[0] == OP_TOI64 || a[0] == OP_WIDEN; break;
            case OP_FORL: case OP_FORLD: good = slot(a[0]) && slot(a[1]); break;
            case OP_FORG: case OP_FORGD: good = global(a[0]) && slot(a[1]); break;
            // Function 0 cannot be a call target. The argument count must match the callee's, and
            // the callee's level must lie from 1 to one deeper than the caller's.
            case OP_CALL: good = a[0] > 0 && size_t(a[0]) < p.fns.size() && a[1] == p.fns[size_t(a[0])].nparams
                                 && p.fns[size_t(a[0])].level >= 1 && p.fns[size_t(a[0])].level <= f.level + 1; break;
            case OP_CALLN: good = a[0] >= 0 && size_t(a[0]) < p.externs.size() && p.externs[size_t(a[0])].k == Extern::Func && a[1] >= 0 && a[1] < 256; break;
            // a[0] selects the root's mode and a[3] the path length (1 to 30). Mode 1 roots at a
            // global, modes 0 and 3 at a local slot, and the rest at an enclosing level given by
            // a[2].
            case OP_STPATH: good = a[0] >= 0 && a[0] <= 4 && a[3] >= 1 && a[3] <= 30
                                   && (a[0] == 1 ? global(a[1]) : (a[0] == 0 || a[0] == 3) ? slot(a[1]) : depth(a[2])); break;
            case OP_SETLEN: good = a[0] >= -1 && a[0] <= 8 && a[0] != 0 && konst(a[1]); break;
            case OP_MKARR: good = a[0] >= 0 && a[0] < 100000; break;
            case OP_GETM: case OP_SETM: good = isStrConst(a[0]) && (a[1] == -1 || isStrConst(a[1])); break;
            case OP_CALLM: case OP_IGETM: case OP_ISETM: good = isStrConst(a[0]) && (a[1] == -1 || isStrConst(a[1])) && a[2] >= 0 && a[2] < 256; break;
            case OP_ISCLS: case OP_ASCLS: case OP_HOSTREF: case OP_EXCIS: case OP_NEWEXC: good = isStrConst(a[0]); break;
            case OP_EXCGET: good = a[0] == 0 || a[0] == 1; break;
            case OP_CMPIK: good = a[0] >= C_EQ && a[0] <= C_GE; break;
            case OP_JNCMPI: good = a[0] >= C_EQ && a[0] <= C_GE; break;
            case OP_JNCMPIK: good = a[0] >= C_EQ && a[0] <= C_GE; break;
            case OP_LDIDXL: case OP_LDSIDXL: good = slot(a[0]); break;
            case OP_LDIDXG: case OP_LDSIDXG: good = global(a[0]); break;
            case OP_STIDXL: good = slot(a[0]) && (a[1] == 0 || a[1] == 1); break;
            case OP_STIDXG: good = global(a[0]) && (a[1] == 0 || a[1] == 1); break;
            case OP_NARROW: good = a[0] == 8 || a[0] == -8 || a[0] == 16 || a[0] == -16 || a[0] == 32; break;
            case OP_MASKREL: case OP_WSETREL: good = a[0] == C_EQ || a[0] == C_NE || a[0] == C_LE || a[0] == C_GE; break;
            case OP_WSETELEM: good = a[0] == 0 || a[0] == 1; break;
            case OP_WSETOP: good = a[0] >= 0 && a[0] <= 2; break;
            case OP_REBASE: good = konst(a[0]) && p.consts[size_t(a[0])].t == Tag::Int; break;
            case OP_CALLP: good = a[0] >= 0 && a[0] < 256 && (a[1] == 0 || a[1] == 1); break;
            case OP_HASM: good = isStrConst(a[0]); break;
            // The flags follow textArgument: 1 for width, 2 for decimals, 4 for Char, 8 for Bool.
            // Decimals without a width (low bits 2) and Char with Bool together (12) are refused.
            case OP_FMT: good = a[0] >= 0 && a[0] <= 15 && (a[0] & 3) != 2 && (a[0] & 12) != 12; break;
            case OP_ARRCOPY: good = a[0] >= 1 && a[0] <= 3; break;
            case OP_EACHV: good = a[0] >= 0 && a[0] <= 2 && isStrConst(a[1]) && (a[2] == -1 || isStrConst(a[2])); break;
            // Opcodes without a case have no operand rule beyond the bounds check above.
            default: break;
            }
            if (!good) return bad(f, int(pc));
            // jumpOperand names which operand holds the jump target, or gives a negative value
            // when the opcode has none.
            if (const int j = jumpOperand(op); j >= 0) jumps.push_back(a[j]);
            // Steps past the opcode and its operands, so pc lands only on instruction starts.
            pc += size_t(n) + 1;
        }
        if (pc != c.size() || c.empty() || c.back() != OP_RET) return bad(f, int(pc));
        // Each target must be in range and on an instruction start; the error position reported is
        // the target itself.
        for (int j : jumps)
            if (j < 0 || size_t(j) >= c.size() || !start[size_t(j)]) return bad(f, j);
    }
    // Function 0 is the program's entry, so it must exist, sit at level 0 and take no parameters.
    if (p.fns.empty() || p.fns[0].level != 0 || p.fns[0].nparams != 0) { error = QStringLiteral("Invalid program"); return false; }
    for (const PosInfo& pos : p.positions)
        if (pos.unit < 0 || pos.unit >= p.units.size()) { error = QStringLiteral("Invalid position table"); return false; }
    for (const GlobalInfo& g : p.globals)
        if (!g.type || g.slot < 0 || size_t(g.slot) >= p.globalInit.size()) { error = QStringLiteral("Invalid global table"); return false; }
    return true;
}

} // namespace

// The payload is built first so that its length and CRC can lead it. The 16-byte header holds the
// magic, version, length and checksum, four bytes each.
QByteArray saveProgram(const Program& p)
{
    QByteArray payload;
    {
        // The inner block ends this stream before the payload's size and CRC are taken.
        QDataStream s(&payload, QIODevice::WriteOnly);
        // The version is pinned so that the loader, which sets the same version, decodes
        // identically.
        s.setVersion(QDataStream::Qt_6_4);
        Writer w{s};
        // Section order: units, positions, constants, externs, functions, globals, global initial
        // values, named constants and named types. loadProgram reads them in this order.
        s << p.units << quint32(p.positions.size());
        for (const PosInfo& pos : p.positions) s << qint32(pos.unit) << qint32(pos.line) << qint32(pos.col);
        s << quint32(p.consts.size());
        for (const Value& v : p.consts) w.value(v);
        s << quint32(p.externs.size());
        for (const Extern& x : p.externs) s << quint8(x.k) << x.name;
        s << quint32(p.fns.size());
        for (const Function& f : p.fns) {
            s << f.name << qint32(f.level) << qint32(f.nparams) << f.isFunc;
            w.type(f.result);
            s << quint32(f.params.size());
            for (const ParamInfo& pi : f.params) w.param(pi);
            s << quint32(f.slotInit.size());
            for (const Value& v : f.slotInit) w.value(v);
            s << qint32(f.maxStack) << quint32(f.code.size());
            for (std::int32_t c : f.code) s << qint32(c);
        }
        s << quint32(p.globals.size());
        for (const GlobalInfo& g : p.globals) { s << g.name; w.type(g.type); s << qint32(g.slot); }
        s << quint32(p.globalInit.size());
        for (const Value& v : p.globalInit) w.value(v);
        s << quint32(p.namedConsts.size());
        for (const ConstInfo& c : p.namedConsts) { s << c.name; w.type(c.type); w.value(c.value); }
        s << quint32(p.namedTypes.size());
        for (const TypeInfo& t : p.namedTypes) { s << t.name; w.type(t.type); }
    }
    QByteArray out;
    QDataStream h(&out, QIODevice::WriteOnly);
    h.writeRawData(kMagic, 4);
    // The header stream keeps QDataStream's defaults, and loadProgram reads the header with the
    // same defaults.
    h << kVersion << quint32(payload.size()) << crc32(payload);
    h.writeRawData(payload.constData(), int(payload.size()));
    return out;
}

std::shared_ptr<Program> loadProgram(const QByteArray& data, QString& error)
{
    // Anything shorter than the 16-byte header, or with another magic, is refused before any field
    // is read.
    if (data.size() < 16 || std::memcmp(data.constData(), kMagic, 4) != 0) {
        error = QStringLiteral("Not a compiled script");
        return nullptr;
    }
    QDataStream h(data);
    h.skipRawData(4);
    quint32 version = 0, size = 0, crc = 0;
    h >> version >> size >> crc;
    if (version != kVersion) {
        error = QStringLiteral("Compiled script of another version (%1)").arg(version);
        return nullptr;
    }
    // Everything after the header is payload. Its exact size and CRC must match the header, so
    // trailing or missing bytes are caught here.
    const QByteArray payload = data.mid(16);
    if (quint32(payload.size()) != size || crc32(payload) != crc) {
        error = QStringLiteral("Compiled script is damaged (checksum mismatch)");
        return nullptr;
    }
    auto p = std::make_shared<Program>();
    QDataStream s(payload);
    s.setVersion(QDataStream::Qt_6_4);
    Reader r{s};
    p->units = r.strList();
    // Each position is three 32-bit ints: unit, line and column. Their ranges are left to
    // verify().
    for (quint32 i = 0, n = r.count(); i < n && r.ok(); ++i) {
        qint32 u, l, c;
        s >> u >> l >> c;
        p->positions.push_back(PosInfo{u, l, c});
    }
    for (quint32 i = 0, n = r.count(); i < n && r.ok(); ++i) p->consts.push_back(r.value());
    for (quint32 i = 0, n = r.count(); i < n && r.ok(); ++i) {
        quint8 k;
        Extern x;
        s >> k;
        x.name = r.str();
        // An extern kind numbered above Extern::Class marks the stream corrupt.
        if (k > Extern::Class) s.setStatus(QDataStream::ReadCorruptData);
        x.k = Extern::K(k);
        p->externs.push_back(x);
    }
    for (quint32 i = 0, n = r.count(); i < n && r.ok(); ++i) {
        Function f;
        qint32 level, np;
        f.name = r.str();
        s >> level >> np >> f.isFunc;
        f.level = level;
        f.nparams = np;
        f.result = r.type();
        for (quint32 j = 0, m = r.count(); j < m && r.ok(); ++j) f.params.push_back(r.param());
        for (quint32 j = 0, m = r.count(); j < m && r.ok(); ++j) f.slotInit.push_back(r.value());
        qint32 maxStack;
        s >> maxStack;
        f.maxStack = maxStack;
        const quint32 codeSize = r.count();
        // The reservation is bounded by the bytes actually left. With 40 bytes remaining and a
        // count of 1000, only 10 words are reserved.
        f.code.reserve(size_t(std::min<qint64>(codeSize, s.device()->bytesAvailable() / 4)));
        for (quint32 j = 0; j < codeSize && r.ok(); ++j) { qint32 c; s >> c; f.code.push_back(c); }
        p->fns.push_back(std::move(f));
    }
    for (quint32 i = 0, n = r.count(); i < n && r.ok(); ++i) {
        GlobalInfo g;
        g.name = r.str();
        g.type = r.type();
        qint32 slot;
        s >> slot;
        g.slot = slot;
        p->globals.push_back(std::move(g));
    }
    for (quint32 i = 0, n = r.count(); i < n && r.ok(); ++i) p->globalInit.push_back(r.value());
    for (quint32 i = 0, n = r.count(); i < n && r.ok(); ++i) {
        ConstInfo c;
        c.name = r.str();
        c.type = r.type();
        c.value = r.value();
        // A named constant without a type marks the stream corrupt, as does a named type without
        // one below.
        if (!c.type) s.setStatus(QDataStream::ReadCorruptData);
        p->namedConsts.push_back(std::move(c));
    }
    for (quint32 i = 0, n = r.count(); i < n && r.ok(); ++i) {
        TypeInfo t;
        t.name = r.str();
        t.type = r.type();
        if (!t.type) s.setStatus(QDataStream::ReadCorruptData);
        p->namedTypes.push_back(std::move(t));
    }
    // The stream must be intact and fully consumed; leftover bytes count as damage.
    if (!r.ok() || !s.atEnd()) {
        error = QStringLiteral("Compiled script is damaged");
        return nullptr;
    }
    // Decoding only proves the bytes parse. verify() then checks that the code and tables fit
    // together before the program is returned.
    if (!verify(*p, error)) return nullptr;
    return p;
}

} // namespace kestro::pascal
