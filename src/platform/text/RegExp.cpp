#include "platform/text/RegExp.h"

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <algorithm>
#include <cstring>

namespace kestro::text {

namespace {

QString errorText(int code)
{
    PCRE2_UCHAR16 buf[256];
    const int n = pcre2_get_error_message(code, buf, 256);
    return n > 0 ? QString(reinterpret_cast<const QChar*>(buf), n) : QStringLiteral("regular expression error %1").arg(code);
}

// Enough for patterns of ordinary nesting; more ends in an error, not a crash.
constexpr std::uint32_t kMatchLimit = 10'000'000;
constexpr std::uint32_t kDepthLimit = 100'000;
constexpr PCRE2_SIZE kJitStackMax = 1024 * 1024;

} // namespace

struct RegExp::Code {
    pcre2_code* code = nullptr;
    pcre2_match_context* context = nullptr;
    pcre2_jit_stack* stack = nullptr;
    bool jit = false;
};

QString RegExpMatches::text(std::size_t m, int g) const
{
    const Span s = span(m, g);
    return s.start < 0 ? QString() : subject.mid(s.start, s.length);
}

RegExp::RegExp(const QString& pattern) : code_(new Code)
{
    int error = 0;
    PCRE2_SIZE at = 0;
    code_->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR16>(pattern.utf16()), PCRE2_SIZE(pattern.size()),
                                PCRE2_UTF, &error, &at, nullptr);
    if (!code_->code) {
        delete code_;
        throw RegExpError(QStringLiteral("%1 at offset %2").arg(errorText(error)).arg(at));
    }
    pcre2_pattern_info(code_->code, PCRE2_INFO_CAPTURECOUNT, &groups_);
    code_->context = pcre2_match_context_create(nullptr);
    pcre2_set_match_limit(code_->context, kMatchLimit);
    pcre2_set_depth_limit(code_->context, kDepthLimit);
    if (pcre2_jit_compile(code_->code, PCRE2_JIT_COMPLETE) == 0) {
        code_->jit = true;
        code_->stack = pcre2_jit_stack_create(32 * 1024, kJitStackMax, nullptr);
        pcre2_jit_stack_assign(code_->context, nullptr, code_->stack);
    }
}

RegExp::~RegExp()
{
    pcre2_jit_stack_free(code_->stack);
    pcre2_match_context_free(code_->context);
    pcre2_code_free(code_->code);
    delete code_;
}

