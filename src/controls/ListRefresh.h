#pragma once
// Keeping every list current after the data of one table changed.

#include <QString>

namespace kestro {

// Reloads the grids of TableName on visible forms, and the lookup combo
// boxes and trees of TableName (all of them when it is empty). Lists read
// alike take one read (ListSharing).
void FillDictionaries(const QString& TableName, int idNewRecord);

// While one lives (the first fill at start-up, when most forms never
// show), a lookup combo box not on screen reads its list when it is first
// needed instead (TdbComboBox::dbUpdateWhenNeeded).
class ListsWhenNeeded {
public:
    ListsWhenNeeded();
    ~ListsWhenNeeded();
    ListsWhenNeeded(const ListsWhenNeeded&) = delete;
    ListsWhenNeeded& operator=(const ListsWhenNeeded&) = delete;
    static bool active();

private:
    bool outermost_;
};

} // namespace kestro
