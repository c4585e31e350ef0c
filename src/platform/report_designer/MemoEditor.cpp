/*
 * Shows a memo's text for editing next to a data tree bound to the report. Double-clicking a tree
 * item inserts that item's kInsertRole string at the cursor. The text is shown with LF line ends,
 * and text() turns every LF back into CR LF.
 */
#include "platform/report_designer/MemoEditor.h"

#include "platform/report_designer/DataTree.h"

#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QVBoxLayout>

namespace kestro::report::design {

MemoEditor::MemoEditor(TfrxReport& report, const QString& text, QWidget* parent)
    : QDialog(parent), edit_(new QPlainTextEdit), tree_(new DataTree)
{
    setWindowTitle(QStringLiteral("Memo"));
    resize(640, 360);
    // CR LF pairs become LF for the editor, so a memo that held lone LFs also comes back from
    // text() with CR LF.
    QString shown = text;
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    edit_->setPlainText(shown);
    tree_->setReport(&report);
    connect(tree_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        const QString insert = item->data(0, DataTree::kInsertRole).toString();
        // Items with no insert string do nothing, and the focus stays where it was.
        if (insert.isEmpty()) return;
        edit_->insertPlainText(insert);
        edit_->setFocus();
    });
    auto* split = new QSplitter;
    split->addWidget(edit_);
    split->addWidget(tree_);
    // The editor gets three parts of the spare width for every one part the tree gets.
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(split);
    layout->addWidget(buttons);
    edit_->setFocus();
}

QString MemoEditor::text() const
{
    QString t = edit_->toPlainText();
    t.replace(u'\n', QLatin1String("\r\n"));
    return t;
}

} // namespace kestro::report::design
