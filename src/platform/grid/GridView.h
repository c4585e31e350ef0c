#pragma once
// The view of the grid layer: one QTreeView that serves flat grids and
// trees. It carries the grid's look-and-behaviour settings under the names
// project files use (Options, AppearanceOptions, the four sizes, colours and
// styles), so data grids and trees built on it share them.

#include <QFlags>
#include <QList>
#include <QTreeView>

#include <functional>

namespace gridpack {
Q_NAMESPACE

enum TGridOption {
    goArrowKeyExitEditing = 1 << 0, goCanHideColumn = 1 << 1, goDisableColumnMoving = 1 << 2,
    goDisableKeys = 1 << 3, goEscClearEdit = 1 << 4, goFooter = 1 << 5, goGrid = 1 << 6,
    goHeader = 1 << 7, goIndicator = 1 << 8, goInput = 1 << 9, goLockFixedCols = 1 << 10,
    goMultiSelect = 1 << 11, goRowResizing = 1 << 12, goRowMoving = 1 << 13,
    goSecondClickEdit = 1 << 14, goSelectFullRow = 1 << 15, goUseDefaultValues = 1 << 16,
    goInplaceEditEvents = 1 << 17
};
Q_DECLARE_FLAGS(TGridOptions, TGridOption)
Q_FLAG_NS(TGridOptions)

enum TAppearanceOption {
    ao3DGridLines = 1 << 0, aoAlphaBlendedSelection = 1 << 1, aoBoldTextSelection = 1 << 2,
    aoDontFillCells = 1 << 3, aoHideFocus = 1 << 4, aoHideSelection = 1 << 5,
    aoHighlightSlideCells = 1 << 6, aoHintMarks = 1 << 7, aoIndicateSelectedCell = 1 << 8,
    aoIndicateSortedColumn = 1 << 9
};
Q_DECLARE_FLAGS(TAppearanceOptions, TAppearanceOption)
Q_FLAG_NS(TAppearanceOptions)

enum TGridLinesStyle { lsNormal, lsActiveHorzOnly, lsActiveRows, lsFramed, lsHorizontalOnly, lsVerticalOnly };
Q_ENUM_NS(TGridLinesStyle)
enum TGridStyle { gsReport, gsSlides };
Q_ENUM_NS(TGridStyle)
enum THeaderStyle { hsAuto, hsFlatBorders, hsOffice2007, hsOffice2010, hsOldStyle, hsOutlook, hsVista };
Q_ENUM_NS(THeaderStyle)
enum THomeEndBehaviour { hebTopBottom, hebLeftRight };
Q_ENUM_NS(THomeEndBehaviour)
enum TSelectionMoveDirection { mdDown, mdNone, mdUp, mdLeft, mdRight };
Q_ENUM_NS(TSelectionMoveDirection)
enum TSortedStyle { soDefault, soDarker, soWhite };
Q_ENUM_NS(TSortedStyle)

} // namespace gridpack

Q_DECLARE_OPERATORS_FOR_FLAGS(gridpack::TGridOptions)
Q_DECLARE_OPERATORS_FOR_FLAGS(gridpack::TAppearanceOptions)

