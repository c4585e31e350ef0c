#pragma once
// libzip, opened on first use: it pulls in libcrypto and libbz2, which
// start-up has no use for. Every caller opens it before its first call.

#include "platform/lazy/LazyLibrary.h"

#include <zip.h>

namespace kestro {

#define KESTRO_ZIP_FUNCTIONS(F) \
    F(zip_close) F(zip_discard) F(zip_error_fini) F(zip_error_init) F(zip_error_init_with_code) \
    F(zip_error_strerror) F(zip_fclose) F(zip_file_add) F(zip_file_get_external_attributes) \
    F(zip_file_strerror) F(zip_fopen_index) F(zip_fread) F(zip_get_name) F(zip_get_num_entries) F(zip_open) \
    F(zip_open_from_source) F(zip_set_file_compression) F(zip_source_buffer) F(zip_source_buffer_create) \
    F(zip_source_close) F(zip_source_file) F(zip_source_free) F(zip_source_keep) F(zip_source_open) \
    F(zip_source_read) F(zip_source_seek) F(zip_source_tell) F(zip_stat_index) F(zip_stat_init) F(zip_strerror)

struct ZipFunctions {
    KESTRO_ZIP_FUNCTIONS(KESTRO_LAZY_FIELD)
};

// Opens libzip the first time; false, with the reason in `why`, when it
// cannot be opened.
bool openZipLibrary(QString& why);
// Its functions; valid once openZipLibrary has returned true.
const ZipFunctions& libzip();

} // namespace kestro
