// The function tables of the libraries opened on first use: each is
// filled by its open function and read through its accessor.

#include "platform/lazy/CryptoLibrary.h"
#include "platform/lazy/XlsxLibrary.h"
#include "platform/lazy/ZipLibrary.h"

namespace kestro {

#define KESTRO_LAZY_TABLE(Table, LIST, key, soname, openName, getName) \
    namespace { \
    Table the##Table; \
    } \
    bool openName(QString& why) \
    { \
        Table& table = the##Table; \
        static LazyLibrary library(key, soname, {LIST(KESTRO_LAZY_SYMBOL)}); \
        if (library.load()) return true; \
        why = library.errorText(); \
        return false; \
    } \
    const Table& getName() { return the##Table; }

KESTRO_LAZY_TABLE(ZipFunctions, KESTRO_ZIP_FUNCTIONS, "zip", KESTRO_ZIP_SONAME, openZipLibrary, libzip)
KESTRO_LAZY_TABLE(XlsxFunctions, KESTRO_XLSX_FUNCTIONS, "xlsxwriter", KESTRO_XLSXWRITER_SONAME, openXlsxLibrary, libxlsx)
KESTRO_LAZY_TABLE(CryptoFunctions, KESTRO_CRYPTO_FUNCTIONS, "crypto", KESTRO_CRYPTO_SONAME, openCryptoLibrary, libcrypto)

#undef KESTRO_LAZY_TABLE

} // namespace kestro
