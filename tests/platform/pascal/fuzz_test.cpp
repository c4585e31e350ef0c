// Damaged sources and damaged compiled forms: the engine must answer with a
// clean error, never crash or hang.

#include "harness.h"

#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace kestro;
using namespace kestro::pascal;
using namespace kestro::pascal::test;

namespace {

QString sample()
{
    // Returns an empty string if the file cannot be opened; ASSERT_TRUE is not usable here because
    // the function does not return void.
    QFile f(QStringLiteral(KESTRO_TEST_DIR "/sample.pas"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return QString::fromUtf8(f.readAll());
}

std::unique_ptr<Engine> engine()
{
    // A new engine with the standard library loaded.
    auto e = std::make_unique<Engine>();
    addStandardLibrary(*e);
    return e;
}

// Compiling never throws; a failure has a message and a line:column.
void compileCleanly(Engine& e, const QString& src)
{
    e.setSource(src);
    bool ok = false;
    // A failure shows as false from compile, with an error message and a position; it must not
    // show as an exception.
    ASSERT_NO_THROW(ok = e.compile());
    if (!ok) {
        EXPECT_FALSE(e.errorMessage().isEmpty());
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+:\\d+$")).match(e.errorPosition()).hasMatch()) << e.errorPosition().toStdString();
    }
}

TEST(Fuzz, TheSampleCompilesAndRuns)
{
    auto e = engine();
    e->setSource(sample());
    ASSERT_TRUE(e->compile()) << e->errorPosition().toStdString() << " " << e->errorMessage().toStdString();
    e->execute();
    EXPECT_EQ(e->evaluate(QStringLiteral("Text")).toString(), QStringLiteral("a,b,smallbig 1812"));
    EXPECT_EQ(e->evaluate(QStringLiteral("Total")).toInt(), 12);
}

TEST(Fuzz, TruncatedSourcesGiveCleanErrors)
{
    const QString src = sample();
    auto e = engine();
    // Cuts every third length, starting with the empty source.
    for (qsizetype n = 0; n < src.size(); n += 3) compileCleanly(*e, src.left(n));
}

TEST(Fuzz, ShuffledSourcesGiveCleanErrors)
{
    const QString src = sample();
    const QStringList lines = src.split(u'\n');
    // The lookahead splits before each space or punctuation mark without dropping it, so joining
    // the tokens with nothing rebuilds the source.
    QStringList tokens = src.split(QRegularExpression(QStringLiteral("(?=[\\s;:=()\\[\\],.])")), Qt::SkipEmptyParts);
    // A fixed seed makes every run damage the source in the same way.
    QRandomGenerator rng(20261212);
    auto e = engine();
    for (int round = 0; round < 150; ++round) {
        QStringList l = lines;
        // a and b may be equal, in which case the lines are left unchanged.
        const qsizetype a = rng.bounded(int(l.size())), b = rng.bounded(int(l.size()));
        l.swapItemsAt(a, b);
        compileCleanly(*e, l.join(u'\n'));
        QStringList t = tokens;
        for (int k = 0; k < 4; ++k) t.swapItemsAt(rng.bounded(int(t.size())), rng.bounded(int(t.size())));
        compileCleanly(*e, t.join(QString()));
        QString cut = src;
        // Removes 1 to 11 characters; the upper bound of bounded is exclusive.
        cut.remove(rng.bounded(int(cut.size())), rng.bounded(1, 12));
        compileCleanly(*e, cut);
    }
}

TEST(Fuzz, NestingBombsAreRefused)
{
    auto e = engine();
    // Deep nesting of parentheses, blocks and long chains of additions must end in either a result
    // or a positioned error, not a crash.
    compileCleanly(*e, QStringLiteral("begin WriteLn(") + QString(5000, u'(') + QStringLiteral("1") + QString(5000, u')') + QStringLiteral(") end."));
    compileCleanly(*e, QStringLiteral("begin ") + QStringLiteral("begin ").repeated(5000) + QStringLiteral("end. "));
    compileCleanly(*e, QStringLiteral("begin if 1 ") + QStringLiteral("+ 1 ").repeated(20000) + QStringLiteral("= 0 then end."));
    compileCleanly(*e, QStringLiteral("{$I ") + QStringLiteral("x") + QStringLiteral("}"));
}

// Bitwise reflected CRC-32 with all-ones start and final XOR, computed over the bytes after the
// 16-byte header.
quint32 crc32(const QByteArray& data)
{
    quint32 c = 0xFFFFFFFFu;
    for (char ch : data) {
        c ^= quint8(ch);
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    return c ^ 0xFFFFFFFFu;
}

// Damage inside a correctly framed file: the loader checks every field and
// operand, so a load either fails with a message or yields a valid program.
TEST(Fuzz, DamagedCompiledFormsLoadCleanlyOrFail)
{
    auto e = engine();
    e->setSource(sample());
    ASSERT_TRUE(e->compile());
    const QByteArray blob = e->saveCompiled();
    QRandomGenerator rng(7);
    int refused = 0;
    for (int round = 0; round < 300; ++round) {
        QByteArray bad = blob;
        // Damage only the payload. The checksum at bytes 12 to 15 is then rewritten to match, with
        // the highest byte at offset 12, so the blob passes the frame check and the loader's field
        // checks are what decide.
        const int pos = 16 + rng.bounded(int(bad.size()) - 16);
        bad[pos] = char(rng.bounded(256));
        const QByteArray payload = bad.mid(16);
        const quint32 crc = crc32(payload);
        for (int i = 0; i < 4; ++i) bad[12 + i] = char((crc >> (24 - 8 * i)) & 0xFF);
        // A fresh engine each round, so nothing from an earlier load carries over.
        auto target = engine();
        if (!target->loadCompiled(bad)) {
            EXPECT_FALSE(target->errorMessage().isEmpty());
            ++refused;
        }
    }
    // At least one of the 300 damaged blobs must be refused; loads that succeed are accepted as
    // valid programs.
    EXPECT_GT(refused, 0);
}

} // namespace
