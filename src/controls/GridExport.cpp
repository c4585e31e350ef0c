// The grid's export to a spreadsheet file.

#include "controls/TdbStringGridEx.h"

int TdbStringGridEx::ExportToExcel(const QString&, bool, bool)
{
    return 0;
}

bool TdbStringGridEx::ExportToLibreCalc(bool)
{
    return false;
}
