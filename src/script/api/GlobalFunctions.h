#pragma once
// The one table of global functions: every function a script calls without
// an instance, with its registration text as scripts know it, the code that
// serves it and where it is offered. The project engine registers the rows
// (less those the standard library serves itself); report scripts reach the
// same handlers, and the report designer lists the rows that name a category.
//
// Each area keeps its rows beside its handlers (data/, files/, text/,
// system/, net/); this table only joins them, in that order.

#include "platform/core/Variant.h"

#include <QString>
#include <span>
#include <vector>

namespace kestro::api {

// A handler gets the call's arguments (var arguments are written back
// through them) and answers the result.
using GlobalHandler = Variant (*)(VariantArray& args);

enum GlobalFlag : unsigned {
    GlobalNone = 0,
    // No side effects: an expression evaluator may call it.
    GlobalPure = 1,
    // The standard library already registers this name on the project
    // engine (a second registration would hide its function): only report
    // scripts reach the row.
    GlobalLibraryServed = 2,
    // Offered to report scripts only, not registered on the project engine.
    GlobalReportOnly = 4,
    // Answers as its handler gives it where the text declares another
    // result type (PostMessage's Boolean under an integer signature).
    GlobalAnswerAsIs = 8,
};

struct GlobalFunction {
    const char* text;       // registration text in UTF-8, verbatim (broken ones too)
    GlobalHandler handler;  // null: answers 0 until its code is built
    unsigned flags;         // GlobalFlag bits
    const char* category;   // the report's function list; null: not listed there
};

// Every row, from every area, in the areas' order.
const std::vector<GlobalFunction>& globalFunctions();

// The row of a function name in upper case ("SQLEXECUTE"), or null.
const GlobalFunction* findGlobalFunction(const QString& upperName);

// The function's name as the text declares it ("SQLExecute").
QString globalFunctionName(const GlobalFunction& row);

// A call without an instance by upper-case name, as project and report
// scripts make it: the row's handler, the standard library's function for
// a row it serves, else 0 (unknown names too).
Variant callGlobalFunction(const QString& upperName, VariantArray& args);

// The areas' rows.
std::span<const GlobalFunction> databaseGlobals();
std::span<const GlobalFunction> fileGlobals();
std::span<const GlobalFunction> textGlobals();
std::span<const GlobalFunction> systemGlobals();
std::span<const GlobalFunction> netGlobals();

} // namespace kestro::api
