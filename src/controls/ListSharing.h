#pragma once
// While one lives, a refresh of the lookup lists reads each statement once:
// combo boxes and trees bound alike take what the first of them read.
// Scopes nest; the outermost one holds the lists.

#include <memory>
#include <typeinfo>

namespace kestro {

class ListSharing {
public:
    ListSharing();
    ~ListSharing();
    ListSharing(const ListSharing&) = delete;
    ListSharing& operator=(const ListSharing&) = delete;

    // The living scope's lists of one kind, made on first use; null outside
    // a scope. Each kind of control keeps its own type here.
    template <class T>
    static T* store()
    {
        std::shared_ptr<void>* s = slot(typeid(T));
        if (!s)
            return nullptr;
        if (!*s)
            *s = std::make_shared<T>();
        return static_cast<T*>(s->get());
    }

private:
    static std::shared_ptr<void>* slot(const std::type_info& kind);
    bool outermost_;
};

} // namespace kestro
