#pragma once
// What the designer knows of report files beyond the engine's model: the
// band and object kinds it offers, the properties it shows for each class,
// new reports, pages, bands and objects, and the undo history. No widgets.

#include "platform/report/Model.h"

#include <QByteArray>
#include <QPointF>
#include <QRectF>
#include <QStringList>
#include <QVector>

namespace kestro::report {
class TfrxReport;
}

namespace kestro::report::design {

constexpr double kPixelsPerMm = 96.0 / 25.4;

// Numbers as the designer writes them: "." and no trailing zeros.
QString formatNumber(double v);

// --- kinds

struct BandKind {
    const char* className;
    const char* caption;
    bool data; // rows of a data set
};
const QVector<BandKind>& bandKinds();
bool isBand(const Node& n);
bool isPage(const Node& n); // a report page the canvas shows
// Objects the designer cannot edit: shown as grey boxes and kept as read.
bool isReadOnlyObject(const Node& n);
QString bandCaption(const QString& className);

// --- properties

enum class PropKind { Text, Number, Integer, Bool, Enum, Set, Color, Memo, DataSet, Event };

struct PropDef {
    QString name;
    PropKind kind;
    QStringList values; // enumeration items, or set items from bit 0 up
    bool on = false;    // a flag the file leaves out reads as this
};
// The properties the inspector shows for a class, in order; attributes of
// the node that are not among them follow as text.
QVector<PropDef> propertiesOf(const Node& n);

// A set stored as its bit mask shown by its item names: "[fsBold,fsItalic]".
QString setText(const PropDef& def, int mask);

// --- building

// Page1 on A4 portrait, default font, the script language.
void newReport(TfrxReport& report);
// A name not used in the report: prefix followed by the first free number.
QString uniqueName(Node& root, const QString& prefix);
// "TfrxMemoView" -> "Memo", "TfrxMasterData" -> "MasterData".
QString namePrefix(const QString& className);
Node* addPage(Node& root);
// Below the page's last band.
Node* addBand(Node& page, const QString& className);
Node* addObject(Node& band, const QString& className, const QPointF& at, Node& root);
// A memo bound to one field of a data set.
Node* addFieldMemo(Node& band, const QString& dataSet, const QString& field, const QPointF& at, Node& root);
QString fieldExpression(const QString& dataSet, const QString& field);
// A deep copy with fresh names, for paste.
std::unique_ptr<Node> cloneNode(const Node& n, Node& root);

QRectF rectOf(const Node& n);
void setRect(Node& n, const QRectF& r);
// The page's paper in 96-dpi pixels, and the printable area inside the margins.
QSizeF paperSize(const Node& page);
QRectF printableRect(const Node& page);

// After the page's PaperSize or Orientation was set: the paper's width and
// height follow (known sizes; the orientation swaps them).
void applyPaper(Node& page, const QString& changed);

// --- history

// Whole-report snapshots: cheap to get right, and a report is small.
class History {
public:
    explicit History(int depth = 100) : depth_(depth) {}
    void clear();
    // Before a change: the state to go back to.
    void record(const QByteArray& state);
    bool canUndo() const { return !undo_.isEmpty(); }
    bool canRedo() const { return !redo_.isEmpty(); }
    // Returns the state to restore; `current` goes to the other side.
    QByteArray undo(const QByteArray& current);
    QByteArray redo(const QByteArray& current);

private:
    int depth_;
    QVector<QByteArray> undo_, redo_;
};

} // namespace kestro::report::design
