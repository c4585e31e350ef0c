/*
 * Runs a Pascal source on an Engine and packages the result for tests. addOutput registers Write
 * and WriteLn as native routines that append to a shared string. runProgram creates an engine with
 * the standard library when none is given, registers those routines, compiles, and only on success
 * executes. A compile failure or a thrown ScriptError becomes Outcome's error text.
 */
#pragma once
// Runs small programs with WriteLn collecting into a string.

#include "platform/pascal/Engine.h"
#include "platform/pascal/stdlib.h"

#include <QString>
#include <memory>

namespace kestro::pascal::test {

struct Outcome {
    bool compiled = false;
    QString output;
    QString error;      // compile: "line:col: message"; run time: "Class: message @line:col"
};

// Each lambda holds its own copy of the shared_ptr, so the string stays alive as long as the
// caller's handle or a registered routine holds it.
inline void addOutput(Engine& e, std::shared_ptr<QString> out)
{
    QString params;
    // Declares 32 Variant parameters that each default to '', so a script may pass zero to 32
    // items; unused ones add no text. For i = 1 this gives "A1: Variant = ''" and later ones are
    // prefixed with "; ".
    for (int i = 1; i <= 32; ++i) params += QStringLiteral("%1A%2: Variant = ''").arg(i > 1 ? QStringLiteral("; ") : QString()).arg(i);
    params = u'(' + params + u')';
    e.addFunction(QStringLiteral("procedure Write") + params, [out](VariantArray& a) {
        for (const Variant& v : a) *out += v.toString();
        return Variant();
    });
    e.addFunction(QStringLiteral("procedure WriteLn") + params, [out](VariantArray& a) {
        for (const Variant& v : a) *out += v.toString();
        *out += u'\n';
        return Variant();
    });
}

// Output printed before a run-time error is kept, because the string is copied after the catch; on
// a compile error, output stays empty since execute never runs.
inline Outcome runProgram(const QString& source, Engine* engine = nullptr)
{
    Outcome r;
    std::unique_ptr<Engine> own;
    if (!engine) {
        own = std::make_unique<Engine>();
        engine = own.get();
        addStandardLibrary(*engine);
    }
    auto out = std::make_shared<QString>();
    addOutput(*engine, out);
    engine->setSource(source);
    r.compiled = engine->compile();
    if (!r.compiled) {
        r.error = engine->errorPosition() + QStringLiteral(": ") + engine->errorMessage();
        return r;
    }
    try {
        engine->execute();
    } catch (const ScriptError& e) {
        r.error = e.className + QStringLiteral(": ") + e.message + QStringLiteral(" @") + e.position;
    }
    r.output = *out;
    return r;
}

} // namespace kestro::pascal::test

#include <ostream>
// Readable QString values in test failures.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
