/*
 * Declares the tree on top of the grid. It adds stored tree settings and two read-only names
 * derived from dbForeignKey. It also has its own create, edit and delete switches, published under
 * the grid's property names.
 */
#pragma once
// A table with a parent field shown as a tree; derived from the grid.

#include "controls/TdbStringGridEx.h"

class TdbTreeView : public TdbStringGridEx {
    Q_OBJECT
    KESTRO_DBON(Expand)
    Q_PROPERTY(QString dbGetTableName READ dbGetTableName)
    Q_PROPERTY(QString dbForeignKeyShort READ dbForeignKeyShort)
    Q_PROPERTY(bool ShowLines READ ShowLines WRITE setShowLines)
    Q_PROPERTY(bool AllowCreate READ TreeAllowCreate WRITE setTreeAllowCreate)
    Q_PROPERTY(bool AllowEdit READ TreeAllowEdit WRITE setTreeAllowEdit)
    Q_PROPERTY(bool AllowDelete READ TreeAllowDelete WRITE setTreeAllowDelete)
    KESTRO_STORED(QString, dbForeignKey, {})
    KESTRO_STORED(QString, dbField, {})
    KESTRO_STORED(QString, dbFieldParentID, {})
    KESTRO_STORED(bool, FirstEmptyItem, false)
    KESTRO_STORED(bool, ExpandLock, false)
    KESTRO_STORED(QString, Form, {})

public:
    explicit TdbTreeView(QWidget* parent = nullptr);

    QString dbGetTableName() const;
    QString dbForeignKeyShort() const;
    bool ShowLines() const { return showLines_; }
    // Also toggles root decoration; both start on, matching what the constructor sets.
    void setShowLines(bool v) { showLines_ = v; setRootIsDecorated(v); }
    // The tree's own switches, apart from the grid's of the same names.
    bool TreeAllowCreate() const { return allowCreate_; }
    // Sets only the tree's field; the grid's goInput option stays as it is.
    void setTreeAllowCreate(bool v) { allowCreate_ = v; }
    bool TreeAllowEdit() const { return allowEdit_; }
    void setTreeAllowEdit(bool v) { allowEdit_ = v; }
    bool TreeAllowDelete() const { return allowDelete_; }
    void setTreeAllowDelete(bool v) { allowDelete_ = v; }

private:
    // Private to the tree and separate from the grid's fields of the same names.
    bool showLines_ = true, allowCreate_ = false, allowEdit_ = false, allowDelete_ = false;
};
