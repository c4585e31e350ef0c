/*
 * Checks the schema model that LoadTablesIni builds from a tables.ini file, and the helpers that
 * query it. The fixture writes one sample file into a temporary folder before each test and calls
 * FreeSchema after it, so every TEST_F reads the same global lists slTables, slFields and
 * slCalcFields. Plain TEST cases load their own file, or none, and free the model themselves. The
 * last test parses TablesIni objects from text and checks the notes CheckTablesIni gives for them.
 */
#include "database/Globals.h"
#include "database/Schema.h"
#include "database/TablesIni.h"
#include "database/TablesIniCheck.h"

#include <QFile>
#include <QTemporaryDir>
#include <tuple>
#include <gtest/gtest.h>

using namespace kestro;

namespace {

// A small project schema with one of each kind of key.
const char* const kTablesIni = "\xEF\xBB\xBF"
    "; written by the builder\n"
    "[customers]\n"
    "-name=TEXT\n"
    "_city = TEXT \n"
    "isdictionary=1\n"
    "\n"
    "[orders]\n"
    "-number=INTEGER\n"
    "_note=TEXT\n"
    "@note=none\n"
    "_price=CURRENCY\n"
    "@3price=3\n"
    "@4price=1\n"
    "@1price=\"(USD )\"\n"
    "@2price=\"( net)\"\n"
    "_qty=REAL\n"
    "~id_customers=customers\n"
    ">id_customers2=customers\n"
    "*record_count=100\n"
    "%total=price^equally^qty\n"
    "%blank=\n"
    "%multi=price\\r\\n* qty\n"
    "_photo=IMAGE\n"
    "_scan=FILE\n"
    "IsDictionary=0\n"
    "no key line\n"
    "[_PXN_Roles]\n"
    "manager=1\n"
    "[products]\n"
    "*record_count=abc\n"
    "_title=TEXT\n"
    "[Colors]\n"
    "isdictionary=$1\n"
    "*Record_Count=$10\n";

struct SchemaTest : ::testing::Test {
    QTemporaryDir dir;
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("tables.ini"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The literal is written byte for byte, including the three bytes before the first comment
        // line, so loading has to get past them to find the first section.
        f.write(kTablesIni);
        f.close();
        LoadTablesIni(path);
    }
    void TearDown() override { FreeSchema(); }
};

} // namespace

TEST_F(SchemaTest, ListsFollowTheFileWithoutTheRolesSection)
{
    EXPECT_EQ(slTables, QStringList({"customers", "orders", "products", "Colors"}));
    // Each entry is table=field=type with the prefix character dropped and both sides trimmed
    // ("_city = TEXT " gives city=TEXT). '~' and '>' references become INTEGER and '%' becomes
    // CALC, while '*' keeps its raw value even when it is no number. '@' options and the line
    // without '=' are left out. Only the lowercase key isdictionary is skipped, so IsDictionary=0
    // in orders is listed as a field.
    EXPECT_EQ(slFields, QStringList({
        "customers=name=TEXT", "customers=city=TEXT",
        "orders=number=INTEGER", "orders=note=TEXT", "orders=price=CURRENCY", "orders=qty=REAL",
        "orders=id_customers=INTEGER", "orders=id_customers2=INTEGER", "orders=record_count=100",
        "orders=total=CALC", "orders=blank=CALC", "orders=multi=CALC",
        "orders=photo=IMAGE", "orders=scan=FILE", "orders=IsDictionary=0",
        "products=record_count=abc", "products=title=TEXT",
        "Colors=Record_Count=$10"}));
    // Expressions are kept raw, with the escaped \r\n still as four characters, and an empty one
    // is still listed.
    EXPECT_EQ(slCalcFields, QStringList({"orders.total=price^equally^qty", "orders.blank=",
                                         "orders.multi=price\\r\\n* qty"}));
}

