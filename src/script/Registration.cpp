#include "script/Registration.h"

#include "platform/pascal/binding/Binding.h"
#include "script/api/GlobalFunctions.h"
#include "script/api/Members.h"
#include "script/api/ScriptObjects.h"
#include "script/api/media/TMediaPlayer.h"

namespace kestro {

namespace {

QString text(const char* s) { return s ? QString::fromLatin1(s) : QString(); }

void addConstants(pascal::Binding& b, const std::vector<ConstantDef>& list)
{
    // a name already known keeps its earlier value
    for (const ConstantDef& c : list) b.addConst(text(c.name), QStringLiteral("Integer"), Variant(c.value));
}

void registerClass(pascal::Binding& b, const ClassDef& def)
{
    const QString name = text(def.name);
    std::unique_ptr<pascal::BoundClass> c;
    if (def.extended) {
        c = b.findClass(name);
        // a class the library lacks is added empty, so its members still register
        if (!c && def.placeholderParent) c = b.addClass(name, text(def.placeholderParent));
    } else {
        c = b.addClass(name, text(def.parent));
    }
    // a second add of a known name adds nothing, members included
    if (c && def.members) {
        api::Members members(c.get(), def.name);
        def.members(members);
    }
}

// One table, each row read when a script first names it.
void addGlobalFunctions(pascal::Binding& b)
{
    const std::vector<api::GlobalFunction>& rows = api::globalFunctions();
    b.addFunctions(
        rows.size(),
        [&rows](std::size_t i) -> const char* {
            // the library's own function of that name stays visible; report-only rows are not the script's
            return rows[i].flags & (api::GlobalLibraryServed | api::GlobalReportOnly) ? nullptr : rows[i].text;
        },
        [&rows](std::size_t i) -> pascal::NativeFn {
            const api::GlobalHandler handler = rows[i].handler;
            // a row whose code is not built yet answers 0
            return [handler](VariantArray& args) { return handler ? handler(args) : Variant(0); };
        });
    // answers some rows keep as given, their declared result type aside
    for (const api::GlobalFunction& row : rows)
        if ((row.flags & api::GlobalAnswerAsIs) && !(row.flags & (api::GlobalLibraryServed | api::GlobalReportOnly)))
            b.engine().answerUnconverted(api::globalFunctionName(row));
}

} // namespace

void registerScriptApi(pascal::Binding& b)
{
    for (const ItemList& l : scriptItemLists()) {
        if (l.isSet) b.addSet(text(l.type), text(l.items));
        else b.addEnum(text(l.type), text(l.items));
    }

    const auto& classes = scriptClasses();
    std::size_t i = 0;
    registerClass(b, classes[i++]); // TScreen
    b.addObject(QStringLiteral("Screen"), screenObject(), QStringLiteral("TScreen"));
    b.addObject(QStringLiteral("Printer"), printerObject(), QStringLiteral("TPrinter"));

    for (; i < classes.size() && qstrcmp(classes[i].name, "TIdSNMP") != 0; ++i) {
        if (qstrcmp(classes[i].name, "TRegistry") == 0) addConstants(b, registryConstants());
        registerClass(b, classes[i]);
        if (qstrcmp(classes[i].name, "TMediaPlayer") == 0)
            b.addObject(QStringLiteral("MediaPlayer"), TMediaPlayer::main(), QStringLiteral("TMediaPlayer"));
    }

    // the globals: constants, then the global functions, then the rest of the classes
    addConstants(b, globalConstants());
    addGlobalFunctions(b);
    for (; i < classes.size(); ++i) registerClass(b, classes[i]);
}

} // namespace kestro