namespace kestro::grid {

class GridModel;
class FooterBar;
class InputBar;

class GridView : public QTreeView {
    Q_OBJECT
    Q_PROPERTY(gridpack::TGridOptions Options READ Options WRITE setOptions)
    Q_PROPERTY(gridpack::TAppearanceOptions AppearanceOptions READ AppearanceOptions WRITE setAppearanceOptions)
    Q_PROPERTY(int RowSize READ RowSize WRITE setRowSize)
    Q_PROPERTY(int FooterSize READ FooterSize WRITE setFooterSize)
    Q_PROPERTY(int HeaderSize READ HeaderSize WRITE setHeaderSize)
    Q_PROPERTY(int InputSize READ InputSize WRITE setInputSize)
    Q_PROPERTY(int GridLinesColor READ GridLinesColor WRITE setGridLinesColor)
    Q_PROPERTY(gridpack::TGridLinesStyle GridLinesStyle READ GridLinesStyle WRITE setGridLinesStyle)
    Q_PROPERTY(gridpack::TGridStyle GridStyle READ GridStyle WRITE setGridStyle)
    Q_PROPERTY(gridpack::THeaderStyle HeaderStyle READ HeaderStyle WRITE setHeaderStyle)
    Q_PROPERTY(gridpack::THomeEndBehaviour HomeEndBehaviour READ HomeEndBehaviour WRITE setHomeEndBehaviour)
    Q_PROPERTY(gridpack::TSelectionMoveDirection SelectionMoveDirection READ SelectionMoveDirection WRITE setSelectionMoveDirection)
    Q_PROPERTY(gridpack::TSortedStyle SortedStyle READ SortedStyle WRITE setSortedStyle)
    Q_PROPERTY(int HighlightedTextColor READ HighlightedTextColor WRITE setHighlightedTextColor)
    Q_PROPERTY(int InactiveSelectionColor READ InactiveSelectionColor WRITE setInactiveSelectionColor)
    Q_PROPERTY(int SelectionColor READ SelectionColor WRITE setSelectionColor)
    Q_PROPERTY(bool HideScrollBar READ HideScrollBar WRITE setHideScrollBar)
    Q_PROPERTY(bool MouseWheelEnabled READ MouseWheelEnabled WRITE setMouseWheelEnabled)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE setReadOnly)
    Q_PROPERTY(bool WantTabs READ WantTabs WRITE setWantTabs)
    Q_PROPERTY(bool AutoScroll READ AutoScroll WRITE setAutoScroll)
    Q_PROPERTY(bool EnableVisualStyles READ EnableVisualStyles WRITE setEnableVisualStyles)
    Q_PROPERTY(int FixedCols READ FixedCols WRITE setFixedCols)
    Q_PROPERTY(QString Caption READ Caption WRITE setCaption)

public:
    // Colours are 0x00BBGGRR or a negative system colour (clWindowText...).
    static constexpr int clBtnFace = int(0xFF00000F);
    static constexpr int clHighlight = int(0xFF00000D);
    static constexpr int clWindowText = int(0xFF000008);
    static constexpr int clWindow = int(0xFF000005);

    explicit GridView(QWidget* parent = nullptr);

