#pragma once
// Walks the syntax tree, checks types and emits compact code: variables are
// slots, calls are function indices, registered names are externs.

#include "ast.h"
#include "registry.h"
#include "opcodes.h"

#include <QSet>
#include <deque>

namespace kestro::pascal {

class Compiler {
public:
    // regs: the engine's registrations first, then its parents'.
    Compiler(Program& prog, RegistryChain regs, bool hostRefs);
    void compileProgram(const ProgramAst& ast);
    int compileExpression(const NodeP& e);     // a new function returning the value as Variant
    // Expression-only compiling: no methods, no property reads of objects,
    // no script routines, no intrinsics that change a variable, no native
    // function with var parameters, and only the natives `mayCall` allows
    // (lower-case names). A refused name is a compile error naming it.
    void setExpressionOnly(std::function<bool(const QString&)> mayCall) { mayCall_ = std::move(mayCall); }
    // The error to report for a program whose reading or compiling failed
    // with `found`: the first by position in the file, found by compiling
    // again what stands before it (ast may be what was read before a
    // reading error).
    static CompileError firstError(const ProgramAst& ast, const RegistryChain& regs, bool hostRefs, CompileError found);

private:
    struct Sym {
        enum K { Var, Const, Type, Routine, Intrinsic } k = Var;
        TypeP type;
        int slot = 0, level = 0;
        bool byRef = false;
        Value val;
        int fn = -1;
        std::vector<int> overloads;   // every function of an overloaded routine, fn first
    };
    struct Scope {
        QHash<QString, Sym> syms;
        Scope* parent = nullptr;
        int level = 0;
    };
    struct Loop { std::vector<int> breaks, continues; size_t tryDepth; };
    // An argument passed to a var parameter through a temporary, stored back after the call.
    struct WriteBack { NodeP target; int tmp; bool rebase = false; std::int64_t low = 0; TypeP type; };
    struct TryCtx { NodeP finallyBody; int excSlot = -1; };
    // What `with` opened: a hidden variable holding the object, or the
    // place of the record (its indices taken once).
    struct WithItem { NodeP place; TypeP type; };
    struct FnState {
        int index = 0;
        int level = 0;
        int depth = 0;
        std::vector<Loop> loops;
        std::vector<TryCtx> tries;
        std::vector<int> handlerExc;   // exception slots of enclosing handlers, for `raise;`
        std::vector<WithItem> withs;
        int lastOp = -1;       // start of the last instruction, for fusing
        int prevOp = -1;       // and of the one before it
        int lastLabel = -1;    // last position a jump may land on
    };

    Function& fn() { return prog_.fns[size_t(st_->index)]; }
    void put(int op, std::initializer_list<std::int32_t> operands = {}, int effect = 99);
    int here() const;
    int label();
    bool fuse(int op, std::initializer_list<std::int32_t> operands);
    void fuseLocal();
    int jump(int op);
    void patch(int at, int target = -1);
    void adjust(int n);
    int temp(const TypeP& t);
    Sym variable(const TypeP& t, int level);
    int constant(const Value& v);
    int externIndex(Extern::K k, const QString& name);
    int position(const Pos& p);
    [[noreturn]] void fail(const QString& msg, const Pos& p);

    // declarations
    void declare(const std::vector<Decl>& decls, Scope* scope, std::vector<std::pair<std::shared_ptr<Routine>, Scope*>>& bodies);
    void declareOne(const Decl& d, Scope* scope, std::vector<std::pair<std::shared_ptr<Routine>, Scope*>>& bodies);
    void declareRoutine(const std::shared_ptr<Routine>& r, Scope* scope, std::vector<std::pair<std::shared_ptr<Routine>, Scope*>>& bodies);
    Function routineFunction(const std::shared_ptr<Routine>& r, Scope* scope);
    void compileBody(const std::shared_ptr<Routine>& r, Scope* parent);
    void checkBodies(const Scope* scope, const Pos& at);
    TypeP resolveType(const TypeSpecP& ts, Scope* scope);
    TypeP namedType(const QString& name, Scope* scope, bool lenient);
    bool constEval(const NodeP& e, Value& v, TypeP& t);
    bool constCall(const NodeP& e, Value& v, TypeP& t);
    TypeP recordType(const TypeSpecP& ts, Scope* scope);
    TypeP procType(const TypeSpecP& ts, Scope* scope);
    bool constInit(const NodeP& e, const TypeP& t, Value& v);

    // lookup
    Sym* find(const QString& name);
    bool boundOutside(const QString& name);
    TypeP staticType(const NodeP& n);
    TypeP typeOf(const NodeP& e);
    bool findRegistered(const QString& lower, Sym& out);
    bool constructsClass(const QString& name, const QString& member) const;
    const NativeFunction* findNative(const QString& lower) const;
    const ClassInfo* findClass(const QString& lower) const;
    const MemberInfo* findMember(const QString& cls, const QString& name) const;

