/*
 * Keeps the single set of pieces, created on first use.
 */
#include "shell/ShellPieces.h"

namespace kestro {

ShellPieces& shellPieces()
{
    static ShellPieces pieces;
    return pieces;
}

} // namespace kestro