    gridpack::TGridOptions Options() const { return options_; }
    void setOptions(gridpack::TGridOptions v);
    gridpack::TAppearanceOptions AppearanceOptions() const { return appearance_; }
    void setAppearanceOptions(gridpack::TAppearanceOptions v) { appearance_ = v; viewport()->update(); }
    int RowSize() const { return rowSize_; }
    // Whether rows take RowSize; until it is set they take the font's height.
    bool rowSizeSet() const { return rowSizeSet_; }
    void setRowSize(int v);
    int FooterSize() const { return footerSize_; }
    void setFooterSize(int v) { footerSize_ = v; }
    int HeaderSize() const { return headerSize_; }
    void setHeaderSize(int v);
    int InputSize() const { return inputSize_; }
    void setInputSize(int v) { inputSize_ = v; }
    int GridLinesColor() const { return gridLinesColor_; }
    void setGridLinesColor(int v) { gridLinesColor_ = v; viewport()->update(); }
    gridpack::TGridLinesStyle GridLinesStyle() const { return gridLinesStyle_; }
    void setGridLinesStyle(gridpack::TGridLinesStyle v) { gridLinesStyle_ = v; viewport()->update(); }
    gridpack::TGridStyle GridStyle() const { return gridStyle_; }
    void setGridStyle(gridpack::TGridStyle v) { gridStyle_ = v; }
    gridpack::THeaderStyle HeaderStyle() const { return headerStyle_; }
    void setHeaderStyle(gridpack::THeaderStyle v) { headerStyle_ = v; }
    gridpack::THomeEndBehaviour HomeEndBehaviour() const { return homeEnd_; }
    void setHomeEndBehaviour(gridpack::THomeEndBehaviour v) { homeEnd_ = v; }
    gridpack::TSelectionMoveDirection SelectionMoveDirection() const { return moveDirection_; }
    void setSelectionMoveDirection(gridpack::TSelectionMoveDirection v) { moveDirection_ = v; }
    gridpack::TSortedStyle SortedStyle() const { return sortedStyle_; }
    void setSortedStyle(gridpack::TSortedStyle v) { sortedStyle_ = v; }
    int HighlightedTextColor() const { return highlightedTextColor_; }
    void setHighlightedTextColor(int v) { highlightedTextColor_ = v; }
    int InactiveSelectionColor() const { return inactiveSelectionColor_; }
    void setInactiveSelectionColor(int v) { inactiveSelectionColor_ = v; }
    int SelectionColor() const { return selectionColor_; }
    void setSelectionColor(int v) { selectionColor_ = v; }
    bool HideScrollBar() const { return hideScrollBar_; }
    void setHideScrollBar(bool v);
    bool MouseWheelEnabled() const { return mouseWheel_; }
    void setMouseWheelEnabled(bool v) { mouseWheel_ = v; }
    bool ReadOnly() const { return readOnly_; }
    void setReadOnly(bool v);
    bool WantTabs() const { return wantTabs_; }
    void setWantTabs(bool v) { wantTabs_ = v; }
    bool AutoScroll() const { return autoScroll_; }
    void setAutoScroll(bool v) { autoScroll_ = v; }
    bool EnableVisualStyles() const { return visualStyles_; }
    void setEnableVisualStyles(bool v) { visualStyles_ = v; }
    int FixedCols() const { return fixedCols_; }
    void setFixedCols(int v) { fixedCols_ = v; }
    QString Caption() const { return caption_; }
    void setCaption(const QString& v) { caption_ = v; }

    // --- data: the view always shows its own model. Attaching it to the view
    // (header sections, selection model, delegate) waits until the view is
    // first shown or its model first gets columns or rows; a fill put off
    // (setPendingFill) runs when the view is first shown or its rows are
    // first read through gridModel() or the members below.
    GridModel* gridModel() const
    {
        prepare();
        return model_;
    }
    // The model as it is, for settings made while the view is built.
    GridModel* unpreparedModel() const { return model_; }
    // Runs `fill` once, when the view or its rows are first needed; a later
    // call replaces it, and clearPendingFill drops it (a fill made now).
    void setPendingFill(std::function<void()> fill);
    void clearPendingFill() { pendingFill_ = nullptr; }
    bool hasPendingFill() const { return bool(pendingFill_); }
    // Attaches the model and runs a pending fill.
    void prepare() const
    {
        if (!attached_ || pendingFill_)
            const_cast<GridView*>(this)->prepareNow();
    }
    // The current row (-1 when none) and the selected rows in row order.
    int selectedRow() const;
    QList<int> selectedRows() const;
    // Selects row r alone and makes it current; -1 clears the selection.
    void selectRow(int r);
    void scrollToSelected();
    int scrollPosition() const;
    void setScrollPosition(int v);
    // Fits every column to its header and served cells, plus `extra` pixels.
    void bestFitColumns(int extra = 0);
    // Height of row r as shown; a height set here is the row's own and
    // travels with it (0 or less gives it back the grid's row size).
    int rowHeightAt(int r) const;
    void setRowHeightAt(int r, int height);
    // Fits row r's height to the text and pictures of its cells.
    void bestFitRow(int r);
    // Sorts by column c as a header click does, without the userSorted signal.
    void sortColumn(int c, bool ascending);
    // Moves column `from` to index `to`, and to that screen position.
    void moveColumn(int from, int to);
    // Recomputes and repaints the footer row (shown with goFooter).
    void updateFooters();
    int footerHeight() const;
    // The input line (shown with goInput): one editor per column that writes
    // the column's InputValue; rebuilt from the columns by resetInputLine.
    void resetInputLine();
    QWidget* inputEditor(int column) const;
    // Expanding rows of a tree. These stand in for the tree view's members
    // of the same names: the model shows the view a flat list of the rows
    // shown, keeps every row's mark and the view draws the branches itself.
    // Each row whose mark changes is announced, in row order.
    bool isExpanded(const QModelIndex& index) const;
    void setExpanded(const QModelIndex& index, bool expanded);
    void expand(const QModelIndex& index) { setExpanded(index, true); }
    void collapse(const QModelIndex& index) { setExpanded(index, false); }
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    // The offset of a tree row's text in the tree column, for its level.
    int treeIndent(int r) const;

public slots:
    void expandAll();
    void collapseAll();

