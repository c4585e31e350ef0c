#pragma once
// The syntax tree the parser builds and the compiler walks.

#include "lexer.h"

#include <memory>
#include <vector>

namespace kestro::pascal {

enum class N : std::uint8_t {
    // expressions
    IntLit, FloatLit, StrLit, Nil, Name, Member, Index, Call, Unary, Binary,
    SetCons, Range, AddrOf, HostRef, Inherited,
    Format,             // value:width[:decimals], an argument of Write, WriteLn and Str
    WithChoice,         // a name inside `with` that the object may or may not have: see Compiler::withChoice
    // statements
    Empty, Assign, CallStmt, Compound, If, While, Repeat, For, Case, CaseArm,
    TryExcept, TryFinally, On, Raise, With, Break, Continue, Exit
};

struct Node;
using NodeP = std::shared_ptr<Node>;

struct Node {
    N k;
    Pos pos;
    Tk op = Tk::Eof;        // operator of Unary/Binary; Downto for a down-counting For, In for a for-in
    QString s, s2;           // names
    std::int64_t i = 0;
    double d = 0;
    std::vector<NodeP> kids;
    int height = 1;          // of the subtree; bounded so that walking it cannot exhaust the stack
    bool bound = false;      // a name already resolved inside `with`: no member of a with-object
    NodeP kid(size_t n) const { return n < kids.size() ? kids[n] : nullptr; }
};

inline NodeP node(N k, const Pos& pos) { auto n = std::make_shared<Node>(); n->k = k; n->pos = pos; return n; }

struct TypeSpec;
struct Param;
using TypeSpecP = std::shared_ptr<TypeSpec>;

struct TypeSpec {
    enum K { Named, Array, DynArray, OpenArray, Enum, Set, Subrange, ProcType, Record } k = Named;
    Pos pos;
    QString name;
    std::vector<std::pair<NodeP, NodeP>> ranges;
    TypeSpecP elem;          // arrays, sets; a function type's result
    QStringList items;
    NodeP lo, hi;
    std::vector<Param> params;   // a procedural type's parameters, a record's fields
};

struct Param {
    QStringList names;
    TypeSpecP type;          // null: untyped (treated as Variant)
    int mode = 0;            // 0 value, 1 var, 2 const, 3 out
    NodeP def;
};

struct Decl;

struct Routine {
    QString name;
    Pos pos;
    std::vector<Param> params;
    TypeSpecP result;
    bool isFunc = false;
    bool forward = false;
    bool overload = false;
    std::vector<Decl> decls;
    NodeP body;
    int fn = -1;             // its function, once declared
};

struct Decl {
    enum K { Var, Const, Type, Proc } k = Var;
    Pos pos;
    QStringList names;
    TypeSpecP type;
    NodeP init;
    std::shared_ptr<Routine> routine;
};

struct ProgramAst {
    std::vector<Decl> decls;
    std::vector<NodeP> initBlocks;   // main blocks of used files, run first
    NodeP main;
};

} // namespace kestro::pascal