TEST_F(SchemaTest, FieldTypesAndCounters)
{
    struct Case { const char* table; const char* field; const char* type; };
    // The built-in id answers INTEGER for any table, even one that does not exist. A '*' key
    // spelled record_count answers COUNTER, and unknown fields or tables give an empty string.
    const Case cases[] = {
        {"orders", "ID", "INTEGER"}, {"nowhere", "id", "INTEGER"},
        {"ORDERS", "Price", "CURRENCY"}, {"orders", "id_customers2", "INTEGER"},
        {"orders", "record_count", "COUNTER"}, {"orders", "total", "CALC"},
        {"orders", "missing", ""}, {"nowhere", "name", ""},
        // Only the exact spelling record_count is the counter.
        {"colors", "record_count", "$10"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetTableFieldType(QString::fromLatin1(c.table), QString::fromLatin1(c.field)),
                  QString::fromLatin1(c.type)) << c.table << "." << c.field;

    // The start value is the number after '*'. Orders gives 100, and a value that is no number
    // (abc) or an absent key gives 0. In Colors, $10 is read as hexadecimal 16, and it is found
    // under the spelling Record_Count, which the type lookup does not accept.
    EXPECT_EQ(GetCounterStartValue(QStringLiteral("Orders")), 100);
    EXPECT_EQ(GetCounterStartValue(QStringLiteral("products")), 0);
    EXPECT_EQ(GetCounterStartValue(QStringLiteral("colors")), 16);
    EXPECT_EQ(GetCounterStartValue(QStringLiteral("customers")), 0);
    // FieldExists does not count the built-in id, while declared fields match in any case.
    EXPECT_FALSE(FieldExists(QStringLiteral("orders"), QStringLiteral("id")));
    EXPECT_TRUE(FieldExists(QStringLiteral("ORDERS"), QStringLiteral("Note")));
}

TEST_F(SchemaTest, FieldTypesOfNamesBeyondAscii)
{
    slFields = {QStringLiteral("Städte=Größe=REAL"), QStringLiteral("orders=ÄNDERUNG=TEXT"),
                QStringLiteral("orders=kurz")};
    // Case folding covers letters beyond ASCII, but stadte does not match Städte: letters are not
    // reduced to a base form.
    EXPECT_EQ(GetTableFieldType(QStringLiteral("STÄDTE"), QStringLiteral("grÖße")), QStringLiteral("REAL"));
    EXPECT_EQ(GetTableFieldType(QStringLiteral("Orders"), QStringLiteral("änderung")), QStringLiteral("TEXT"));
    EXPECT_EQ(GetTableFieldType(QStringLiteral("stadte"), QStringLiteral("größe")), QString());
    EXPECT_EQ(GetTableFieldType(QStringLiteral("orders"), QStringLiteral("KURZ")), QString()); // no type given
}

TEST_F(SchemaTest, OptionsReadFromTheFileAgain)
{
    EXPECT_TRUE(IsDictionaryTable(QStringLiteral("Customers")));
    EXPECT_FALSE(IsDictionaryTable(QStringLiteral("orders")));      // IsDictionary=0 is read as the flag
    EXPECT_TRUE(IsDictionaryTable(QStringLiteral("colors")));       // $1
    EXPECT_FALSE(IsDictionaryTable(QStringLiteral("nowhere")));

    // Option 3 gives the decimals and option 4 the thousands separator. @3price=3 with @4price=1
    // gives #,##0.000, while qty has neither and gets 0.00.
    EXPECT_EQ(GetFieldNumberFormat(QStringLiteral("orders"), QStringLiteral("price")), QStringLiteral("#,##0.000"));
    EXPECT_EQ(GetFieldNumberFormat(QStringLiteral("orders"), QStringLiteral("qty")), QStringLiteral("0.00"));

    // '-' fields and '~' references are NOT NULL; '>' references and '_' fields are not.
    EXPECT_TRUE(IsFieldNotNull(QStringLiteral("orders"), QStringLiteral("number")));
    EXPECT_TRUE(IsFieldNotNull(QStringLiteral("orders"), QStringLiteral("ID_CUSTOMERS")));
    EXPECT_FALSE(IsFieldNotNull(QStringLiteral("orders"), QStringLiteral("id_customers2")));
    EXPECT_FALSE(IsFieldNotNull(QStringLiteral("orders"), QStringLiteral("note")));

    // ReadFieldOption n reads the key @n<field>. Quoting with "( and )" is removed so that inner
    // spaces survive, other values come back as written, and a missing option gives an empty
    // string.
    EXPECT_EQ(ReadFieldOption(QStringLiteral("orders"), QStringLiteral("price"), 1), QStringLiteral("USD "));
    EXPECT_EQ(ReadFieldOption(QStringLiteral("orders"), QStringLiteral("price"), 2), QStringLiteral(" net"));
    EXPECT_EQ(ReadFieldOption(QStringLiteral("orders"), QStringLiteral("price"), 3), QStringLiteral("3"));
    EXPECT_EQ(ReadFieldOption(QStringLiteral("orders"), QStringLiteral("qty"), 1), QString());
}

TEST(Schema, NumberFormatRules)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tables.ini"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[t]\n_a=REAL\n@3a=0\n_b=REAL\n@3b=-4\n@4b=1\n_c=REAL\n@3c=x\n");
    f.close();
    LoadTablesIni(path);
    // Traced: 0 decimals gives 0. The -4 of b is treated as no decimals, so b gets the separator
    // alone. The unreadable x of c falls back to 0.00.
    EXPECT_EQ(GetFieldNumberFormat(QStringLiteral("t"), QStringLiteral("a")), QStringLiteral("0"));
    EXPECT_EQ(GetFieldNumberFormat(QStringLiteral("t"), QStringLiteral("b")), QStringLiteral("#,##0"));
    EXPECT_EQ(GetFieldNumberFormat(QStringLiteral("t"), QStringLiteral("c")), QStringLiteral("0.00"));
    FreeSchema();
}

