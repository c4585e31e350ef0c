#pragma once
// Reading RTF into a QTextDocument.
//
// RTF from a database is outside input: group depth, picture sizes, \bin
// lengths, table cells and numeric parameters are bounded, and a text that
// passes a bound stops with an error, leaving what was read so far.

#include <QByteArray>
#include <QString>

class QTextCursor;
class QTextDocument;

namespace kestro::rtf {

struct ReadLimits {
    int maxDepth = 300;
    qsizetype maxPictureBytes = 32 * 1024 * 1024;
    int maxImageSide = 20000;
    qint64 maxImagePixels = 25'000'000;      // one picture, decoded
    qint64 maxTotalImagePixels = 60'000'000; // all pictures of one text; others show as a box
    qint64 maxTableCells = 200'000;
    qint64 maxParagraphs = 1'000'000;
};

struct ReadResult {
    bool ok = true;      // false when something was dropped or reading stopped
    QString error;       // the first problem met
};

// True when the text starts (after white space) with "{\rtf".
bool isRtf(const QByteArray& text);
bool isRtf(const QString& text);

// Inserts the document at the cursor (the caret, the end, or an empty
// document). Bytes above 127 outside escapes are read in the document's code
// page; in the QString form they are taken as the Unicode characters they are.
ReadResult insertRtf(QTextCursor& cursor, const QByteArray& rtf, const ReadLimits& limits = {});
ReadResult insertRtf(QTextCursor& cursor, const QString& rtf, const ReadLimits& limits = {});

// Clears the document and reads rtf into it, with its page set-up and styles.
ReadResult loadRtf(QTextDocument* doc, const QByteArray& rtf, const ReadLimits& limits = {});
ReadResult loadRtf(QTextDocument* doc, const QString& rtf, const ReadLimits& limits = {});

} // namespace kestro::rtf
