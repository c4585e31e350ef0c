// Finding a text in the grid's visible cells (Ctrl+F).

#include "controls/grid/TdbStringGridEx.h"

#include "database/Lang.h"
#include "platform/ui/Ui.h"

#include <QCheckBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

using kestro::grid::GridModel;

namespace {

// The find dialog: text, match case, Find Next.
class FindDialog : public QDialog {
public:
    FindDialog(TdbStringGridEx* grid) : QDialog(grid)
    {
        setWindowTitle(kestro::Lang.Find);
        auto* lay = new QHBoxLayout(this);
        text_ = new QLineEdit(this);
        matchCase_ = new QCheckBox(QStringLiteral("Match case"), this);
        auto* next = new QPushButton(QStringLiteral("Find Next"), this);
        next->setDefault(true);
        lay->addWidget(text_);
        lay->addWidget(matchCase_);
        lay->addWidget(next);
        // Each click searches on from the last match with the current text and case choice.
        connect(next, &QPushButton::clicked, grid,
                [this, grid] { grid->FindNext(text_->text(), matchCase_->isChecked()); });
        // Closing the dialog in any way resets the grid's search state.
        connect(this, &QDialog::finished, grid, [grid] { grid->FindDialogClose(); });
        setAttribute(Qt::WA_DeleteOnClose);
    }

private:
    QLineEdit* text_;
    QCheckBox* matchCase_;
};

} // namespace

void TdbStringGridEx::OpenFindDialog()
{
    // Restarts the search at the first cell and records whether whole rows were selected, so
    // FindDialogClose can restore that after FindNext switches to single cells.
    findCol_ = -1;
    findRow_ = 0;
    previousFullRow_ = selectionBehavior() == QAbstractItemView::SelectRows;
    // A new dialog is made only when findDialog_ holds none; the dialog deletes itself when
    // closed.
    if (!findDialog_)
        findDialog_ = new FindDialog(this);
    findDialog_->show();
}

void TdbStringGridEx::FindNext(const QString& text, bool matchCase)
{
    const GridModel* m = gridModel();
    if (!text.isEmpty()) {
        const Qt::CaseSensitivity cs = matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
        for (int pass = 0; pass < 2; ++pass) {
            // Scanning starts in row findRow_ just after column findCol_ and runs on row by row:
            // after a match at row 3, column 2, it resumes at row 3, column 3.
            for (int r = std::max(findRow_, 0); r < m->RowCount(); ++r) {
                const int from = r == findRow_ ? findCol_ + 1 : 0;
                for (int c = std::max(from, 0); c < m->ColumnCount(); ++c) {
                    // Columns hidden in the view are never matched.
                    if (isColumnHidden(c) || !m->cellText(c, r).contains(text, cs))
                        continue;
                    // Single-cell selection makes the found cell, not its whole row, the
                    // highlighted one.
                    setSelectionBehavior(QAbstractItemView::SelectItems);
                    gridModel()->ensureServed(r);
                    setCurrentIndex(m->indexOfRow(r, c));
                    scrollTo(m->indexOfRow(r, c));
                    // The match is remembered so the next call starts after it.
                    findRow_ = r;
                    findCol_ = c;
                    return;
                }
            }
            // A search that already began at the first cell has covered the grid, so no wrap pass
            // runs; otherwise one more pass runs from row 0, column 0.
            if (findCol_ == -1)
                break;
            // Wrap around to the first cell.
            findCol_ = -1;
            findRow_ = 0;
        }
    }
    // Reached with empty text or no match in either pass; the message belongs to the dialog when
    // one is open.
    kestro::Ui::message(kestro::Lang.Info, kestro::Lang.No_matches_found, kestro::MsgIcon::Information,
                        kestro::MsgOk, findDialog_ ? findDialog_.data() : form());
}

void TdbStringGridEx::FindDialogClose()
{
    setSelectionBehavior(previousFullRow_ ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
    findCol_ = -1;
    findRow_ = 0;
}

void TdbStringGridEx::StringGridKeyDown(QObject*, int& Key, int Shift)
{
    if ((Shift & 4) && Key == 70) // Ctrl+F
        OpenFindDialog();
}
