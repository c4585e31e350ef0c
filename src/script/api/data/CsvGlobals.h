#pragma once
// The script forms of the CSV export: `ExportToCSV` and `ExportAllToCSV`
// run the export dialog's cores on the main window's export dialog.

#include "platform/core/Variant.h"

namespace kestro::api {

Variant exportToCsvGlobal(VariantArray& args);
Variant exportAllToCsvGlobal(VariantArray& args);

} // namespace kestro::api
