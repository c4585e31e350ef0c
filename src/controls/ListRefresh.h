#pragma once
// Keeping every list current after the data of one table changed.

#include <QString>

namespace kestro {

// Reloads the grids of TableName on visible forms, and the lookup combo
// boxes and trees of TableName (all of them when it is empty). Lists read
// alike take one read (ListSharing).
void FillDictionaries(const QString& TableName, int idNewRecord);

} // namespace kestro
