#pragma once
// Turns source text into tokens. Keeps a stack of sources so that include
// directives and `uses 'file'` read on from another file transparently.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

namespace kestro::pascal {

enum class Tk : std::uint8_t {
    Eof, EndUses, Ident, Int, Float, Str, HostRef,
    Plus, Minus, Star, Slash, Eq, Ne, Lt, Gt, Le, Ge, Assign, Dot, DotDot,
    Comma, Semi, Colon, LParen, RParen, LBrack, RBrack, At, Caret,
    // keywords
    And, Array, As, Begin, Case, Class, Const, Constructor, Destructor, Div, Do,
    Downto, Else, End, Except, File, Finally, For, Function, Goto, If, In,
    Inherited, Is, Label, Mod, Nil, Not, Object, Of, Or, Packed, Procedure,
    Program, Property, Raise, Record, Repeat, Set, Shl, Shr, Then, To, Try,
    Type, Unit, Until, Uses, Var, While, With, Xor, Out
};

struct Pos {
    int unit = 0, line = 1, col = 1;
};

struct Token {
    Tk k = Tk::Eof;
    Pos pos;
    QString text;      // identifier as written, string value, host reference name
    QString text2;     // host reference field
    std::int64_t i = 0;
    double d = 0;
};

// Thrown by the lexer, parser and compiler; becomes the engine's error text.
struct CompileError {
    QString message;
    Pos pos;
};

class Lexer {
public:
    Lexer(QStringList* units, QStringList includePath);
    void pushSource(const QString& text, const QString& unitName, bool isUses = false);
    void includeFile(const QString& name, const Pos& at, bool isUses);
    Token next();
    bool lenientQuotes = false;   // a lone quote reads as an empty text (signatures)

private:
    struct Src {
        QString text;
        int at = 0, line = 1, col = 1, unit = 0;
        bool isUses = false;
    };
    QChar peek(int ahead = 0) const;
    QChar get();
    bool skipBlank();
    void directive(const QString& body, const Pos& at);
    Token number(const Pos& at);
    Token string(const Pos& at);
    bool hostRef(Token& t, const Pos& at);
    Src& cur() { return stack_.back(); }
    const Src& cur() const { return stack_.back(); }

    std::vector<Src> stack_;
    QStringList* units_;
    QStringList includePath_;
};

const char* tokenText(Tk k);

} // namespace kestro::pascal
