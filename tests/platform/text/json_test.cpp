// JSON: a corpus of valid texts read and written again (Python's json.loads
// of both must agree), the invalid ones refused, order, duplicate names and
// number texts kept, deep nesting refused instead of overflowing the stack.

#include "platform/text/Json.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <clocale>
#include <cstdlib>
#include <string>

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

// Values of nested containers and pairs land in their own container, in
// order, whatever closes around them; names and short texts that repeat are
// shared yet stay each node's own.
TEST(Json, NestedContainersKeepTheirValues)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {R"([[],[[]],[1,[2,[3]],4],{}])", R"([[],[[]],[1,[2,[3]],4],{}])"},
        {R"({"a":{"a":{"a":[]}},"b":[{"a":1},{"a":2,"b":{}}],"c":"a"})",
         R"({"a":{"a":{"a":[]}},"b":[{"a":1},{"a":2,"b":{}}],"c":"a"})"},
        {R"([{"k":[{"k":[{"k":null}]}]},"k",{"k":"k"}])", R"([{"k":[{"k":[{"k":null}]}]},"k",{"k":"k"}])"},
        {R"("a\u0000\u001f\u2028\"")", "\"a\\u0000\\u001f\u2028\\\"\""},
    };
    for (const auto& c : cases) {
        const auto root = parseJson(QString::fromUtf8(c.in));
        ASSERT_TRUE(root) << c.in;
        EXPECT_EQ(writeJson(*root), QString::fromUtf8(c.out)) << c.in;
    }
    const auto root = parseJson(QStringLiteral(R"([{"name":"x"},{"name":"x"}])"));
    ASSERT_TRUE(root);
    JsonNode* first = root->items[0]->items[0].get();
    first->text += u'!';
    first->pairValue()->text = QStringLiteral("y");
    EXPECT_EQ(writeJson(*root), QStringLiteral(R"([{"name!":"y"},{"name":"x"}])"));
    for (const auto& obj : root->items) {
        EXPECT_EQ(obj->owner, root.get());
        EXPECT_EQ(obj->items[0]->owner, obj.get());
    }
}

// A program that has set a locale whose decimal point is a comma still reads
// and writes JSON numbers with a point.
TEST(Json, NumbersKeepTheirPointUnderACommaLocale)
{
    QTemporaryDir dir;
    QProcess make;
    make.start(QStringLiteral("localedef"), {QStringLiteral("-i"), QStringLiteral("de_DE"), QStringLiteral("-f"),
                                             QStringLiteral("UTF-8"), dir.filePath(QStringLiteral("de_DE.UTF-8"))});
    if (!make.waitForFinished(60000) || make.exitCode() != 0) GTEST_SKIP() << "localedef cannot make de_DE here";
    const std::string old = std::setlocale(LC_NUMERIC, nullptr);
    setenv("LOCPATH", qPrintable(dir.path()), 1);
    const bool switched = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    unsetenv("LOCPATH");
    ASSERT_TRUE(switched);
    ASSERT_EQ(*std::localeconv()->decimal_point, ',');
    const auto root = parseJson(QStringLiteral(R"([1.5,-0.25e2,3,{"p":2.50}])"));
    const QString written = root ? writeJson(*root) : QString();
    std::setlocale(LC_NUMERIC, old.c_str());
    EXPECT_EQ(written.toStdString(), R"([1.5,-0.25e2,3,{"p":2.50}])");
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
