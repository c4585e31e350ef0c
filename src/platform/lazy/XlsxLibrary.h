#pragma once
// libxlsxwriter, opened on first use by the spreadsheet exports: it pulls
// in libcrypto and minizip, which start-up has no use for. Every caller
// opens it before its first call.

#include "platform/lazy/LazyLibrary.h"

#include <xlsxwriter.h>

namespace kestro {

#define KESTRO_XLSX_FUNCTIONS(F) \
    F(workbook_new) F(workbook_add_worksheet) F(workbook_add_format) F(workbook_close) F(worksheet_set_column) \
    F(worksheet_write_number) F(worksheet_write_string) F(worksheet_write_blank) \
    F(worksheet_insert_image_buffer) F(format_set_text_wrap) F(format_set_bg_color) F(format_set_border) \
    F(format_set_num_format) F(format_set_pattern) F(format_set_shrink)

struct XlsxFunctions {
    KESTRO_XLSX_FUNCTIONS(KESTRO_LAZY_FIELD)
};

// Opens libxlsxwriter the first time; false, with the reason in `why`, when
// it cannot be opened.
bool openXlsxLibrary(QString& why);
// Its functions; valid once openXlsxLibrary has returned true.
const XlsxFunctions& libxlsx();

} // namespace kestro
