/*
 * Keeps one map of shared list stores, keyed by type, that exists only while the outermost
 * ListSharing scope lives. Inner scopes use the same map and leave it alone, and slot answers null
 * outside any scope.
 */
#include "controls/ListSharing.h"

#include <typeindex>
#include <unordered_map>

namespace kestro {

namespace {

// The stores of the outermost living scope, by kind.
std::unordered_map<std::type_index, std::shared_ptr<void>>* stores = nullptr;

} // namespace

ListSharing::ListSharing() : outermost_(!stores)
{
    if (outermost_)
        stores = new std::unordered_map<std::type_index, std::shared_ptr<void>>;
}

ListSharing::~ListSharing()
{
    if (outermost_) {
        delete stores;
        stores = nullptr;
    }
}

std::shared_ptr<void>* ListSharing::slot(const std::type_info& kind)
{
    return stores ? &(*stores)[std::type_index(kind)] : nullptr;
}

} // namespace kestro