    // places: hidden variables hold what must be evaluated once
    NodeP hidden(const TypeP& t, const Pos& at);
    NodeP held(const NodeP& e);
    NodeP pinned(const NodeP& target);
    struct PathStep { NodeP index; int field = -1; TypeP container; };
    bool placePath(const NodeP& target, Sym*& root, std::vector<PathStep>& steps, TypeP& type);
    TypeP fieldRead(const NodeP& member, const TypeP& record);

    // inside `with`: a name the object has
    NodeP withBound(const NodeP& n);
    void withChoice(const NodeP& choice, const std::function<void(const NodeP&)>& alternative);
    TypeP withChoiceValue(const NodeP& choice);

    // statements
    void statement(const NodeP& n);
    void statementCode(const NodeP& n);
    void callStatement(const NodeP& e);
    void block(const NodeP& n);
    void assign(const NodeP& n);
    bool addTo(const NodeP& lhs, const NodeP& rhs);
    bool sideEffectFree(const NodeP& n);
    void storeTo(const NodeP& target, const TypeP& valueType, const Pos& at);
    void forStmt(const NodeP& n);
    void forIn(const NodeP& n);
    void caseStmt(const NodeP& n);
    void tryExcept(const NodeP& n);
    void tryFinally(const NodeP& n);
    void raiseStmt(const NodeP& n);
    void withStmt(const NodeP& n);
    void leaveTries(size_t downTo);
    void exitStmt(const NodeP& n);

    // expressions
    TypeP expr(const NodeP& n);
    void exprTo(const NodeP& n, const TypeP& t);
    void coerce(const TypeP& from, const TypeP& to, const Pos& at);
    void convert(const TypeP& from, const TypeP& to, const Pos& at);
    TypeP literal(const NodeP& n);
    TypeP name(const NodeP& n);
    TypeP loadSym(const Sym& s, const Pos& at);
    TypeP binary(const NodeP& n);
    TypeP unary(const NodeP& n);
    TypeP compare(const NodeP& n);
    TypeP inExpr(const NodeP& n);
    TypeP setCons(const NodeP& n, const TypeP& want);
    TypeP wideSetCons(const NodeP& n, const TypeP& want);
    void ordinalItem(const NodeP& e);
    bool constSet(const NodeP& e, Value& v, TypeP& t);
    TypeP arrayCons(const NodeP& n, const TypeP& elem);
    TypeP index(const NodeP& n);
    TypeP member(const NodeP& n);
    TypeP call(const NodeP& n, bool statement);
    TypeP callRoutine(const Sym& s, const std::vector<NodeP>& args, const Pos& at);
    int overloadFor(const Sym& s, const std::vector<NodeP>& args, const Pos& at);
    TypeP procValue(const NodeP& n, const TypeP& want);
    TypeP routineValue(const Sym& s, const TypeP& want, const Pos& at, bool address);
    TypeP procVariableType(const NodeP& n);
    NodeP addressed(const NodeP& addrOf);
    int routineFor(const Sym& s, const TypeP& want, const Pos& at, bool address);
    bool constRoutine(const NodeP& e, const TypeP& t, Value& v);
    TypeP callProc(const NodeP& callee, const TypeP& sig, const std::vector<NodeP>& args, const Pos& at);
    bool writeCall(const QString& lower, const std::vector<NodeP>& args, const Pos& at);
    void textArgument(const NodeP& a);
    TypeP callNative(const QString& lower, const std::vector<NodeP>& args, const Pos& at);
    TypeP callMethod(const NodeP& obj, const QString& name, const std::vector<NodeP>& args, const Pos& at);
    void pushArgs(const std::vector<ParamInfo>& params, const std::vector<NodeP>& args, const Pos& at,
                  std::vector<WriteBack>& writeBack, bool native = false);
    void writeBack(const std::vector<WriteBack>& wb);
    bool intrinsic(const QString& lower, const std::vector<NodeP>& args, const Pos& at, TypeP& result);
    bool typecast(const QString& lower, const std::vector<NodeP>& args, const Pos& at, TypeP& result);
    bool pushRef(const NodeP& arg);
    TypeP objectType(const TypeP& t) const;
    bool isObjectLike(const TypeP& t) const;

    Program& prog_;
    RegistryChain regs_;
    bool hostRefs_;
    std::function<bool(const QString&)> mayCall_;
    void refuseInExpression(const QString& name, const Pos& at);
    std::deque<Scope> scopes_;
    Scope* scope_ = nullptr;
    FnState* st_ = nullptr;
    QHash<QString, int> constIndex_;
    QHash<QString, int> externIndex_;
    std::deque<Sym> hidden_;            // named "$<index>"; never in a scope
    QSet<int> unbodied_;                 // functions declared forward, still without a body
    bool evaluating_ = false;           // compileExpression: no hidden variables
    // Looking for an error before `cutoff_` only: what starts at or after it
    // is declared where it can be (later names stay known) but not compiled,
    // and errors at or after it are passed over.
    bool partial_ = false;
    Pos cutoff_;
    bool beforeCutoff(const Pos& p) const;
};

} // namespace kestro::pascal
