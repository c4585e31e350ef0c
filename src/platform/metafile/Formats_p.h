#pragma once
// The two record formats: walking their records within the file's bounds,
// and playing them.

#include "platform/metafile/Player_p.h"

#include <QByteArray>
#include <QString>

namespace kestro::metafile {

// Most records one file may hold; each costs time even when skipped.
inline constexpr qint64 kMaxRecords = 4'000'000;

// Calls fn(record, function) for each WMF record from `start` up to the end
// record. Answers an error text when a record runs past the data or there are
// too many, else an empty text.
QString walkWmf(const QByteArray& data, qsizetype start, const std::function<void(const Record&, quint16)>& fn);
QString walkEmf(const QByteArray& data, const std::function<void(const Record&, quint32)>& fn);

void playWmfRecord(Player& player, const Record& r, quint16 function);
void playEmfRecord(Player& player, const Record& r, quint32 type);

} // namespace kestro::metafile
