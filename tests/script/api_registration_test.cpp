// The members every registered class offers scripts, kind and signature,
// in the order they are registered (a lookup by name takes the first member
// of that name). class_members.txt lists them: a class name, then its
// members indented, one a line. On a difference the members as registered
// are written beside the test binary, in the same form.

#include "platform/pascal/binding/Binding.h"
#include "platform/pascal/engine_impl.h"
#include "platform/pascal/stdlib/LibraryUtil.h"
#include "script/Registration.h"
#include "script/api/Members.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QMap>

using namespace kestro;

namespace {

QString typeName(const pascal::Type& t)
{
    static const char* const kinds[] = {"Void", "Int", "Int64", "Float", "Curr", "Date", "Bool", "Char", "Str", "Var",
                                        "Enum", "Set", "HostSet", "Array", "DynArray", "OpenArray", "Obj", "Exc", "Nil", "Proc"};
    return t.name.isEmpty() ? QString::fromLatin1(kinds[int(t.k)]) : t.name;
}

QString describe(const pascal::MemberInfo& m)
{
    QStringList params;
    for (const pascal::ParamInfo& p : m.params) params << (p.byRef ? QStringLiteral("var ") : QString()) + p.name;
    const QString result = m.type && m.type->k != pascal::TK::Var ? u':' + typeName(*m.type) : QString();
    switch (m.k) {
    case pascal::MemberInfo::Constructor: return QStringLiteral("new ") + m.name + u'(' + params.join(u',') + u')';
    case pascal::MemberInfo::Method: return m.name + u'(' + params.join(u',') + u')' + result;
    case pascal::MemberInfo::Property: return m.name + result + (m.set ? QString() : QStringLiteral(" ro"));
    case pascal::MemberInfo::IndexProperty: return m.name + u'[' + params.join(u',') + u']' + result;
    case pascal::MemberInfo::Event: return m.name + QStringLiteral(" event ") + m.adapter;
    }
    return {};
}

// The library's constants (clRed, ...) and the registration's enumerations
// and sets, which a signature's defaults may name (EndOfLine = ceCrLf), known
// as in the script's engine when the classes register.
pascal::Engine& libraryConstants()
{
    static pascal::Engine* e = [] {
        auto* engine = new pascal::Engine;
        pascal::lib::registerConstants(*engine);
        for (const ItemList& l : scriptItemLists()) {
            if (l.isSet) engine->addSet(QString::fromLatin1(l.type), QString::fromLatin1(l.items));
            else engine->addEnum(QString::fromLatin1(l.type), QString::fromLatin1(l.items));
        }
        return engine;
    }();
    return *e;
}

// The members one registration function adds to a fresh class.
QStringList membersOf(void (*add)(api::Members&))
{
    pascal::Engine::Impl engine;
    engine.self = &libraryConstants();   // its names are what the member texts are read against
    pascal::ClassInfo info;
    info.owner = &engine;
    info.name = QStringLiteral("TTested");
    // registering keeps the binding only for the calls scripts make later
    pascal::BoundClass c(nullptr, std::make_unique<pascal::ClassEntry>(&info));
    api::Members members(&c, "TTested");
    add(members);
    QStringList out;
    for (std::size_t i = 0; i < info.members.size(); ++i) {
        info.member(int(i));   // read as a script naming it reads it
        const pascal::MemberInfo& m = info.members[i];
        if (!m.unreadable) out << describe(m);
    }
    return out;
}

QMap<QString, QStringList> expectedMembers()
{
    QFile f(QStringLiteral(KESTRO_TEST_DIR "/class_members.txt"));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
    QMap<QString, QStringList> out;
    QString cls;
    for (const QString& line : QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts)) {
        if (line.startsWith(u' ')) out[cls] << line.trimmed();
        else cls = line;
    }
    return out;
}

TEST(ClassRegistration, EveryClassWithItsMembersInOrder)
{
    const QMap<QString, QStringList> expected = expectedMembers();
    QMap<QString, QStringList> actual;
    QString listing;
    for (const ClassDef& d : scriptClasses()) {
        const QString name = QString::fromLatin1(d.name);
        // a second add of a known name adds nothing
        if (!d.members || actual.contains(name)) continue;
        actual.insert(name, membersOf(d.members));
        listing += name + u'\n';
        for (const QString& m : actual[name]) listing += QStringLiteral("  ") + m + u'\n';
        listing += u'\n';
    }
    if (actual != expected) {
        QFile out(QStringLiteral("class_members.actual.txt"));
        if (out.open(QIODevice::WriteOnly | QIODevice::Text)) out.write(listing.toUtf8());
    }
    EXPECT_EQ(actual.keys(), expected.keys());
    for (auto it = actual.cbegin(); it != actual.cend(); ++it)
        EXPECT_EQ(it.value(), expected.value(it.key())) << it.key().toStdString();
}

} // namespace
