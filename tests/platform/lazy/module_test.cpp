/*
 * Checks that moduleFunction and moduleSymbol open a named module on first use and find a symbol
 * in it, or return nullptr and write a message to error.
 */
#include "platform/lazy/Module.h"

#include <gtest/gtest.h>

using namespace kestro;

TEST(Module, OpensAModuleOnFirstUseAndFindsItsFunction)
{
    QString error;
    auto* answer = moduleFunction<int()>("probe", "kestro_probe_answer", &error);
    ASSERT_NE(answer, nullptr) << error.toStdString();
    EXPECT_EQ(answer(), 42);
    // A second lookup, without an error pointer, returns the same function pointer.
    EXPECT_EQ(moduleFunction<int()>("probe", "kestro_probe_answer"), answer);
}

TEST(Module, SaysWhatIsMissing)
{
    QString error;
    EXPECT_EQ(moduleSymbol("no_such_part", "f", &error), nullptr);
    // The message names the library file, built as libkestro_<name>.so.
    EXPECT_TRUE(error.contains(QStringLiteral("libkestro_no_such_part.so"))) << error.toStdString();
    EXPECT_EQ(moduleSymbol("probe", "kestro_no_such_function", &error), nullptr);
    EXPECT_TRUE(error.contains(QStringLiteral("kestro_no_such_function"))) << error.toStdString();
}
