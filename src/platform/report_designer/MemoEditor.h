#pragma once
// The text of a memo, with the data tree beside it: a double click on a
// field, variable or function inserts it at the cursor.

#include <QDialog>

class QPlainTextEdit;

namespace kestro::report {
class TfrxReport;
}

namespace kestro::report::design {

class DataTree;

class MemoEditor : public QDialog {
    Q_OBJECT
public:
    MemoEditor(TfrxReport& report, const QString& text, QWidget* parent = nullptr);
    // The text as report files keep it (lines joined with CR LF).
    QString text() const;
    QPlainTextEdit* editor() const { return edit_; }
    DataTree* tree() const { return tree_; }

private:
    QPlainTextEdit* edit_;
    DataTree* tree_;
};

} // namespace kestro::report::design
