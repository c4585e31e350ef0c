#pragma once
// The script API of the grid family: the grid's members, the data tree's
// navigation and the rows scripts reach through Row[], with the grid's
// text and HTML files.

#include <QString>

namespace kestro::grid {
class GridView;
}
namespace kestro {

namespace api {

class Members;

void nextGridMembers(Members& c);     // then the grid's events
void dbStringGridExMembers(Members& c);
void dbTreeViewMembers(Members& c);
void rowMembers(Members& c);
void cellMembers(Members& c);
void customColumnMembers(Members& c);
void columnsMembers(Members& c);
void columnFooterMembers(Members& c);
void scrollBarMembers(Members& c);
void checkBoxColumnMembers(Members& c);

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
