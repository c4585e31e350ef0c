/*
 * Fills four script string lists with the adapters that NetAdapters reports, and returns the first
 * non-empty MAC address. All four list arguments are resolved before anything is listed.
 */
#include "script/api/system/NetworkAdapters.h"

#include "platform/net/NetAdapters.h"
#include "platform/pascal/stdlib/LibraryUtil.h"
#include "platform/pascal/stdlib/StringList.h"

namespace kestro::api {

namespace {

pascal::lib::StringList* list(const VariantArray& a, int i)
{
    return pascal::lib::object<pascal::lib::StringList>(pascal::lib::arg(a, i).toHandle(), QStringLiteral("TStrings"));
}

} // namespace

Variant getAdaptersInfo(VariantArray& a)
{
    // every list first: a nil one is the script's error, with nothing added
    pascal::lib::StringList* mac = list(a, 0);
    pascal::lib::StringList* friendlyName = list(a, 1);
    pascal::lib::StringList* description = list(a, 2);
    pascal::lib::StringList* type = list(a, 3);
    QList<NetAdapter> adapters;
    // A failed listing returns false and leaves the lists untouched.
    if (!NetAdapters(adapters)) return Variant(false);
    for (const NetAdapter& adapter : adapters) {
        friendlyName->add(adapter.friendlyName);
        description->add(adapter.description);
        type->add(NetAdapterTypeName(adapter.type));
        // An adapter without a MAC adds no MAC line, so the mac list can be shorter than the other
        // three and its rows need not line up with theirs.
        if (!adapter.mac.isEmpty()) mac->add(adapter.mac);
    }
    return Variant(true);
}

Variant getFirstMacAddress(VariantArray&)
{
    QList<NetAdapter> adapters;
    if (NetAdapters(adapters))
        for (const NetAdapter& adapter : adapters)
            if (!adapter.mac.isEmpty()) return Variant(adapter.mac);
    // An empty string when the listing fails or when no adapter has a MAC.
    return Variant(QString());
}

} // namespace kestro::api
