#include "script/api/text/RegExpMembers.h"

#include "platform/pascal/Engine.h"
#include "platform/pascal/stdlib/LibraryUtil.h"
#include "platform/pascal/stdlib/StringList.h"
#include "platform/text/RegExp.h"
#include "script/api/Members.h"

#include <algorithm>

namespace kestro::api {

namespace {

const QString kClass = QStringLiteral("TRegExp");

struct ScriptRegExp {
    explicit ScriptRegExp(const QString& pattern) : re(pattern)
    {
        // the list is the object's: scripts read it, freeing the object ends it
        matchHandle = HandleTable::instance().add(&match, QStringLiteral("TStringList"));
    }
    ~ScriptRegExp() { HandleTable::instance().release(matchHandle); }

    text::RegExp re;
    QString input;
    text::RegExpMatches found;   // of the last Exec that matched
    std::size_t current = 0;
    pascal::lib::StringList match;
    Handle matchHandle = 0;

    void show(std::size_t m)
    {
        current = m;
        const int n = found.groups + 1;
        if (match.sorted) {
            match.clear();
            for (int g = 0; g < n; ++g) match.add(found.text(m, g));
            return;
        }
        // in place: the list keeps its room from one match to the next, and
        // a walk, where nothing changes the list's shape, touches only the texts
        if (match.lines.size() != n) match.lines.resize(n);
        if (match.objects.size() != n || std::any_of(match.objects.cbegin(), match.objects.cend(), [](Handle o) { return o != 0; }))
            match.objects.fill(0, n);
        for (int g = 0; g < n; ++g) setLine(match.lines[g], m, g);
        // a walk reads the next match's text at its next step: fetched
        // from memory meanwhile, it is there when copied
        if (m + 1 < found.count()) {
            const text::RegExpMatches::Span next = found.span(m + 1, 0);
            __builtin_prefetch(found.subject.constData() + next.start);
            __builtin_prefetch(found.subject.constData() + next.start + next.length);
        }
    }

    // A group's text into a line; a line the script holds no copy of keeps
    // its room, so a group nobody reads costs no new text at each match.
    void setLine(QString& line, std::size_t m, int g) const
    {
        const text::RegExpMatches::Span s = found.span(m, g);
        if (s.start < 0) {
            line = QString();
            return;
        }
        const QChar* from = found.subject.constData() + s.start;
        if (!line.isDetached() || line.capacity() < s.length) {
            line = QString(from, s.length);
            return;
        }
        line.resize(s.length);
        std::copy_n(from, s.length, line.data());
    }
};

[[noreturn]] void fail(const QString& message) { throw pascal::ScriptError(QStringLiteral("Exception"), message); }

// The route has checked the class of the object it hands over.
ScriptRegExp* regExpOf(const ApiCall& c)
{
    return c.plain ? static_cast<ScriptRegExp*>(c.plain) : pascal::lib::object<ScriptRegExp>(c.instance, kClass);
}

void create(ApiCall& c)
{
    std::unique_ptr<ScriptRegExp> r;
    try {
        r = std::make_unique<ScriptRegExp>(c.arg(0).toString());
    } catch (const text::RegExpError& e) {
        fail(e.text);
    }
    c.result = Variant::object(
        HandleTable::instance().add(r.release(), kClass, [](void* p) { delete static_cast<ScriptRegExp*>(p); }));
}

void release(ApiCall& c) { HandleTable::instance().release(c.instance); }

void exec(ApiCall& c)
{
    ScriptRegExp* r = regExpOf(c);
    text::RegExpMatches all;
    try {
        all = r->re.matchAll(r->input);
    } catch (const text::RegExpError& e) {
        fail(e.text);
    }
    // no match changes nothing
    if (all.count() == 0) {
        c.result = Variant(false);
        return;
    }
    r->found = std::move(all);
    r->show(0);
    c.result = Variant(true);
}

void execNext(ApiCall& c)
{
    ScriptRegExp* r = regExpOf(c);
    const std::size_t next = r->current + 1;
    if (next >= r->found.count()) {
        c.result = Variant(false);
        return;
    }
    r->show(next);
    c.result = Variant(true);
}

void input(ApiCall& c) { c.result = Variant(regExpOf(c)->input); }
void setInput(ApiCall& c) { regExpOf(c)->input = c.arg(0).toString(); }
void matchList(ApiCall& c) { c.result = Variant::object(regExpOf(c)->matchHandle); }

} // namespace

void regExpMembers(Members& c)
{
    c.constructor("constructor Create(const RegExp: string)", create);
    c.method("procedure Free", release);
    c.method("procedure Destroy", release);
    c.method("function Exec: boolean", exec);
    c.method("function ExecNext: boolean", execNext);
    c.property("InputString", "String", input, setInput);
    c.readOnly("Match", "TStringList", matchList);
    c.keepAnswer("Match");
}

} // namespace kestro::api
