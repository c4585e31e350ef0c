#include "platform/core/LocalTimeZone.h"

#include <cstdlib>
#include <ctime>

namespace kestro {

void readLocalTimeZoneOnce()
{
    if (std::getenv("TZ"))
        return;
    // The leading colon: a file, not a rule; this one is what an unset TZ means.
    setenv("TZ", ":/etc/localtime", 0);
    tzset();
}

} // namespace kestro
