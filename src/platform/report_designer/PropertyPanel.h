#pragma once
// The properties of the selected report component by name: enumerations
// chosen by value name, sets as one check box per item, booleans as a check
// box, numbers checked before they are written. An edit writes the
// attribute through aboutToChange() and changed(), as the canvas does.

#include "platform/report/Model.h"
#include "platform/report_designer/DesignModel.h"

#include <QStringList>
#include <QTableWidget>

namespace kestro::report::design {

class PropertyPanel : public QTableWidget {
    Q_OBJECT
public:
    explicit PropertyPanel(QWidget* parent = nullptr);

    // Null (or several components) shows nothing.
    void setNode(Node* node);
    Node* node() const { return node_; }
    // Data set names offered for DataSetName.
    void setDataSetNames(const QStringList& names) { dataSets_ = names; }
    // Shows the model's values again (after an undo or a canvas change).
    void refresh() { setNode(node_); }
    // The row of a property (or of a set's item: "Font.Style.fsBold"); -1 when absent.
    int rowOf(const QString& name) const;

    static constexpr int kDefRole = Qt::UserRole + 1;  // index into defs_
    static constexpr int kBitRole = Qt::UserRole + 2;  // set item: its bit, else -1

signals:
    void aboutToChange();
    void written(const QString& name); // before changed()
    void changed();

private:
    void commit(QTableWidgetItem* item);
    void write(const QString& name, const QString& value);
    friend class InspectorDelegate;
    const PropDef* defAt(int row) const;
    QStringList choices(const PropDef& d) const;

    Node* node_ = nullptr;
    QVector<PropDef> defs_;
    QStringList dataSets_;
    bool filling_ = false;
};

} // namespace kestro::report::design
