#pragma once
// Without TZ in the environment the C library looks at /etc/localtime again
// at every conversion to local time, one stat() each, and a date control
// makes a score of conversions as it is built. Naming that same file in TZ
// makes the library read it once. A TZ already set is left as it is.

namespace kestro {

void readLocalTimeZoneOnce();

} // namespace kestro
