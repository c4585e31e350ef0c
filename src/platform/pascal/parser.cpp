/*
 * Recursive descent parser that turns the Lexer's tokens into ProgramAst declarations and Node
 * trees, throwing CompileError at the first token it cannot use. It keeps one current token t_ and
 * at most one token of lookahead from peek(), and advance() hands out that lookahead before asking
 * the lexer again. Statements descend through statement() into expr(), simple(), term(), factor()
 * and primary(), with binaryLevel building each left-associative operator level. enter() with a
 * Guard counts nesting against kMaxDepth, while grown() tracks tree height against kMaxHeight. A
 * uses clause makes the lexer splice in the listed files, whose declarations and optional main
 * block are read in place before parsing goes on.
 */
#include "parser.h"

namespace kestro::pascal {

namespace {
// Every enter() draws on this one budget, whether it comes from statement, expr, factor, typeSpec
// or the initialiser readers, and the matching Guard gives it back.
constexpr int kMaxDepth = 200;   // nesting of expressions and statements
// Operators chained at one level add no nesting depth, but in a + b + c each operator lifts the
// result one above its left operand, so long chains are caught by this limit rather than by
// kMaxDepth.
constexpr int kMaxHeight = 600;  // of one expression tree, chains of operators included

// Lowest precedence level, read by expr(); 'in' and 'is' bind like the comparisons.
bool isRelOp(Tk k) { return k == Tk::Eq || k == Tk::Ne || k == Tk::Lt || k == Tk::Gt || k == Tk::Le || k == Tk::Ge || k == Tk::In || k == Tk::Is; }
// Level read by simple(): 'or' and 'xor' bind like '+'.
bool isAddOp(Tk k) { return k == Tk::Plus || k == Tk::Minus || k == Tk::Or || k == Tk::Xor; }
// Level read by term(): 'and', 'shl', 'shr' and 'as' bind like '*'.
bool isMulOp(Tk k) { return k == Tk::Star || k == Tk::Slash || k == Tk::Div || k == Tk::Mod || k == Tk::And || k == Tk::Shl || k == Tk::Shr || k == Tk::As; }
// Words such as break, exit, forward and on arrive as identifiers and match here
// case-insensitively, so "EXIT" counts as exit.
bool isWord(const Token& t, const char* w) { return t.k == Tk::Ident && t.text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0; }
} // namespace

// The first token is read at once, so t_ is valid before any parsing call.
Parser::Parser(Lexer& lex) : lex_(lex) { advance(); }

void Parser::advance()
{
    // A token already taken by peek() must be used before the lexer is asked again, or it would be
    // skipped.
    if (peeked_) {
        t_ = std::move(next_);
        peeked_ = false;
    } else {
        t_ = lex_.next();
    }
}

// One token of lookahead only: repeated calls return the same token without reading further.
const Token& Parser::peek()
{
    if (!peeked_) {
        next_ = lex_.next();
        peeked_ = true;
    }
    return next_;
}

bool Parser::accept(Tk k)
{
    if (t_.k != k) return false;
    advance();
    return true;
}

// On a mismatch expected() throws, so the advance happens only when the kind matches.
void Parser::expect(Tk k)
{
    if (t_.k != k) expected(tokenText(k));
    advance();
}

void Parser::fail(const QString& msg) { throw CompileError{msg, t_.pos}; }

void Parser::expected(const char* what)
{
    // identifiers and keywords are shown as written, other tokens by kind
    const bool word = t_.k >= Tk::And || t_.k == Tk::Ident;
    const QString found = word ? QStringLiteral("'%1'").arg(t_.text) : QString::fromLatin1(tokenText(t_.k));
    // The message reads "<what> expected but <found> found", placed at the current token.
    fail(QStringLiteral("%1 expected but %2 found").arg(QString::fromLatin1(what), found));
}

// Raises n's height to one more than its tallest non-null kid, never lowering it; kids of height 2
// and 5 give 6.
NodeP Parser::grown(NodeP n)
{
    for (const NodeP& k : n->kids)
        if (k && k->height + 1 > n->height) n->height = k->height + 1;
    if (n->height > kMaxHeight) throw CompileError{QStringLiteral("Expression too complex"), n->pos};
    return n;
}

// Must be followed by a Guard, whose destructor takes the level back even when a CompileError
// unwinds the call.
void Parser::enter()
{
    if (++depth_ > kMaxDepth) fail(QStringLiteral("Nesting too deep"));
}

QString Parser::ident()
{
    if (t_.k != Tk::Ident) expected("identifier");
    QString s = t_.text;
    advance();
    return s;
}

void Parser::program(ProgramAst& prog)
{
    // The program name is read and dropped.
    if (accept(Tk::Program)) { ident(); expect(Tk::Semi); }
    // Uses clauses and declaration sections may alternate; the loop ends once a pass adds nothing
    // and no 'uses' follows.
    for (;;) {
        if (t_.k == Tk::Uses) { usesClause(&prog); continue; }
        const size_t before = prog.decls.size();
        declarations(prog.decls, true);
        if (t_.k != Tk::Uses && prog.decls.size() == before) break;
    }
    if (t_.k == Tk::Eof && prog.decls.empty())
        expected("'begin'");
    if (t_.k != Tk::Begin) expected("'begin'");
    // The main block gets the position of its 'begin'.
    prog.main = node(N::Compound, t_.pos);
    compoundInto(prog.main);
    // whatever follows the final "end." is not read at all
    if (t_.k != Tk::Dot) expected("'.'");
}

// uses 'file.pas', Name;  files are read as declarations (and a main block
// that runs before the program's own); plain unit names are accepted and ignored.
void Parser::usesClause(ProgramAst* prog)
{
    // Skips 'uses'.
    advance();
    // Each file name keeps its position in the parallel vector, for errors about that include.
    std::vector<QString> files;
    std::vector<Pos> at;
    do {
        // Strings are files to read; plain identifiers are read and dropped.
        if (t_.k == Tk::Str) { files.push_back(t_.text); at.push_back(t_.pos); advance(); }
        else ident();
    } while (accept(Tk::Comma));
    // The ';' is checked but not consumed, so the files are handed over while it is still the
    // current token.
    if (t_.k != Tk::Semi) expected("';'");
    // Files go to the lexer from last to first; the loop below then expects one EndUses per file,
    // in turn.
    for (size_t i = files.size(); i-- > 0;) {
        lex_.includeFile(files[i], at[i], true);
    }
    // Consuming ';' makes the next token come from the included text.
    advance();
    for (size_t i = 0; i < files.size(); ++i) {
        for (;;) {
            // A uses clause inside an included file is read here by recursion before its own
            // declarations go on.
            if (t_.k == Tk::Uses) { usesClause(prog); continue; }
            const size_t before = prog->decls.size();
            declarations(prog->decls, true);
            if (prog->decls.size() == before) break;
        }
        if (t_.k == Tk::Begin) {
            // A file's main block is kept in initBlocks; blocks of files it includes are pushed
            // first, since the recursive call ends first.
            prog->initBlocks.push_back(compound());
            expect(Tk::Dot);
        }
        // Unlike the main program, nothing may follow a file's final '.' or last declaration.
        if (t_.k != Tk::EndUses) expected("end of file");
        advance();
    }
}

NodeP Parser::expressionOnly()
{
    // The whole input must be one expression, with nothing after it.
    NodeP e = expr();
    if (t_.k != Tk::Eof) expected("end of expression");
    return e;
}

void Parser::declarations(std::vector<Decl>& out, bool global)
{
    // Sections and routines come in any order and number; the first token that starts none ends
    // the loop.
    for (;;) {
        switch (t_.k) {
        case Tk::Var: advance(); varSection(out); break;
        case Tk::Const: advance(); constSection(out); break;
        case Tk::Type: advance(); typeSection(out); break;
        case Tk::Procedure: case Tk::Function: case Tk::Constructor: case Tk::Destructor: {
            Decl d;
            d.k = Decl::Proc;
            d.pos = t_.pos;
            d.routine = routineHeader();
            out.push_back(d);
            // The Decl is pushed before the body is read and shares the Routine pointer, so a
            // failing body leaves the routine in out; forward routines get no body.
            if (!d.routine->forward) routineBody(*d.routine);
            break;
        }
        case Tk::Label: fail(QStringLiteral("Labels and goto are not supported"));
        // At the top the caller reads the clause; inside a routine it is an error.
        case Tk::Uses: if (!global) fail(QStringLiteral("'uses' is only allowed at the top")); return;
        default: return;
        }
    }
}

void Parser::varSection(std::vector<Decl>& out)
{
    // Each group "a, b: T = value;" becomes one Decl holding every name.
    while (t_.k == Tk::Ident) {
        Decl d;
        d.k = Decl::Var;
        d.pos = t_.pos;
        d.names << ident();
        while (accept(Tk::Comma)) d.names << ident();
        expect(Tk::Colon);
        d.type = typeSpec();
        // The value is read against the declared type, so lists and record values may be accepted.
        if (accept(Tk::Eq)) d.init = typedInit(d.type);
        expect(Tk::Semi);
        out.push_back(std::move(d));
    }
}

void Parser::constSection(std::vector<Decl>& out)
{
    // One name per constant; with ": T" the value is read as typed, otherwise as a plain
    // expression.
    while (t_.k == Tk::Ident) {
        Decl d;
        d.k = Decl::Const;
        d.pos = t_.pos;
        d.names << ident();
        if (accept(Tk::Colon)) d.type = typeSpec();
        expect(Tk::Eq);
        d.init = d.type ? typedInit(d.type) : expr();
        expect(Tk::Semi);
        out.push_back(std::move(d));
    }
}

void Parser::typeSection(std::vector<Decl>& out)
{
    while (t_.k == Tk::Ident) {
        Decl d;
        d.k = Decl::Type;
        d.pos = t_.pos;
        d.names << ident();
        expect(Tk::Eq);
        d.type = typeSpec();
        expect(Tk::Semi);
        out.push_back(std::move(d));
    }
}

TypeSpecP Parser::typeSpec()
{
    // Counted as nesting since element, field and result types recurse.
    enter(); Guard g{*this};
    auto ts = std::make_shared<TypeSpec>();
    ts->pos = t_.pos;
    // 'packed' is accepted and has no effect.
    accept(Tk::Packed);
    switch (t_.k) {
    case Tk::Array:
        advance();
        if (accept(Tk::LBrack)) {
            ts->k = TypeSpec::Array;
            do {
                NodeP lo = simple();
                // array[1..10, Color] gives ranges {1, 10} and {null, Color}: a lone type keeps
                // its bound in the second slot.
                if (accept(Tk::DotDot)) ts->ranges.push_back({lo, simple()});
                else ts->ranges.push_back({nullptr, lo}); // array[TEnum] or array[Byte]
            } while (accept(Tk::Comma));
            expect(Tk::RBrack);
        } else {
            // "array of T" without brackets is a dynamic array.
            ts->k = TypeSpec::DynArray;
        }
        expect(Tk::Of);
        // "array of const" gets an element type named Variant.
        if (ts->k == TypeSpec::DynArray && accept(Tk::Const)) {
            ts->elem = std::make_shared<TypeSpec>();
            ts->elem->name = QStringLiteral("Variant");
        } else {
            ts->elem = typeSpec();
        }
        return ts;
    case Tk::Set:
        advance();
        expect(Tk::Of);
        ts->k = TypeSpec::Set;
        ts->elem = typeSpec();
        return ts;
    case Tk::LParen:
        advance();
        ts->k = TypeSpec::Enum;
        // Enum names in order of writing.
        do { ts->items << ident(); } while (accept(Tk::Comma));
        expect(Tk::RParen);
        return ts;
    case Tk::Record: recordFields(*ts); return ts;
    // fail() never returns, so no case falls through.
    case Tk::Class: case Tk::Object: fail(QStringLiteral("Class declarations are not supported"));
    case Tk::Caret: fail(QStringLiteral("Pointers are not supported"));
    case Tk::File: fail(QStringLiteral("File types are not supported"));
    // Procedural types: parameters, a result for function, and an optional "of object" read and
    // ignored.
    case Tk::Procedure: case Tk::Function: {
        const bool fn = t_.k == Tk::Function;
        advance();
        ts->k = TypeSpec::ProcType;
        if (t_.k == Tk::LParen) params(ts->params);
        if (fn) { expect(Tk::Colon); ts->elem = typeSpec(); }
        if (accept(Tk::Of)) expect(Tk::Object);
        return ts;
    }
    case Tk::Ident: {
        // Either a type name or the lower bound of a subrange such as Low..High.
        const Token first = t_;
        advance();
        if (t_.k != Tk::DotDot) {
            ts->name = first.text;
            // The size in string[20] is read and dropped.
            if (accept(Tk::LBrack)) { simple(); expect(Tk::RBrack); } // string[20]
            return ts;
        }
        // The bound already consumed becomes a Name node; an identifier lower bound must therefore
        // stand alone before '..'.
        ts->lo = node(N::Name, first.pos);
        ts->lo->s = first.text;
        advance();
        ts->k = TypeSpec::Subrange;
        ts->hi = simple();
        return ts;
    }
    default:
        // Subranges starting with a literal or sign, such as 1..10, 'a'..'z' or -5..5.
        ts->k = TypeSpec::Subrange;
        ts->lo = simple();
        expect(Tk::DotDot);
        ts->hi = simple();
        return ts;
    }
}

// record a, b: Integer; s: string; end
void Parser::recordFields(TypeSpec& ts)
{
    // Skips 'record'.
    advance();
    ts.k = TypeSpec::Record;
    while (t_.k != Tk::End) {
        if (t_.k == Tk::Case) fail(QStringLiteral("Variant parts of records are not supported"));
        if (t_.k == Tk::Procedure || t_.k == Tk::Function || t_.k == Tk::Constructor || t_.k == Tk::Property)
            fail(QStringLiteral("Records with methods are not supported"));
        Param f;
        // Fields reuse Param, one entry per "a, b: T" group.
        f.names << ident();
        while (accept(Tk::Comma)) f.names << ident();
        expect(Tk::Colon);
        f.type = typeSpec();
        ts.params.push_back(std::move(f));
        // The ';' before 'end' may be left out; without it the list ends and expect(End) reports
        // anything else.
        if (!accept(Tk::Semi)) break;
    }
    expect(Tk::End);
}

std::shared_ptr<Routine> Parser::routineHeader()
{
    auto r = std::make_shared<Routine>();
    r->pos = t_.pos;
    // Procedures, constructors and destructors start as non-functions.
    r->isFunc = t_.k == Tk::Function;
    advance();
    r->name = ident();
    // Dotted names such as TFoo.Bar are refused.
    if (t_.k == Tk::Dot) fail(QStringLiteral("Class declarations are not supported"));
    if (t_.k == Tk::LParen) params(r->params);
    // A procedure written with ": T" becomes a function, and a function must give its result type.
    if (r->isFunc || t_.k == Tk::Colon) {
        expect(Tk::Colon);
        r->result = typeSpec();
        r->isFunc = true;
    }
    expect(Tk::Semi);
    // calling conventions and the like carry no meaning here
    while (t_.k == Tk::Ident) {
        if (isWord(t_, "forward")) r->forward = true;
        else if (isWord(t_, "overload")) r->overload = true;
        else if (!isWord(t_, "stdcall") && !isWord(t_, "register")
                 && !isWord(t_, "cdecl") && !isWord(t_, "inline"))
            break;
        advance();
        expect(Tk::Semi);
    }
    return r;
}

void Parser::routineBody(Routine& r)
{
    enter(); Guard g{*this};
    // Local declarations go into the routine, where 'uses' is refused.
    declarations(r.decls, false);
    if (t_.k != Tk::Begin) expected("'begin'");
    r.body = node(N::Compound, t_.pos);
    compoundInto(r.body);
    // The ';' after the routine's 'end'.
    expect(Tk::Semi);
}

void Parser::params(std::vector<Param>& out)
{
    // "()" gives no parameters.
    expect(Tk::LParen);
    if (accept(Tk::RParen)) return;
    do {
        Param p;
        // Modes: 0 value, 1 var, 2 const, 3 out.
        if (accept(Tk::Var)) p.mode = 1;
        else if (accept(Tk::Const)) p.mode = 2;
        else if (accept(Tk::Out)) p.mode = 3;
        p.names << ident();
        while (accept(Tk::Comma)) p.names << ident();
        // The type is optional, so an untyped var or const parameter keeps a null type.
        if (accept(Tk::Colon)) {
            // In a parameter "array of T" is an open array, not the dynamic array typeSpec would
            // give.
            if (t_.k == Tk::Array) {
                const Pos at = t_.pos;
                advance();
                expect(Tk::Of);
                p.type = std::make_shared<TypeSpec>();
                p.type->k = TypeSpec::OpenArray;
                p.type->pos = at;
                if (accept(Tk::Const)) { p.type->elem = std::make_shared<TypeSpec>(); p.type->elem->name = QStringLiteral("Variant"); }
                else p.type->elem = typeSpec();
            } else {
                p.type = typeSpec();
            }
        }
        // "= expr" sets a default value.
        if (accept(Tk::Eq)) p.def = expr();
        out.push_back(std::move(p));
    } while (accept(Tk::Semi));
    expect(Tk::RParen);
}

NodeP Parser::compound()
{
    NodeP n = node(N::Compound, t_.pos);
    compoundInto(n);
    return n;
}

// begin ... end into n, each statement added once it is read whole.
void Parser::compoundInto(const NodeP& n)
{
    enter(); Guard g{*this};
    expect(Tk::Begin);
    // A missing ';' between statements is reported by statementList.
    statementList(n, Tk::End);
    expect(Tk::End);
}

void Parser::statementList(NodeP into, Tk end1, Tk end2)
{
    // A ';' just before the end token leads to one more statement(), which returns an Empty node:
    // "begin a; end" holds a and Empty.
    for (;;) {
        into->kids.push_back(statement());
        if (accept(Tk::Semi)) continue;
        // end2 equal to Eof means only end1 closes the list.
        if (t_.k == end1 || (end2 != Tk::Eof && t_.k == end2)) return;
        expected("';'");
    }
}

NodeP Parser::statement()
{
    // Counted as nesting, since statements hold statements.
    enter(); Guard g{*this};
    const Pos at = t_.pos;
    switch (t_.k) {
    case Tk::Begin: return compound();
    case Tk::If: return ifStmt();
    case Tk::While: {
        advance();
        NodeP n = node(N::While, at);
        n->kids.push_back(expr());
        expect(Tk::Do);
        n->kids.push_back(statement());
        return n;
    }
    case Tk::Repeat: {
        advance();
        // repeat needs no begin: its statements gather in a Compound.
        NodeP body = node(N::Compound, at);
        statementList(body, Tk::Until);
        expect(Tk::Until);
        NodeP n = node(N::Repeat, at);
        // Kids: the body, then the condition.
        n->kids = {body, expr()};
        return n;
    }
    case Tk::For: return forStmt();
    case Tk::Case: return caseStmt();
    case Tk::Try: return tryStmt();
    case Tk::With: return withStmt();
    case Tk::Raise: {
        advance();
        NodeP n = node(N::Raise, at);
        // A bare raise, followed by a token that ends a statement, has no kids.
        if (t_.k != Tk::Semi && t_.k != Tk::End && t_.k != Tk::Else && t_.k != Tk::Until
            && t_.k != Tk::Except && t_.k != Tk::Finally)
            n->kids.push_back(expr());
        return n;
    }
    case Tk::Goto: fail(QStringLiteral("Labels and goto are not supported"));
    // Empty statement; the token is left for the caller.
    case Tk::Semi: case Tk::End: case Tk::Until: case Tk::Else: case Tk::Except: case Tk::Finally:
        return node(N::Empty, at);
    default: break;
    }
    // Recognised as words, so a name spelled break or continue cannot start an assignment or call.
    if (isWord(t_, "break") || isWord(t_, "continue")) {
        NodeP n = node(isWord(t_, "break") ? N::Break : N::Continue, at);
        advance();
        return n;
    }
    if (isWord(t_, "exit")) {
        advance();
        NodeP n = node(N::Exit, at);
        // exit, exit() and exit(value) are all accepted.
        if (accept(Tk::LParen)) {
            if (t_.k != Tk::RParen) n->kids.push_back(expr());
            expect(Tk::RParen);
        }
        return n;
    }
    if (t_.k != Tk::Ident && t_.k != Tk::Inherited && t_.k != Tk::LParen && t_.k != Tk::HostRef)
        expected("statement");
    // The target or call is read as a simple expression, so a relational operator after it is left
    // unread and reported by the caller.
    NodeP lhs = simple();
    if (accept(Tk::Assign)) {
        NodeP n = node(N::Assign, at);
        n->kids = {lhs, expr()};
        return n;
    }
    // A bare name without ":=" also becomes a call statement.
    NodeP n = node(N::CallStmt, at);
    n->kids.push_back(lhs);
    return n;
}

NodeP Parser::ifStmt()
{
    NodeP n = node(N::If, t_.pos);
    advance();
    n->kids.push_back(expr());
    expect(Tk::Then);
    n->kids.push_back(statement());
    // The inner statement() takes an 'else' first, so it belongs to the nearest 'if'.
    if (accept(Tk::Else)) n->kids.push_back(statement());
    return n;
}

NodeP Parser::forStmt()
{
    NodeP n = node(N::For, t_.pos);
    advance();
    n->s = ident();
    // "for x in list do" marks op In and has kids list and body.
    if (accept(Tk::In)) {
        n->op = Tk::In;
        n->kids.push_back(expr());
        expect(Tk::Do);
        n->kids.push_back(statement());
        return n;
    }
    expect(Tk::Assign);
    n->kids.push_back(expr());
    // Kids are start, end and body; op Downto marks counting down.
    if (accept(Tk::Downto)) n->op = Tk::Downto;
    else expect(Tk::To);
    n->kids.push_back(expr());
    expect(Tk::Do);
    n->kids.push_back(statement());
    return n;
}

NodeP Parser::caseStmt()
{
    NodeP n = node(N::Case, t_.pos);
    advance();
    n->kids.push_back(expr());
    expect(Tk::Of);
    // "case x of else ... end" with no arms is allowed.
    while (t_.k != Tk::Else && t_.k != Tk::End) {
        NodeP arm = node(N::CaseArm, t_.pos);
        do {
            // Labels are full expressions; "1, 3..5: s" gives an arm with kids s, 1 and Range(3,
            // 5).
            NodeP lo = expr();
            if (accept(Tk::DotDot)) {
                NodeP r = node(N::Range, lo->pos);
                r->kids = {lo, expr()};
                lo = r;
            }
            arm->kids.push_back(lo);
        } while (accept(Tk::Comma));
        expect(Tk::Colon);
        // The statement goes in front once the labels are read.
        arm->kids.insert(arm->kids.begin(), statement());  // kid 0: the statement
        n->kids.push_back(arm);
        // The ';' after the last arm may be left out.
        if (!accept(Tk::Semi)) break;
    }
    if (accept(Tk::Else)) {
        NodeP els = node(N::Compound, t_.pos);
        // The else part may hold several statements and is the last kid, marked by s.
        statementList(els, Tk::End);
        n->s = QStringLiteral("else");
        n->kids.push_back(els);
    }
    expect(Tk::End);
    return n;
}

NodeP Parser::tryStmt()
{
    const Pos at = t_.pos;
    advance();
    NodeP body = node(N::Compound, at);
    // The try block ends at whichever of 'except' or 'finally' comes.
    statementList(body, Tk::Except, Tk::Finally);
    if (accept(Tk::Finally)) {
        NodeP fin = node(N::Compound, t_.pos);
        statementList(fin, Tk::End);
        expect(Tk::End);
        NodeP n = node(N::TryFinally, at);
        n->kids = {body, fin};
        return n;
    }
    expect(Tk::Except);
    NodeP n = node(N::TryExcept, at);
    n->kids.push_back(body);
    if (isWord(t_, "on")) {
        while (isWord(t_, "on")) {
            NodeP on = node(N::On, t_.pos);
            advance();
            // "on E: Exception do" sets s to E and s2 to Exception; "on Exception do" sets only
            // s2.
            QString first = ident();
            if (accept(Tk::Colon)) { on->s = first; on->s2 = ident(); }
            else on->s2 = first;
            expect(Tk::Do);
            on->kids.push_back(statement());
            n->kids.push_back(on);
            // The ';' after the last handler may be left out.
            if (!accept(Tk::Semi)) break;
        }
        if (accept(Tk::Else)) {
            NodeP els = node(N::Compound, t_.pos);
            statementList(els, Tk::End);
            n->s = QStringLiteral("else");
            n->kids.push_back(els);
        }
    } else {
        // Without handlers the except part is one Compound marked "all"; "except end" gives one
        // Empty statement.
        NodeP all = node(N::Compound, t_.pos);
        statementList(all, Tk::End);
        n->s = QStringLiteral("all");
        n->kids.push_back(all);
    }
    expect(Tk::End);
    return n;
}

NodeP Parser::withStmt()
{
    NodeP n = node(N::With, t_.pos);
    advance();
    // Kids: each with-expression, then the body last.
    do { n->kids.push_back(expr()); } while (accept(Tk::Comma));
    expect(Tk::Do);
    n->kids.push_back(statement());
    return n;
}

NodeP Parser::binaryLevel(bool (*isOp)(Tk), NodeP (Parser::*next)())
{
    NodeP a = (this->*next)();
    // The loop makes chains left-associative: a - b - c gives Binary(Binary(a, b), c).
    while (isOp(t_.k)) {
        NodeP n = node(N::Binary, a->pos);  // errors point at the start of the expression
        n->op = t_.k;
        advance();
        n->kids = {a, (this->*next)()};
        a = grown(n);
    }
    return a;
}

NodeP Parser::expr()
{
    // Only expr and factor count nesting; simple and term add none.
    enter(); Guard g{*this};
    return binaryLevel(isRelOp, &Parser::simple);
}

NodeP Parser::simple() { return binaryLevel(isAddOp, &Parser::term); }

NodeP Parser::term() { return binaryLevel(isMulOp, &Parser::factor); }

NodeP Parser::factor()
{
    enter(); Guard g{*this};
    const Pos at = t_.pos;
    // A unary operator takes a factor, so -a * b is (-a) * b; "not a = b" applies not to a first.
    if (t_.k == Tk::Not || t_.k == Tk::Minus || t_.k == Tk::Plus) {
        NodeP n = node(N::Unary, at);
        n->op = t_.k;
        advance();
        n->kids.push_back(factor());
        return grown(n);
    }
    if (accept(Tk::At)) {
        // @Name, or @ of a field or element (@Commands[i].Op)
        NodeP n = node(N::AddrOf, at);
        if (t_.k != Tk::Ident) expected("identifier");
        NodeP target = primary();
        // A plain name is stored in s with no kids; other targets stay as the kid.
        if (target->k == N::Name) n->s = target->s;
        else n->kids.push_back(target);
        return grown(n);
    }
    return primary();
}

NodeP Parser::primary()
{
    const Pos at = t_.pos;
    NodeP n;
    switch (t_.k) {
    // Number, nil and host literals return at once; strings, parentheses and names go on to the
    // postfix loop.
    case Tk::Int: n = node(N::IntLit, at); n->i = t_.i; advance(); return n;
    case Tk::Float: n = node(N::FloatLit, at); n->d = t_.d; advance(); return n;
    case Tk::Str: n = node(N::StrLit, at); n->s = t_.text; advance(); break;
    case Tk::Nil: advance(); return node(N::Nil, at);
    case Tk::HostRef: n = node(N::HostRef, at); n->s = t_.text; n->s2 = t_.text2; advance(); return n;
    case Tk::LBrack: return setCons();
    case Tk::LParen:
        advance();
        // Inside an initialiser "(Name:" starts a record value.
        if (initLists_ && t_.k == Tk::Ident && peek().k == Tk::Colon) return recordInit(at);
        n = expr();
        // A comma list is an initialiser list only inside an initialiser; elsewhere "(a, b)" fails
        // at expect(RParen).
        if (initLists_ && t_.k == Tk::Comma) {
            NodeP list = node(N::SetCons, at);
            list->s = QStringLiteral("init");
            list->kids.push_back(n);
            while (accept(Tk::Comma)) list->kids.push_back(expr());
            expect(Tk::RParen);
            return list;
        }
        expect(Tk::RParen);
        break;
    case Tk::Ident: n = node(N::Name, at); n->s = t_.text; advance(); break;
    case Tk::Inherited: fail(QStringLiteral("'inherited' needs class declarations, which are not supported"));
    default: expected("expression");
    }
    // Postfix parts apply left to right, each placed at its own token: a.b[1](x) gives
    // Call(Index(Member(a, b), 1), x).
    for (;;) {
        const Pos p = t_.pos;
        if (accept(Tk::Dot)) {
            NodeP m = node(N::Member, p);
            m->s = ident();
            m->kids.push_back(n);
            n = grown(m);
        } else if (t_.k == Tk::LBrack) {
            advance();
            NodeP m = node(N::Index, p);
            m->kids.push_back(n);
            do { m->kids.push_back(expr()); } while (accept(Tk::Comma));
            expect(Tk::RBrack);
            n = grown(m);
        } else if (t_.k == Tk::LParen) {
            advance();
            NodeP m = node(N::Call, p);
            m->kids.push_back(n);
            if (t_.k != Tk::RParen) {
                do { m->kids.push_back(callArgument()); } while (accept(Tk::Comma));
            }
            expect(Tk::RParen);
            n = grown(m);
        } else if (t_.k == Tk::Caret) {
            fail(QStringLiteral("Pointers are not supported"));
        } else {
            return n;
        }
    }
}

// An argument, with the width and decimals Write, WriteLn and Str take
// (x:8, x:8:2); the compiler refuses them elsewhere.
NodeP Parser::callArgument()
{
    NodeP e = expr();
    if (t_.k != Tk::Colon) return e;
    NodeP f = node(N::Format, t_.pos);
    f->kids.push_back(e);
    while (f->kids.size() < 3 && accept(Tk::Colon)) f->kids.push_back(expr());
    return grown(f);
}

// The value of a typed constant or an initialised variable. Whether a named
// type is an array is not known here: a parenthesised list is taken as one.
NodeP Parser::typedInit(const TypeSpecP& type)
{
    // Array types read through arrayInit, whatever initLists_ holds.
    if (type->k == TypeSpec::Array) return arrayInit();
    const bool saved = initLists_;
    // The flag is saved and restored, so a nested read keeps the outer setting afterwards.
    initLists_ = type->k == TypeSpec::Named || type->k == TypeSpec::Record;
    NodeP n = expr();
    initLists_ = saved;
    return n;
}

// ('a', 'b') and ((1, 2), (3, 4)) for typed array constants; elements may
// be records.
NodeP Parser::arrayInit()
{
    // An element without '(' is a plain expression.
    if (t_.k != Tk::LParen) return expr();
    enter(); Guard g{*this};
    const Pos at = t_.pos;
    advance();
    if (t_.k == Tk::Ident && peek().k == Tk::Colon) return recordInit(at);
    NodeP n = node(N::SetCons, at);
    n->s = QStringLiteral("init");
    // Each level becomes an "init" SetCons: ((1, 2), (3, 4)) gives init{init{1, 2}, init{3, 4}},
    // and (5) gives init{5}.
    do { n->kids.push_back(arrayInit()); } while (accept(Tk::Comma));
    expect(Tk::RParen);
    return n;
}

// (Lo: 1; Hi: 2) for a typed record constant, its '(' read: a list of
// field := value pairs. A value may be a list or a record again.
NodeP Parser::recordInit(const Pos& at)
{
    enter(); Guard g{*this};
    NodeP n = node(N::SetCons, at);
    n->s = QStringLiteral("record");
    const bool saved = initLists_;
    // Field values may be lists or records again.
    initLists_ = true;
    while (t_.k != Tk::RParen) {
        NodeP field = node(N::Assign, t_.pos);
        NodeP name = node(N::Name, t_.pos);
        name->s = ident();
        expect(Tk::Colon);
        // Each pair is an Assign of a Name and its value.
        field->kids = {name, expr()};
        n->kids.push_back(field);
        // The ';' after the last pair may be left out.
        if (!accept(Tk::Semi)) break;
    }
    initLists_ = saved;
    expect(Tk::RParen);
    return n;
}

NodeP Parser::setCons()
{
    NodeP n = node(N::SetCons, t_.pos);
    expect(Tk::LBrack);
    // "[]" gives a SetCons with no kids.
    if (accept(Tk::RBrack)) return n;
    do {
        NodeP e = expr();
        // "a..b" becomes a Range kid.
        if (accept(Tk::DotDot)) {
            NodeP r = node(N::Range, e->pos);
            r->kids = {e, expr()};
            e = r;
        }
        n->kids.push_back(e);
    } while (accept(Tk::Comma));
    expect(Tk::RBrack);
    return n;
}

} // namespace kestro::pascal
