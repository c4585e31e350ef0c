// Damaged and hostile files: an error or a harmless picture, never a crash or
// a read outside the data (this program also runs under AddressSanitizer).

#include "metafile_builders.h"

#include "platform/metafile/Metafile.h"

#include <gtest/gtest.h>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>

using namespace kestro::metafile;
using namespace metafile_builders;

namespace {

// Reads and, when that succeeds, plays; answers whether it was read.
bool readAndPlay(const QByteArray& bytes, QString* error = nullptr)
{
    // Metafile::read hands back something that tests false when the bytes are refused; the reason
    // then goes into *error if a string was given.
    const auto m = Metafile::read(bytes, error);
    if (!m)
        return false;
    // The image is never filled, because only whether play stays inside its data matters here, not
    // what it paints.
    QImage img(64, 64, QImage::Format_RGB32);
    QPainter p(&img);
    m->play(p, QRectF(0, 0, 64, 64));
    return true;
}

QByteArray richWmf()
{
    // Uses the codes the other metafile test names brush creation, selection, rectangle, polygon,
    // text and stretched bitmap, so truncations and flipped bytes reach several different record
    // readers.
    Wmf w;
    w.rec(0x02FC, {0, 0xFF, 0, 0}).rec(0x012D, {0}).rec(0x041B, {50, 50, 10, 10})
        .rec(0x0324, {3, 10, 10, 90, 10, 10, 90}).rec(0x0521, {3}, QByteArray("abc\0\x0a\0\x0a\0", 8))
        .rec(0x0F43, {0x0020, 0x00CC, 0, 2, 2, 0, 0, 80, 80, 10, 10}, dibHeader() + dibBits());
    return w.bytes();
}

QByteArray richEmf()
{
    Emf e;
    const QByteArray header = dibHeader(), bits = dibBits();
    // The EMF counterparts of the same records: each polygon point packs x in the low 16 bits and
    // y in the high 16 bits, and the bitmap record's two offsets place the DIB header at 80 with
    // the bits directly after it.
    e.rec(39, {1, 0, 0xFF, 0}).rec(37, {1}).rec(43, {10, 10, 50, 50})
        .rec(86, {0, 0, 0, 0, 3, 10 | 10 << 16, 90 | 10 << 16, 10 | 90 << 16})
        .rec(81, {0, 0, 0, 0, 0, 0, 0, 0, 2, 2, 80, qint32(header.size()), 80 + qint32(header.size()),
                  qint32(bits.size()), 0, 0x00CC0020, 100, 50}, header + bits)
        .rec(84, {0, 0, 0, 0, 1, 0, 0, 10, 90, 2, 76, 0, 0, 0, 0, 0, 0}, QByteArray("a\0b\0", 4));
    return e.bytes();
}

} // namespace

TEST(MetafileHostile, EveryTruncationIsAnErrorOrPlays)
{
    // Every prefix is tried, from empty to one byte short, and the result is ignored: any answer
    // passes as long as read and play stay within the bytes.
    for (const QByteArray& whole : {richWmf(), richEmf()}) {
        for (qsizetype n = 0; n < whole.size(); ++n)
            readAndPlay(whole.left(n));
    }
    // Unlike the loop above, this cut must be refused, and the refusal must carry a message.
    QString error;
    EXPECT_FALSE(readAndPlay(richEmf().left(richEmf().size() - 8), &error)); // the end record cut off
    EXPECT_FALSE(error.isEmpty());
}

