#pragma once
// What a report can print: its data sets with their columns (names only, no
// rows read), its variables by category and the functions its script may
// call, by category. Columns drag onto the canvas; every entry carries the
// text a memo inserts for it.

#include <QTreeWidget>

namespace kestro::report {
class TfrxReport;
}

namespace kestro::report::design {

class DataTree : public QTreeWidget {
    Q_OBJECT
public:
    explicit DataTree(QWidget* parent = nullptr);
    void setReport(TfrxReport* report);
    void refresh();

    static constexpr int kInsertRole = Qt::UserRole + 1; // text for a memo
    static constexpr int kFieldRole = Qt::UserRole + 2;  // "DataSet\nField" of a column

    QTreeWidgetItem* dataRoot() const { return topLevelItem(0); }
    QTreeWidgetItem* variablesRoot() const { return topLevelItem(1); }
    QTreeWidgetItem* functionsRoot() const { return topLevelItem(2); }
    // A child of `parent` by its text; null when there is none.
    static QTreeWidgetItem* child(QTreeWidgetItem* parent, const QString& text);

protected:
    QMimeData* mimeData(const QList<QTreeWidgetItem*>& items) const override;
    QStringList mimeTypes() const override;

private:
    TfrxReport* report_ = nullptr;
};

} // namespace kestro::report::design