    // Selections name whole rows of the grid's model (a tree's hidden row
    // selects that row): a plain selection model given for it is replaced
    // by one that does.
    void setSelectionModel(QItemSelectionModel* selectionModel) override;

signals:
    // Return in the input line.
    void inputAccepted();
    // A cell of the input line took the focus.
    void inputCellSelected(int column);
    // The user moves a row (goRowMoving): asked first, false keeps it; then
    // told once the row stands at `to`.
    void rowMoving(int from, int to, bool& accept);
    void rowMoved(int from, int to);
    // The user sorted by clicking a header.
    void userSorted(int column);
    // A click on the footer of a column.
    void footerClicked(int column);

protected:
    bool event(QEvent* e) override;
    void updateGeometries() override;
    void wheelEvent(QWheelEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const override;
    // After rows of a tree were expanded or collapsed and the view shows it;
    // `rows` in row order. Views that answer each row override it: expanding
    // every row of a large tree then costs no signal per row.
    virtual void rowsExpandedChanged(const QVector<int>& rows, bool on) { Q_UNUSED(rows) Q_UNUSED(on) }

private:
    gridpack::TGridOptions options_;
    gridpack::TAppearanceOptions appearance_;
    int rowSize_ = 18, footerSize_ = 18, headerSize_ = 18, inputSize_ = 16;
    bool rowSizeSet_ = false;
    int gridLinesColor_ = clBtnFace;
    gridpack::TGridLinesStyle gridLinesStyle_ = gridpack::lsNormal;
    gridpack::TGridStyle gridStyle_ = gridpack::gsReport;
    gridpack::THeaderStyle headerStyle_ = gridpack::hsAuto;
    gridpack::THomeEndBehaviour homeEnd_ = gridpack::hebTopBottom;
    gridpack::TSelectionMoveDirection moveDirection_ = gridpack::mdDown;
    gridpack::TSortedStyle sortedStyle_ = gridpack::soDefault;
    int highlightedTextColor_ = clWindowText, inactiveSelectionColor_ = clBtnFace, selectionColor_ = clHighlight;
    bool hideScrollBar_ = true, mouseWheel_ = true, readOnly_ = false, wantTabs_ = false;
    bool autoScroll_ = false, visualStyles_ = true;
    int fixedCols_ = 0;
    QString caption_;
    GridModel* model_ = nullptr;
    bool attached_ = false;
    // Options changed what is shown before the view was first placed.
    bool placePending_ = false;
    std::function<void()> pendingFill_;
    void prepareNow();
    void attachModel();
    FooterBar* footer_ = nullptr;
    InputBar* input_ = nullptr;
    void makeInputBar();
    // The branches go in the tree column last inserted, else in the first
    // tree column, else in column 0.
    int branchColumn_ = -1;
    void placeTreeColumn();
    // The row a press with goRowMoving started on; -1 when none.
    int movingRow_ = -1;
    void pressForMoving(QMouseEvent* e);
    // Marks rows of a tree; the selection stays on its rows, shown or not.
    void setRowsExpanded(const QVector<int>& rows, bool on);
    // Where row r's expand arrow is drawn and clicked; empty when it has none.
    QRect branchRect(const QModelIndex& index) const;
};

} // namespace kestro::grid