TEST(Schema, MissingFileGivesEmptyModel)
{
    // A missing file is not reported here: the model stays empty and lookups give their defaults.
    LoadTablesIni(QStringLiteral("/nonexistent/tables.ini"));
    EXPECT_TRUE(slTables.isEmpty());
    EXPECT_TRUE(slFields.isEmpty());
    EXPECT_EQ(GetTableFieldType(QStringLiteral("t"), QStringLiteral("f")), QString());
    EXPECT_FALSE(IsDictionaryTable(QStringLiteral("t")));
    EXPECT_EQ(GetFieldNumberFormat(QStringLiteral("t"), QStringLiteral("f")), QStringLiteral("0.00"));
    FreeSchema();
}

TEST(Schema, UnquoteIniValue)
{
    struct Case { QString in, out; };
    // A leading "( is dropped. The closing )" is dropped only when its first occurrence ends the
    // value. A value of exactly four characters is returned whole, and one without the opening
    // pair is unchanged.
    const Case cases[] = {
        {QStringLiteral("\"(kg )\""), QStringLiteral("kg ")},
        {QStringLiteral("\"()\""), QStringLiteral("\"()\"")},          // four characters stay
        {QStringLiteral("\"(a)\""), QStringLiteral("a")},
        {QStringLiteral("\"(a)\"b)\""), QStringLiteral("a)\"b)\"")},    // first ")\"" not at the end
        {QStringLiteral("plain text"), QStringLiteral("plain text")},
        {QStringLiteral("\"(open"), QStringLiteral("open")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UnquoteIniValue(c.in), c.out) << qPrintable(c.in);
}

TEST_F(SchemaTest, FieldListsForQueries)
{
    // Fields are quoted in the table's spelling from the file, not the caller's. The second
    // argument changes the quote character, and an unknown table gives an empty string.
    EXPECT_EQ(GetQuotedFieldList(QStringLiteral("CUSTOMERS")),
              QStringLiteral("\"customers\".\"name\",\"customers\".\"city\""));
    EXPECT_EQ(GetQuotedFieldList(QStringLiteral("products"), QStringLiteral("`")),
              QStringLiteral("`products`.`record_count`,`products`.`title`"));
    EXPECT_TRUE(GetQuotedFieldList(QStringLiteral("nowhere")).isEmpty());
    EXPECT_TRUE(GetQuotedFieldList(QStringLiteral("orders")).contains(
        QStringLiteral("\"orders\".\"photo\",\"orders\".\"photo_filename\",\"orders\".\"scan\",\"orders\".\"scan_filename\"")));

    // With true, calculated fields and the IMAGE and FILE columns are left out and only their
    // _filename companions stay; names are joined by CR LF.
    EXPECT_EQ(GetTableFieldNames(QStringLiteral("orders"), true),
              QStringLiteral("number\r\nnote\r\nprice\r\nqty\r\nid_customers\r\nid_customers2\r\nrecord_count\r\n"
                             "photo_filename\r\nscan_filename\r\nIsDictionary"));
    EXPECT_TRUE(GetTableFieldNames(QStringLiteral("orders"), false).contains(QStringLiteral("record_count\r\ntotal\r\nblank")));
}

TEST_F(SchemaTest, CalculatedFields)
{
    // The expression is wrapped in parentheses after ^equally^ becomes '=' and the escaped \r\n
    // becomes one space. An empty expression gives "()", and a field that is not calculated gives
    // an empty string.
    EXPECT_EQ(GetCalcFieldExpression(QStringLiteral("Orders"), QStringLiteral("TOTAL")), QStringLiteral("(price=qty)"));
    EXPECT_EQ(GetCalcFieldExpression(QStringLiteral("orders"), QStringLiteral("multi")), QStringLiteral("(price * qty)"));
    EXPECT_EQ(GetCalcFieldExpression(QStringLiteral("orders"), QStringLiteral("blank")), QStringLiteral("()"));
    EXPECT_EQ(GetCalcFieldExpression(QStringLiteral("orders"), QStringLiteral("qty")), QString());

    EXPECT_TRUE(IsCalcField(QStringLiteral("orders.total")));
    EXPECT_FALSE(IsCalcField(QStringLiteral("Orders.total")));

    // Each calculated column becomes its bare expression with a single-quoted alias: the field
    // name when the second argument is false, table.field when it is true. An existing AS alias
    // and a trailing comma are dropped, and an empty expression becomes ' '. Other columns pass
    // through, and the third argument sets the quote character.
    EXPECT_EQ(ExpandCalcFields(QStringLiteral("\"orders\".\"total\",\"orders\".\"qty\""), false),
              QStringLiteral("price=qty AS 'total',\"orders\".\"qty\""));
    EXPECT_EQ(ExpandCalcFields(QStringLiteral("\"ORDERS\".\"Total\" AS \"orders.total\",\"orders\".\"blank\","), true),
              QStringLiteral("price=qty AS 'orders.total',' ' AS 'orders.blank'"));
    EXPECT_EQ(ExpandCalcFields(QStringLiteral("`orders`.`multi`"), false, QStringLiteral("`")),
              QStringLiteral("price * qty AS 'multi'"));
    EXPECT_EQ(ExpandCalcFields(QString(), true), QString());

    // Names in braces are looked up in any case in the given table and replaced by the
    // parenthesised expression. {nothing} vanishes and leaves two spaces, and a qualified field
    // that is not calculated vanishes the same way.
    EXPECT_EQ(ReplaceCalcPlaceholders(QStringLiteral("orders"), QStringLiteral("{total} > 5 AND {nothing} {Total}")),
              QStringLiteral("(price=qty) > 5 AND  (price=qty)"));
    EXPECT_EQ(ReplaceQualifiedCalcPlaceholders(QStringLiteral("{orders.multi}<>{orders.qty}")),
              QStringLiteral("(price * qty)<>"));
}

TEST(Schema, PlaceholderNames)
{
    struct Case { const char* text; QStringList names; };
    // Each '}' closes the name that follows the last '{' before it. An unclosed '{' adds nothing,
    // {a{b} yields b, a '}' with no '{' before it is skipped, and {} yields one empty name.
    const Case cases[] = {
        {"{a}{b", {"a"}},
        {"{a{b}", {"b"}},
        {"}x{y}z{", {"y"}},
        {"{}", {""}},
        {"none", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetPlaceholderNames(QString::fromLatin1(c.text)), c.names) << c.text;
}

TEST_F(SchemaTest, JoinedTables)
{
    // The main table is left out, and a name counts once whatever its case. Traced for the second
    // call: sorting gives customers, products, zeta, and swapping the dictionary table customers
    // with the last place gives zeta, products, customers.
    EXPECT_EQ(GetJoinedTables(QStringLiteral("orders"), QStringLiteral("orders.date,customers.name,Customers.city")),
              QStringList({"customers"}));
    // Alphabetical, then each dictionary table exchanged with the last place.
    EXPECT_EQ(GetJoinedTables(QStringLiteral("ORDERS"),
                              QStringLiteral("products.title,customers.name,zeta.x,orders.number")),
              QStringList({"zeta", "products", "customers"}));
    // An item without "." adds the empty name.
    EXPECT_EQ(GetJoinedTables(QStringLiteral("orders"), QStringLiteral("number,products.title")),
              QStringList({"", "products"}));
}

TEST(TablesIni, IntegerReader)
{
    struct Case { const char* text; bool ok; int value; };
    // Leading spaces are accepted, and so is a '$' or 0x prefix for hexadecimal; trailing spaces,
    // letters and empty text are not. Decimal values must fit in 32 signed bits, while $FFFFFFFF
    // wraps to -1. The minimum is written as -2147483647 - 1 because 2147483648 alone does not fit
    // in int.
    const Case cases[] = {
        {"100", true, 100}, {"-7", true, -7}, {"$1F", true, 31}, {"0x10", true, 16},
        {"  5", true, 5}, {"5 ", false, 0}, {"abc", false, 0}, {"", false, 0},
        {"2147483648", false, 0}, {"-2147483648", true, -2147483647 - 1}, {"$FFFFFFFF", true, -1},
    };
    for (const Case& c : cases) {
        int v = 0;
        EXPECT_EQ(strToIntStrict(QString::fromLatin1(c.text), v), c.ok) << c.text;
        if (c.ok)
            EXPECT_EQ(v, c.value) << c.text;
    }
}

// What the model takes as written but a person should hear of, with the
// section and the line it is on.
TEST(TablesIniCheck, NotesNameTheSectionAndTheLine)
{
    using Note = std::tuple<QString, int, QString>; // section, line, start of the text
    const struct {
        const char* what;
        const char* text; // nullptr: no file
        QList<Note> notes;
    } cases[] = {
        {"a sound file", "[customers]\n-name=TEXT\n>id_x=x\n*record_count=1\n%calc=a\n[_pxn_roles]\nadmin=1\n", {}},
        {"no file", nullptr, {{"", 0, "the file does not exist"}}},
        {"an empty file", "", {{"", 0, "the file declares no table"}}},
        {"only roles", "[_PXN_roles]\nadmin=1\n", {{"", 0, "the file declares no table"}}},
        {"a section opened again", "[a]\n-x=TEXT\n\n[b]\n_y=TEXT\n[A]\n_z=TEXT\n",
         {{"a", 6, "the section is opened again (first at line 1)"}}},
        {"a field declared twice", "[a]\n-x=TEXT\n_y=TEXT\n>X=other\n",
         {{"a", 4, "the field \"X\" is declared again (first at line 2)"}}},
        {"the table's own key", "[a]\n_id=INTEGER\n", {{"a", 2, "the field \"id\" is the table's own key"}}},
        {"no type", "[a]\n_x=\n", {{"a", 2, "the field \"x\" has no type"}}},
        {"types the schema does not know", "[a]\n_x=integer\n-y=INTEGER(99999999999)\n",
         {{"a", 2, "the type \"integer\" of the field \"x\" is none of INTEGER, REAL"},
          {"a", 3, "the type \"INTEGER(99999999999)\" of the field \"y\""}}},
    };
    for (const auto& c : cases) {
        // A default TablesIni checked with false stands for the missing file. A file with only the
        // roles section, in any case, declares no table.
        const TablesIni ini = c.text ? TablesIni::fromText(QString::fromUtf8(c.text)) : TablesIni();
        const QVector<TablesIniNote> got = CheckTablesIni(ini, c.text != nullptr);
        ASSERT_EQ(got.size(), c.notes.size()) << c.what;
        for (int i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].section, std::get<0>(c.notes[i])) << c.what;
            EXPECT_EQ(got[i].line, std::get<1>(c.notes[i])) << c.what;
            EXPECT_TRUE(got[i].text.startsWith(std::get<2>(c.notes[i]))) << c.what << ": " << got[i].text.toStdString();
        }
    }
    const TablesIni twice = TablesIni::fromText(QStringLiteral("[a]\n-x=TEXT\n\n[a]\n_x=TEXT\n"));
    EXPECT_EQ(TablesIniNoteText("/p/tables.ini", CheckTablesIni(twice, true).value(0)),
              "/p/tables.ini:4: [a] the section is opened again (first at line 1); its keys are read as part of the first");
    // TablesIniPlace matches the section in any case and reports the line where it was last
    // opened.
    EXPECT_EQ(TablesIniPlace("/p/tables.ini", twice, "A"), "/p/tables.ini, section [A], line 4");
    EXPECT_EQ(TablesIniPlace("/p/tables.ini", TablesIni::fromText("\n[a]\n-x=TEXT\n"), "a"),
              "/p/tables.ini, section [a], line 2");
}
