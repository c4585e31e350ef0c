/*
 * Gives scripts the statement parameter classes in two ways. A library module registers TParams
 * and TParam with the engine: ParamByName, FindParam, Clear, Free, the default Items property, and
 * a parameter's Value, its As* properties, IsNull and Clear. The API members add TParams.Create,
 * CreateParam, Count and TParam.LoadFromStream. Both sides resolve handles through objectOf, which
 * fails the call with the handle table's lookup error, and return objects by adding them to the
 * table. Every As* property is a view of the one Value variant, converting on read or write.
 */
#include "script/api/data/ParamsMembers.h"

#include "database/DataComponents.h"
#include "database/SqlText.h"
#include "platform/pascal/stdlib/Library.h"
#include "platform/pascal/stdlib/LibraryUtil.h"
#include "platform/pascal/stdlib/Streams.h"
#include "script/api/Members.h"

namespace kestro::api {

namespace {

const QString kParam = QStringLiteral("TParam");
const QString kParams = QStringLiteral("TParams");

template <class T>
T* objectOf(Handle h, const QString& cls)
{
    // The class is checked with qobject_cast; the name in cls is used only for the error text.
    if (auto* o = qobject_cast<T*>(HandleTable::instance().object(h))) return o;
    pascal::lib::fail(QStringLiteral("Exception"), HandleTable::instance().lookupError(h, cls));
}
TParam* paramOf(Handle h) { return objectOf<TParam>(h, kParam); }
TParams* paramsOf(Handle h) { return objectOf<TParams>(h, kParams); }

Handle handleOf(QObject* o) { return HandleTable::instance().add(o); }

// Run through the library module, registered once by installParamsModule.
void registerParams(pascal::Engine& e)
{
    using pascal::lib::addClass;
    auto list = addClass(e, kParams, QStringLiteral("TPersistent"));
    list->addMethod(QStringLiteral("function ParamByName(const Value: string): TParam"), [](std::uint32_t h, VariantArray& a) {
        const QString name = pascal::lib::text(a, 0);
        TParam* p = paramsOf(h)->FindParam(name);
        // ParamByName fails on an unknown name, whereas FindParam passes the lookup on without
        // that check.
        if (!p) pascal::lib::fail(QStringLiteral("EDatabaseError"), QStringLiteral("Parameter '%1' not found").arg(name));
        return Variant::object(handleOf(p));
    });
    list->addMethod(QStringLiteral("function FindParam(const Value: string): TParam"), [](std::uint32_t h, VariantArray& a) {
        return Variant::object(handleOf(paramsOf(h)->FindParam(pascal::lib::text(a, 0))));
    });
    list->addMethod(QStringLiteral("procedure Clear"), [](std::uint32_t h, VariantArray&) {
        paramsOf(h)->Clear();
        return Variant();
    });
    list->addMethod(QStringLiteral("procedure Free"), [](std::uint32_t h, VariantArray&) {
        // a query's own list stays with the query
        TParams* p = paramsOf(h);
        // A list with a parent (a query's own, or one created with an owner) is never deleted
        // here; only an ownerless one is freed.
        if (!p->parent()) delete p;
        return Variant();
    });
    list->addDefaultProperty(QStringLiteral("Items"), QStringLiteral("Integer"), kParam,
                             [](std::uint32_t h, VariantArray& a, bool) {
                                 const int i = pascal::lib::int32(a, 0);
                                 TParam* p = paramsOf(h)->Item(i);
                                 // An index the list does not hold, such as Items[5] of 3
                                 // parameters, fails as EListError.
                                 if (!p) pascal::lib::fail(QStringLiteral("EListError"), QStringLiteral("List index out of bounds (%1)").arg(i));
                                 return Variant::object(handleOf(p));
                             });

    auto param = addClass(e, kParam, QStringLiteral("TPersistent"));
    auto value = [](std::uint32_t h) -> const Variant& { return paramOf(h)->Value; };
    auto prop = [&](const char* name, const char* type, pascal::GetterFn get, pascal::SetterFn set) {
        param->addProperty(QString::fromLatin1(name), QString::fromLatin1(type), std::move(get), std::move(set));
    };
    auto store = [](std::uint32_t h, Variant v) { paramOf(h)->Value = std::move(v); };
    prop("Value", "Variant", [value](std::uint32_t h) { return value(h); },
         [store](std::uint32_t h, const Variant& v) { store(h, v); });
    // A NULL value reads as an empty string.
    prop("AsString", "string", [value](std::uint32_t h) { return Variant(value(h).isNull() ? QString() : value(h).toString()); },
         [store](std::uint32_t h, const Variant& v) { store(h, Variant(v.toString())); });
    // Setters store the converted value, so assigning '12' to AsInteger stores the integer 12.
    prop("AsInteger", "Integer", [value](std::uint32_t h) { return Variant(value(h).toInt()); },
         [store](std::uint32_t h, const Variant& v) { store(h, Variant(v.toInt())); });
    prop("AsFloat", "Double", [value](std::uint32_t h) { return Variant(value(h).toDouble()); },
         [store](std::uint32_t h, const Variant& v) { store(h, Variant(v.toDouble())); });
    prop("AsDateTime", "TDateTime",
         [value](std::uint32_t h) {
             const Variant& v = value(h);
             // A string value is parsed as SQL date text and anything else is read as a number;
             // the setter always stores a date-time.
             return Variant::dateTime(v.isString() ? SQLStrToDateTime(v.rawString()) : v.toDouble());
         },
         [store](std::uint32_t h, const Variant& v) { store(h, Variant::dateTime(v.toDouble())); });
    param->addProperty(QStringLiteral("IsNull"), QStringLiteral("Boolean"),
                       [value](std::uint32_t h) { return Variant(value(h).isNullOrEmpty()); });
    param->addMethod(QStringLiteral("procedure Clear"), [](std::uint32_t h, VariantArray&) {
        // The value becomes NULL, so IsNull then reads true.
        paramOf(h)->Value = Variant::null();
        return Variant();
    });
}

void paramsCreate(ApiCall& c)
{
    // A missing owner gives an ownerless list, which the script's Free will delete.
    QObject* owner = HandleTable::instance().object(c.arg(0).toHandle());
    c.result = Variant::object(handleOf(new TParams(owner)));
}
void createParam(ApiCall& c)
{
    // Arguments in declared order: field type, name, parameter type.
    c.result = Variant::object(handleOf(paramsOf(c.instance)->CreateParam(c.arg(0).toInt(), c.arg(1).toString(), c.arg(2).toInt())));
}
void count(ApiCall& c) { c.result = Variant(paramsOf(c.instance)->Count()); }

// The stream's whole contents, whatever its position.
void loadFromStream(ApiCall& c)
{
    TParam* p = paramOf(c.instance);
    const Handle stream = c.arg(0).toHandle();
    // The position is set to 0 first, so the whole stream is read whatever its position was.
    pascal::lib::setStreamPosition(stream, 0);
    p->Value = Variant(pascal::lib::readStream(stream));
    p->DataType = c.arg(1).toInt();
}

} // namespace

void installParamsModule()
{
    // A function-local static, so the module is added once however often this is called.
    static const bool once = [] {
        pascal::addLibraryModule(QStringLiteral("parameters"), registerParams);
        return true;
    }();
    Q_UNUSED(once);
}

void paramMembers(Members& c) { c.method("procedure LoadFromStream(Stream: TStream; BlobType: integer)", loadFromStream); }

void paramsMembers(Members& c)
{
    c.constructor("constructor Create(Owner: TPersistent)", paramsCreate);
    c.method("function CreateParam(FldType: TFieldType; const ParamName: string; ParamType: TParamType): TParam", createParam);
    c.readOnly("Count", "Integer", count);
}

} // namespace kestro::api
