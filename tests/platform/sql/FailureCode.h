#pragma once
// The code of the sql::Error a step raises; 0 when it raises none.

#include "platform/sql/Error.h"

#include <functional>

namespace kestro::sql {

inline int failureCode(const std::function<void()>& run)
{
    try {
        run();
    } catch (const Error& e) {
        return e.code();
    }
    return 0;
}

} // namespace kestro::sql
