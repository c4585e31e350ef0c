// The global-function table: names are read from the registration texts as
// printed, the odd ones included, and looked up by upper-case name.

#include "script/api/GlobalFunctions.h"

#include <gtest/gtest.h>

using namespace kestro::api;

// Leading spaces and the procedure or function keyword are skipped, and the name ends at the first
// space, "(", ":" or ";". The cases cover a space before "(", a name with no parameters, and a
// trailing ";".
TEST(GlobalFunctions, NameFromTheRegistrationText)
{
    struct Case { const char* text; const char* name; };
    const Case cases[] = {
        {"function SQLExecute(SQL: String): Variant", "SQLExecute"},
        {"procedure Sleep(Milliseconds: Cardinal)", "Sleep"},
        {"function DegreesToLonLat (StrLon: String): Double", "DegreesToLonLat"},
        {"function OpenURL(URL: String)", "OpenURL"},
        {"procedure UpdateDatabase;", "UpdateDatabase"},
        {"  function  Last_Insert_id : Integer", "Last_Insert_id"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(globalFunctionName(GlobalFunction{c.text, nullptr, GlobalNone, nullptr}), QString::fromUtf8(c.name)) << c.text;
}

TEST(GlobalFunctions, EveryRowIsFoundByItsUpperCaseName)
{
    // Every registered row must have a name and be found again by that name in upper case. The row
    // returned must carry the same name ignoring case.
    for (const GlobalFunction& row : globalFunctions()) {
        const QString name = globalFunctionName(row);
        ASSERT_FALSE(name.isEmpty()) << row.text;
        const GlobalFunction* found = findGlobalFunction(name.toUpper());
        ASSERT_NE(found, nullptr) << row.text;
        EXPECT_EQ(globalFunctionName(*found).toUpper(), name.toUpper());
    }
    // An unknown name gives nullptr rather than some other row.
    EXPECT_EQ(findGlobalFunction(QStringLiteral("NOSUCHFUNCTION")), nullptr);
}