namespace {

// The first surrogate code unit in p[from, n), or n. Sixteen units at a
// time: a 100 MB log holds none, and this scan is all of its check.
qsizetype nextSurrogate(const char16_t* p, qsizetype from, qsizetype n)
{
    constexpr std::uint64_t kMask = 0xF800F800F800F800u, kSurrogate = 0xD800D800D800D800u;
    constexpr std::uint64_t kOnes = 0x0001000100010001u, kHigh = 0x8000800080008000u;
    // a unit of the word is a surrogate where the masked unit is zero
    const auto any = [](std::uint64_t w) {
        const std::uint64_t x = (w & kMask) ^ kSurrogate;
        return (x - kOnes) & ~x & kHigh;
    };
    qsizetype i = from;
    for (; i + 16 <= n; i += 16) {
        std::uint64_t w[4];
        std::memcpy(w, p + i, sizeof w);
        if (any(w[0]) | any(w[1]) | any(w[2]) | any(w[3])) break;
    }
    for (; i < n; ++i)
        if (QChar::isSurrogate(p[i])) return i;
    return n;
}

// The stretches of the subject that are valid UTF-16: scripts may hand over
// texts with lone surrogates, which no match may take in or cross.
std::vector<std::pair<qsizetype, qsizetype>> validStretches(const QString& subject)
{
    std::vector<std::pair<qsizetype, qsizetype>> out;
    const auto* p = reinterpret_cast<const char16_t*>(subject.utf16());
    const qsizetype n = subject.size();
    qsizetype start = 0;
    for (qsizetype i = nextSurrogate(p, 0, n); i < n; i = nextSurrogate(p, i, n)) {
        if (QChar::isHighSurrogate(p[i]) && i + 1 < n && QChar::isLowSurrogate(p[i + 1])) {
            i += 2;
            continue;
        }
        out.emplace_back(start, i);
        start = ++i;
    }
    out.emplace_back(start, n);
    return out;
}

// Every match in subject[from, to): checked once for valid UTF, so each
// search starts where the last ended and the walk stays linear.
void matchStretch(const pcre2_code* code, bool jit, pcre2_match_context* context, const QString& subject,
                  qsizetype from, qsizetype to, std::uint32_t stretchOptions, pcre2_match_data* md, RegExpMatches& out)
{
    const auto* s = reinterpret_cast<PCRE2_SPTR16>(subject.utf16()) + from;
    const auto len = PCRE2_SIZE(to - from);
    const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md);
    const int pairs = out.groups + 1;
    PCRE2_SIZE at = 0;
    std::uint32_t options = 0;
    // a million matches want few copies of the list: when it is full, make
    // room for as many as the text read so far suggests the rest will hold
    // (at most 16 times as many, trimmed at the end when far too many)
    const auto makeRoom = [&] {
        const std::size_t size = out.offsets.size();
        const double read = double(std::max<PCRE2_SIZE>(at, 1));
        const auto expected = std::size_t(double(size) * (double(len) / read) * 1.1);
        out.offsets.reserve(std::clamp(expected, 2 * size + std::size_t(64 * pairs), 16 * size + std::size_t(64 * pairs)));
    };
    for (;;) {
        // the compiled code straight, past the checks of the general call;
        // the retry after an empty match needs the interpreter's anchoring
        const int rc = jit && options == 0 ? pcre2_jit_match(code, s, len, at, stretchOptions, md, context)
                                           : pcre2_match(code, s, len, at, options | stretchOptions, md, context);
        if (rc == PCRE2_ERROR_NOMATCH) {
            if (options == 0 || at >= len) break;
            // nothing non-empty here: go on one character later
            options = 0;
            at += (at + 1 < len && QChar::isHighSurrogate(s[at]) && QChar::isLowSurrogate(s[at + 1])) ? 2 : 1;
            continue;
        }
        if (rc < 0) throw RegExpError(errorText(rc));
        if (out.offsets.size() + std::size_t(2 * pairs) > out.offsets.capacity()) makeRoom();
        for (int g = 0; g < pairs; ++g) {
            const bool set = g < rc && ov[2 * g] != PCRE2_UNSET;
            out.offsets.push_back(set ? std::int32_t(from + qsizetype(ov[2 * g])) : -1);
            out.offsets.push_back(set ? std::int32_t(from + qsizetype(ov[2 * g + 1])) : -1);
        }
        const PCRE2_SIZE end = ov[1];
        // an empty match: the next one starts here but may not be empty here
        options = end == ov[0] ? (PCRE2_NOTEMPTY_ATSTART | PCRE2_ANCHORED) : 0;
        at = end;
        if (at > len) break;
    }
}

} // namespace

RegExpMatches RegExp::matchAll(const QString& subject) const
{
    RegExpMatches out;
    out.groups = groups_;
    out.subject = subject;
    pcre2_match_data* md = pcre2_match_data_create_from_pattern(code_->code, nullptr);
    try {
        for (const auto& [from, to] : validStretches(subject)) {
            // each stretch is matched alone; its ends are no start or end of the subject
            std::uint32_t options = PCRE2_NO_UTF_CHECK;
            if (from > 0) options |= PCRE2_NOTBOL;
            if (to < subject.size()) options |= PCRE2_NOTEOL;
            matchStretch(code_->code, code_->jit, code_->context, subject, from, to, options, md, out);
        }
    } catch (...) {
        pcre2_match_data_free(md);
        throw;
    }
    pcre2_match_data_free(md);
    if (out.offsets.capacity() > 2 * out.offsets.size() + 4096) out.offsets.shrink_to_fit();
    return out;
}

} // namespace kestro::text
