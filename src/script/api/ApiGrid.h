#pragma once
// The script API of the grid family: the grid's members, the data tree's
// navigation and the rows scripts reach through Row[], with the grid's
// text and HTML files.

#include <QString>

namespace kestro::grid {
class GridView;
}
namespace kestro::pascal {
class BoundClass;
}

namespace kestro {

struct ApiCall;

namespace api {

void nextGridMembers(pascal::BoundClass& c);     // then the grid's events
void dbStringGridExMembers(pascal::BoundClass& c);
void dbTreeViewMembers(pascal::BoundClass& c);
void rowMembers(pascal::BoundClass& c);
void cellMembers(pascal::BoundClass& c);
void customColumnMembers(pascal::BoundClass& c);
void columnsMembers(pascal::BoundClass& c);
void columnFooterMembers(pascal::BoundClass& c);
void scrollBarMembers(pascal::BoundClass& c);
void checkBoxColumnMembers(pascal::BoundClass& c);
void treeNodeMembers(pascal::BoundClass& c);

void nextGridCall(ApiCall& c);
void dbTreeViewCall(ApiCall& c);
void rowCall(ApiCall& c);
void columnsCall(ApiCall& c);
void nextGridGet(ApiCall& c);
void rowGet(ApiCall& c);
void cellGet(ApiCall& c);
void cellSet(ApiCall& c);
void scrollBarCall(ApiCall& c);
void scrollBarGet(ApiCall& c);
void scrollBarSet(ApiCall& c);
void nextGridSet(ApiCall& c);
void rowSet(ApiCall& c);

// The grid's text file: one line per row, cells joined by `separator`
// (quoted when they hold it or a quote), line breaks inside a cell written
// as `multiLine`; UTF-16 with a byte-order mark.
void saveGridText(grid::GridView& g, const QString& fileName, QChar separator, QChar multiLine);
// Appends the rows of such a file (UTF-8 or UTF-16), skipping `startRow` lines.
void loadGridText(grid::GridView& g, const QString& fileName, QChar separator, QChar multiLine, int startRow);

enum HtmlSave { hsAllRows = 1, hsCreateStyleSheet = 2, hsSaveHeaders = 4, hsSaveFooter = 8, hsSaveCaption = 16 };
// An HTML table of the visible columns; every text escaped.
void saveGridHtml(grid::GridView& g, const QString& fileName, int settings);

} // namespace api
} // namespace kestro
