// JSON: a corpus of valid texts read and written again (Python's json.loads
// of both must agree), the invalid ones refused, order, duplicate names and
// number texts kept, deep nesting refused instead of overflowing the stack.

#include "platform/text/Json.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>

using namespace kestro::text;

namespace {

const QStringList kValid = {
    R"({})", R"([])", R"(0)", R"(-0.5e-3)", R"("")", R"(true)", R"(false)", R"(null)",
    R"( { "a" : [1, 2.50, -3E+2, {"b": null}] , "c": "x\"y\\z\/\b\f\n\r\t\u0001" } )",
    R"({"ünï": "ç€\ud83d\ude00", "e": "\u00e9"})",
    R"([[[[[]]]], {"": {}}, 123456789012345678901234567890, 1e300])",
    R"({"k": 1, "k": 2, "a": 0})",
};

TEST(Json, WrittenTextReadsAsTheSource)
{
    QString input;
    for (const QString& src : kValid) {
        const auto root = parseJson(src);
        ASSERT_TRUE(root) << src.toStdString();
        input += src.toUtf8().toHex() + u' ' + writeJson(*root).toUtf8().toHex() + u'\n';
    }
    QProcess py;
    // pairs compared as lists, so order and duplicates count
    py.start(QStringLiteral("python3"), {QStringLiteral("-c"), QStringLiteral(R"(
import json, sys
for line in sys.stdin:
    a, b = (json.loads(bytes.fromhex(x).decode(), object_pairs_hook=list) for x in line.split())
    print('same' if a == b else 'differs')
)")});
    py.write(input.toUtf8());
    py.closeWriteChannel();
    ASSERT_TRUE(py.waitForFinished(30000));
    const QStringList verdicts = QString::fromUtf8(py.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(verdicts.size(), kValid.size()) << py.readAllStandardError().toStdString();
    for (qsizetype i = 0; i < kValid.size(); ++i) EXPECT_EQ(verdicts[i], QStringLiteral("same")) << kValid[i].toStdString();
}

TEST(Json, KeepsOrderDuplicatesAndNumberTexts)
{
    const auto root = parseJson(QStringLiteral(R"({ "z": 1.50, "a": [ 1E3, -0.0 ], "z": "two" })"));
    ASSERT_TRUE(root);
    EXPECT_EQ(writeJson(*root), QStringLiteral(R"({"z":1.50,"a":[1E3,-0.0],"z":"two"})"));
    EXPECT_EQ(root->pairNamed(QStringLiteral("z")), root->items[0].get());
    EXPECT_EQ(root->pairNamed(QStringLiteral("Z")), nullptr);
    EXPECT_EQ(root->items[1]->pairValue()->owner, root->items[1].get());
}

TEST(Json, InvalidTextsGiveNothing)
{
    for (const char* t : {"", " ", "{", "[1,]", "{\"a\"}", "{\"a\":1,}", "01", "'x'", "[1] 2", "nul", "\"\\x\"",
                          "{\"a\":1}}", "\"\x01\"", "NaN", "[\"\\ud800\"", "tru"}) {
        EXPECT_EQ(parseJson(QString::fromLatin1(t)), nullptr) << t;
    }
}

TEST(Json, NestingIsBounded)
{
    const auto nested = [](int n) { return QString(n, u'[') + QString(n, u']'); };
    EXPECT_TRUE(parseJson(nested(kJsonMaxDepth)));
    EXPECT_EQ(parseJson(nested(kJsonMaxDepth + 1)), nullptr);
    EXPECT_EQ(parseJson(nested(1000000)), nullptr);
}

} // namespace
