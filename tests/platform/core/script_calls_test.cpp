/*
 * Tests the global script-call hook. After setScriptCalls(nullptr), scriptCalls() still returns a
 * non-null fallback whose calls give null and leave var arguments unchanged. An installed
 * implementation receives every call by name, can write back into a var argument, and stops being
 * returned once the hook is reset.
 */
#include "platform/core/ScriptCalls.h"

#include <gtest/gtest.h>

using namespace kestro;

namespace {

// Doubles its first argument and, as a var parameter, increments the second.
class FakeScript : public ScriptCalls {
public:
    QStringList called;
    Variant callFunction(const QString& name, const VariantArray& args) override
    {
        called << name;
        return args.isEmpty() ? Variant::null() : Variant(args[0].toInt() * 2);
    }
    Variant callFunction1(const QString& name, VariantArray& args) override
    {
        called << name;
        // Writes back through the non-const array, so callers must pass at least two arguments.
        args[1] = Variant(args[1].toInt() + 1);
        return Variant(true);
    }
};

} // namespace

TEST(ScriptCalls, WithoutAScriptCallsGiveNull)
{
    setScriptCalls(nullptr);
    ASSERT_NE(scriptCalls(), nullptr);
    EXPECT_TRUE(scriptCalls()->callFunction(QStringLiteral("dbOnClick"), {Variant(1)}).isNull());
    VariantArray args{Variant(1), Variant(2)};
    EXPECT_TRUE(scriptCalls()->callFunction1(QStringLiteral("dbOnClick"), args).isNull());
    // The fallback leaves var arguments as they were.
    EXPECT_EQ(args[1].toInt(), 2);
}

TEST(ScriptCalls, InstalledImplementationIsCalledWithVarReadBack)
{
    FakeScript script;
    setScriptCalls(&script);
    EXPECT_EQ(scriptCalls()->callFunction(QStringLiteral("Twice"), {Variant(21)}).toInt(), 42);
    VariantArray args{Variant(0), Variant(5)};
    EXPECT_TRUE(scriptCalls()->callFunction1(QStringLiteral("Bump"), args).toBool());
    EXPECT_EQ(args[1].toInt(), 6);
    EXPECT_EQ(script.called, (QStringList{QStringLiteral("Twice"), QStringLiteral("Bump")}));
    // Uninstalls the stack-local fake so later tests never call through a dangling pointer.
    setScriptCalls(nullptr);
    EXPECT_NE(scriptCalls(), &script);
}