TEST(MetafileHostile, OversizedFieldsAreRefusedOrSkipped)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        bool readable;
    };
    // These lambdas start each case from a default file and change one field or append records to
    // it.
    auto wmf = [](std::function<void(Wmf&)> f) { Wmf w; f(w); return w.bytes(); };
    auto emf = [](std::function<void(Emf&)> f) { Emf e; f(e); return e.bytes(); };
    QByteArray recordPastEnd = richWmf();
    recordPastEnd[22 + 18] = char(0x7F); // the first record claims more words than there are
    QByteArray emfRecordPastEnd = richEmf();
    emfRecordPastEnd[88 + 4] = char(0xF0);
    QByteArray hugeDib = dibHeader(100000, 100000);
    // readable says whether read must succeed; a readable case may draw anything but must also
    // play, and an unreadable one must leave an error text.
    const std::vector<Case> cases = {
        {"record past the end", recordPastEnd, false},
        {"EMF record past the end", emfRecordPastEnd, false},
        {"zero units per inch", wmf([](Wmf& w) { w.inch = 0; }), false},
        {"empty frame", wmf([](Wmf& w) { w.box = QRect(5, 5, 0, 0); }), false},
        {"polygon counting more points than it holds", wmf([](Wmf& w) { w.rec(0x0324, {30000, 1, 1}); }), true},
        {"poly-polygon counts past the record", wmf([](Wmf& w) { w.rec(0x0538, {2, 60000, 60000, 1, 1}); }), true},
        {"text longer than its record", wmf([](Wmf& w) { w.rec(0x0521, {60000}, "ab"); }), true},
        {"object beyond the table", wmf([](Wmf& w) { w.rec(0x012D, {65000}).rec(0x01F0, {65000}); }), true},
        {"more objects than slots", wmf([](Wmf& w) {
             // With a single object slot, five brushes compete for it, and selecting 3 names a
             // slot that does not exist.
             w.objects = 1;
             for (int i = 0; i < 5; ++i)
                 w.rec(0x02FC, {0, 0xFF, 0, 0});
             w.rec(0x012D, {3});
         }), true},
        {"bitmap of ten billion pixels", wmf([&](Wmf& w) {
             w.rec(0x0F43, {0x0020, 0x00CC, 0, 2, 2, 0, 0, 80, 80, 10, 10}, hugeDib + dibBits());
         }), true},
        {"bitmap with bits missing", wmf([&](Wmf& w) {
             w.rec(0x0F43, {0x0020, 0x00CC, 0, 2, 2, 0, 0, 80, 80, 10, 10}, dibHeader(400, 400));
         }), true},
        {"saved states without end", wmf([](Wmf& w) {
             // 5000 saves with no restore, then restores by -30000 and by 30000, relative counts
             // far outside the saved depth in both directions.
             for (int i = 0; i < 5000; ++i)
                 w.rec(0x001E, {});
             w.rec(0x0127, {-30000}).rec(0x0127, {30000});
         }), true},
        {"clip cut into many pieces", wmf([](Wmf& w) {
             // 20000 intersections with rectangles that shift by a pixel each time, so the clip
             // keeps splitting into more pieces.
             for (int i = 0; i < 20000; ++i)
                 w.rec(0x0415, {i % 100 + 1, i % 97 + 1, i % 100, i % 97});
         }), true},
        {"EMF handle beyond the table", emf([](Emf& e) { e.rec(37, {60000}).rec(39, {70000, 0, 0, 0}).rec(40, {-5}); }), true},
        {"EMF bitmap offsets outside the record", emf([](Emf& e) {
             // Offsets near 2^31, where adding a size to an offset would overflow a signed 32-bit
             // sum.
             e.rec(81, {0, 0, 0, 0, 0, 0, 0, 0, 2, 2, 0x7FFFFFF0, 40, 0x7FFFFFF0, 16, 0, 0x00CC0020, 100, 50});
         }), true},
        {"EMF text offsets outside the record", emf([](Emf& e) {
             e.rec(84, {0, 0, 0, 0, 1, 0, 0, 10, 90, 0x7FFFFFFF, 76, 0, 0, 0, 0, 0, 0x7FFFFFF0});
         }), true},
        {"EMF region of too many rectangles", emf([](Emf& e) {
             e.rec(75, {48, 1, 32, 1, 0x7FFFFFFF, 0, 0, 0, 10, 10});
         }), true},
        {"EMF poly-polygon counts past the record", emf([](Emf& e) {
             e.rec(91, {0, 0, 0, 0, 2, 0x7FFFFFFF, 0x7FFFFFFF, 3, 0});
         }), true},
        {"EMF degenerate world transform", emf([](Emf& e) {
             // An all-zero world transform maps every point onto one, and the brush, rectangle,
             // path and fill records after it must still play.
             e.rec(35, {0, 0, 0, 0, 0, 0}).rec(39, {1, 0, 0xFF, 0}).rec(37, {1}).rec(43, {0, 0, 50, 50})
                 .rec(59, {}).rec(43, {0, 0, 50, 50}).rec(60, {}).rec(62, {0, 0, 0, 0});
         }), true},
    };
    for (const Case& c : cases) {
        QString error;
        // The error text follows the case name, so a failure shows why the file was refused or
        // accepted.
        EXPECT_EQ(readAndPlay(c.bytes, &error), c.readable) << c.name << ": " << error.toStdString();
        if (!c.readable)
            EXPECT_FALSE(error.isEmpty()) << c.name;
    }
}

TEST(MetafileHostile, FlippedBytesNeverCrash)
{
    // The fixed seed makes the 400 rounds damage the same bytes on every run, so a crash can be
    // reproduced.
    QRandomGenerator random(37);
    for (const QByteArray& whole : {richWmf(), richEmf()}) {
        for (int round = 0; round < 400; ++round) {
            QByteArray damaged = whole;
            // Four random positions per round get random values; the same position may be picked
            // twice.
            for (int k = 0; k < 4; ++k)
                damaged[random.bounded(int(damaged.size()))] = char(random.bounded(256));
            readAndPlay(damaged);
        }
    }
}
