#pragma once
// Recursive descent parser from tokens to the syntax tree.

#include "ast.h"

namespace kestro::pascal {

class Parser {
public:
    explicit Parser(Lexer& lex);
    // Fills `into` as it reads: when reading fails, what was read before the
    // error stays in it (whole declarations and statements, the routine and
    // block being read with the statements read so far).
    void program(ProgramAst& into);
    NodeP expressionOnly();

    // Pieces the signature parser of the binding reuses.
    Token& tok() { return t_; }
    void advance();
    bool accept(Tk k);
    void expect(Tk k);
    QString ident();
    TypeSpecP typeSpec();
    NodeP expr();

private:
    void declarations(std::vector<Decl>& out, bool global);
    void usesClause(ProgramAst* prog);
    void varSection(std::vector<Decl>& out);
    void constSection(std::vector<Decl>& out);
    void typeSection(std::vector<Decl>& out);
    std::shared_ptr<Routine> routineHeader();
    void routineBody(Routine& r);
    void recordFields(TypeSpec& ts);
    void params(std::vector<Param>& out);
    NodeP statement();
    NodeP compound();
    void compoundInto(const NodeP& n);
    void statementList(NodeP into, Tk end1, Tk end2 = Tk::Eof);
    NodeP ifStmt();
    NodeP forStmt();
    NodeP caseStmt();
    NodeP tryStmt();
    NodeP withStmt();
    NodeP simple();
    NodeP term();
    // One left-associative level: operands from `next`, operators by `isOp`.
    NodeP binaryLevel(bool (*isOp)(Tk), NodeP (Parser::*next)());
    NodeP factor();
    NodeP primary();
    NodeP callArgument();
    NodeP setCons();
    NodeP arrayInit();
    NodeP recordInit(const Pos& at);
    const Token& peek();
    NodeP typedInit(const TypeSpecP& type);
    void enter();
    NodeP grown(NodeP n);
    [[noreturn]] void fail(const QString& msg);
    [[noreturn]] void expected(const char* what);

    Lexer& lex_;
    Token t_;
    Token next_;               // the token after t_, once peek() read it
    bool peeked_ = false;
    int depth_ = 0;
    bool initLists_ = false;   // (a, b) is a list: the value of a typed constant of a named array type
    struct Guard { Parser& p; ~Guard() { --p.depth_; } };
};

} // namespace kestro::pascal
