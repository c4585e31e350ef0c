#include "stdlib.h"
#include "stdlib/Library.h"

namespace kestro::pascal {

// One implementation of every library function: the library's own.
void addStandardLibrary(Engine& engine) { installStandardFunctions(engine); }

} // namespace kestro::pascal
