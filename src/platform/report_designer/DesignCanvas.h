#pragma once
// One report page drawn in the file's 96-dpi pixels: the paper, its bands
// and their objects. Objects are placed, selected (click, Shift, rubber
// band), moved and resized with the mouse and the arrow keys, snapped to the
// grid, and fields dropped from the data tree become memos bound to them.
// Every change goes through aboutToChange() (the designer records the state
// to undo to) and changed().

#include "platform/report/Model.h"

#include <QGraphicsView>
#include <QList>
#include <QPointer>

class QGraphicsRectItem;

namespace kestro::report {
class TfrxReport;
}

namespace kestro::report::design {

class NodeItem;

// Drag-and-drop of a data set field: "DataSet\nField".
inline constexpr char kFieldMime[] = "application/x-kestro-report-field";

class DesignCanvas : public QGraphicsView {
    Q_OBJECT
public:
    explicit DesignCanvas(QWidget* parent = nullptr);
    ~DesignCanvas() override;

    // The page shown; null shows nothing. Read-only pages show a grey box.
    void setPage(Node* page, bool readOnly = false);
    Node* page() const { return page_; }
    // Builds the items again from the model, keeping the selection by name.
    void rebuild();

    const QList<Node*>& selection() const { return selection_; }
    void setSelection(const QList<Node*>& nodes);
    // The next click on a band places an object of this class there.
    void setInsertClass(const QString& className) { insertClass_ = className; }
    QString insertClass() const { return insertClass_; }
    void setSnapToGrid(bool on) { snap_ = on; }
    bool snapToGrid() const { return snap_; }
    static constexpr double kGrid = 4;

    // Where a node's top left corner is in the viewport (for the caller's
    // pointer and for drops), and the band under a viewport point.
    QPoint viewportPoint(const Node* n, QPointF offset = {}) const;
    Node* bandAt(const QPoint& viewportPos) const;
    QPointF scenePosOf(const Node* n) const;

    // Deletes the selected objects (a selected band goes with its objects).
    void deleteSelection();
    void moveSelection(double dx, double dy);
    void resizeSelection(double dw, double dh);

signals:
    void aboutToChange();
    void changed();
    void selectionChanged();
    void placed(); // an object of the insert class was placed
    void editText(Node* memo);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    enum class Mode { None, Move, Resize, Rubber };
    NodeItem* itemOf(const Node* n) const;
    NodeItem* objectAt(const QPointF& scenePos) const;
    NodeItem* bandItemAt(const QPointF& scenePos) const;
    int handleAt(const QPointF& scenePos) const;
    double snap(double v) const;
    QRectF resized(const QPointF& d) const;
    Node* root() const;
    void finishMove(const QPointF& delta);
    void rehome(Node* object); // into the band under its centre
    void showSelection();

    QGraphicsScene* scene_;
    Node* page_ = nullptr;
    bool readOnly_ = false;
    QList<Node*> selection_;
    QString insertClass_;
    bool snap_ = true;
    Mode mode_ = Mode::None;
    int handle_ = -1;
    QPointF pressScene_;
    Node* pressed_ = nullptr; // the object a move started on
    bool pressShift_ = false;
    QList<QRectF> startRects_;
    QGraphicsRectItem* rubber_ = nullptr;
};

} // namespace kestro::report::design
