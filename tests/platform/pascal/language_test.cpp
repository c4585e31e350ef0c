// One small program per language item, with the output it must print or
// the error it must report.

#include "harness.h"
#include "platform/pascal/stdlib/Library.h"

#include <gtest/gtest.h>

using namespace kestro::pascal;
using namespace kestro::pascal::test;

namespace {

// One table-driven program: a name used in failure messages and as the test name, a source, and
// what the run must produce.
struct Case {
    // caseName turns this into the test name; every character that is not a letter or digit
    // becomes '_'.
    const char* name;
    const char* source;
    // With '!', only the error text is compared and output is not checked. Compile errors read
    // 'line:col: message' and run-time ones 'Class: message @line:col'.
    const char* expected;   // output, or the error text when it starts with '!'
};

// Every entry runs in its own engine. 2147483647 + 1 kept in an Integer prints -2147483648, but in
// an Int64 it prints 2147483648. -1 shr 1 gives 2147483647 because the shift works on the 32 bits
// unsigned. With a = -2147483648, a mod 3 gives -2, keeping the dividend's sign, and 2147483647
// mod -7 gives 1. A Byte at 255 plus 1 stored back is 0, yet b * 2 with b = 200 prints 400, since
// only assignment narrows.
const Case kCases[] = {
    {"empty program", "begin end.", ""},
    {"text after the final end is ignored", "begin WriteLn('x') end.\n notes: 'unterminated { ", "x\n"},
    {"program header and comments",
     "program P; // line\n{ brace } (* paren *)\nbegin WriteLn('x') end.", "x\n"},
    {"case-insensitive names", "VAR Abc: INTEGER; BEGIN abc := 3; WRITELN(ABC) END.", "3\n"},
    {"keywords in any case", "Var i: Integer; BeGiN FOR i := 1 To 2 dO WriteLn(i); iF i = 2 THEN WriteLn('two') EnD.",
     "1\n2\ntwo\n"},
    {"names that begin like a keyword or are longer than any",
     "var beginning, endx, _do, constructors, destructorx: Integer;\n"
     "begin beginning := 1; endx := 2; _do := 3; constructors := 4; destructorx := 5;\n"
     "WriteLn(beginning + endx + _do + constructors + destructorx) end.", "15\n"},
    {"names beyond ASCII are names, never keywords", "var Größe, Énd: Integer; begin GRößE := 5; ÉND := 1; WriteLn(größe + Énd) end.",
     "6\n"},
    {"integer wraps at 32 bits", "var i: Integer; begin i := 2147483647; i := i + 1; WriteLn(i) end.", "-2147483648\n"},
    {"adding to a variable in place wraps Integer and keeps Int64",
     "var i, k: Integer; l: Int64; begin k := 1; i := 2147483647; l := i; i := i + k; l := l + k;\n"
     "WriteLn(i, ' ', l); i := i - k; l := l - 2 * k; WriteLn(i, ' ', l) end.", "-2147483648 2147483648\n2147483647 2147483646\n"},
    {"an addend that changes the variable adds to its old value",
     "var n: Integer; function Bump: Integer; begin n := 100; Result := 1 end;\nbegin n := 1; n := n + Bump; WriteLn(n) end.", "2\n"},
    {"int64 keeps its range", "var i: Int64; begin i := 2147483647; i := i + 1; WriteLn(i) end.", "2147483648\n"},
    {"hex literal and shifts", "begin WriteLn($FF, ' ', 1 shl 4, ' ', 256 shr 2) end.", "255 16 64\n"},
    {"shr of a negative Integer is a 32-bit shift", "var i: Integer; begin i := -1; WriteLn(i shr 1, ' ', i shr 31) end.", "2147483647 1\n"},
    {"div mod and float division", "begin WriteLn(7 div 2, ' ', 7 mod 3, ' ', 7 / 2) end.", "3 1 3.5\n"},
    {"mod by a constant keeps the dividend's sign across the Integer range",
     "var a: Integer; begin a := -2147483647 - 1;\n"
     "WriteLn(a mod 3, ' ', a mod 2147483647, ' ', a mod 1, ' ', a mod 65536);\n"
     "a := 2147483647; WriteLn(a mod 1000003, ' ', a mod -7, ' ', a mod 65536, ' ', a mod 2);\n"
     "a := -1; WriteLn(a mod 2, ' ', a mod 1000003); a := -1000003; WriteLn(a mod 1000003, ' ', a mod 1000002) end.",
     "-2 -1 0 0\n477206 1 65535 1\n-1 -1\n0 -1\n"},
    // every constant divisor form against the same divisor held in a variable
    {"mod by a constant agrees with mod by a variable",
     "function Check(seed: Integer): Integer;\nvar a, i, k, r, bad: Integer; l: Int64;\nbegin bad := 0; a := seed;\n"
     "  for i := 1 to 20000 do begin\n    a := a * 1103515245 + 12345;\n"
     "    k := 2; if a mod 2 <> a mod k then bad := bad + 1;\n"
     "    k := 3; if a mod 3 <> a mod k then bad := bad + 1;\n"
     "    k := 7; if a mod 7 <> a mod k then bad := bad + 1;\n"
     "    k := 10; if a mod 10 <> a mod k then bad := bad + 1;\n"
     "    k := 641; if a mod 641 <> a mod k then bad := bad + 1;\n"
     "    k := 1000003; if a mod 1000003 <> a mod k then bad := bad + 1;\n"
     "    k := 1073741824; if a mod 1073741824 <> a mod k then bad := bad + 1;\n"
     "    k := 2147483647; if a mod 2147483647 <> a mod k then bad := bad + 1;\n"
     "    k := -3; if a mod -3 <> a mod k then bad := bad + 1;\n"
     "    k := -2147483647; if a mod -2147483647 <> a mod k then bad := bad + 1;\n"
     "    k := 2147483646; if (a + 1) mod 2147483646 <> (a + 1) mod k then bad := bad + 1;\n"
     "    k := 1000003; r := a mod 1000003; l := a mod 1000003; if (r <> a mod k) or (l <> r) then bad := bad + 1\n"
     "  end;\n  Result := bad\nend;\nbegin WriteLn(Check(1), ' ', Check(-5)) end.",
     "0 0\n"},
    {"mod by a constant of an Int64 keeps the full width",
     "var l: Int64; begin l := 4294967296 * 3 + 5; WriteLn(l mod 7, ' ', -l mod 1000003) end.", "3 -863241\n"},
    {"sum of two Integer locals wraps at 32 bits",
     "function F(a: Integer): Integer; var b: Integer; begin b := 1; Result := a + b end;\n"
     "function G(a, b: Integer): Int64; begin Result := a + b end;\n"
     "begin WriteLn(F(2147483647), ' ', G(-2147483647 - 1, -1), ' ', G(20, 22)) end.", "-2147483648 2147483647 42\n"},
    {"program variables wrap at 32 bits in sums, mod and compare as locals do",
     "var a, b, s, n, k: Integer;\n"
     "begin a := 2147483647; b := 1; s := a + b; n := (s + a) mod 1000003; k := n; Write(s, ' ', n, ' ', k, ' ');\n"
     "  s := a + 1; n := 0; while n < 5 do n := n + 2; Write(s, ' ', n, ' ');\n"
     "  s := 0; for k := 1 to 1000 do s := (s + k) mod 7; WriteLn(s) end.",
     "-2147483648 -1 -1 -2147483648 6 0\n"},
    {"real arithmetic mixes with integers", "var d: Double; begin d := 1; d := d / 4 + 2; WriteLn(d) end.", "2.25\n"},
    {"char literals", "var s: string; begin s := 'a'#65#$42; WriteLn(s, Length(s)) end.", "aAB3\n"},
    {"quote doubling", "begin WriteLn('it''s') end.", "it's\n"},
    {"strings are 1-based and copy on write",
     "var a, b: string; begin a := 'abc'; b := a; b[1] := 'X'; WriteLn(a, ' ', b, ' ', a[3]) end.", "abc Xbc c\n"},
    {"string append in a loop",
     "var s: string; i: Integer; begin for i := 1 to 5 do s := s + IntToStr(i) + ','; WriteLn(s) end.", "1,2,3,4,5,\n"},
    {"boolean short circuit",
     "function Boom: Boolean; begin WriteLn('boom'); Result := True end;\n"
     "begin if False and Boom then WriteLn('no'); if True or Boom then WriteLn('yes') end.", "yes\n"},
    {"consts and typed consts",
     "const N = 10; Greeting = 'hi'; Half: Double = 0.5; begin WriteLn(N * 2, Greeting, Half) end.", "20hi0.5\n"},
    {"procedures with var params",
     "procedure Swap(var a, b: Integer); var t: Integer; begin t := a; a := b; b := t end;\n"
     "var x, y: Integer; begin x := 1; y := 2; Swap(x, y); WriteLn(x, y) end.", "21\n"},
    {"function result by name and by Result",
     "function A: Integer; begin A := 5 end; function B: Integer; begin Result := 6 end;\n"
     "begin WriteLn(A + B) end.", "11\n"},
    {"default parameters", "function F(a: Integer; b: Integer = 10): Integer; begin Result := a + b end;\n"
                           "begin WriteLn(F(1), ' ', F(1, 2)) end.", "11 3\n"},
    {"nested routines see outer locals",
     "function Outer(n: Integer): Integer; var acc: Integer;\n"
     "  procedure Add(k: Integer); begin acc := acc + k * n end;\n"
     "begin acc := 0; Add(1); Add(2); Result := acc end;\n"
     "begin WriteLn(Outer(10)) end.", "30\n"},
    {"nested routines recurse and change outer var parameters",
     "procedure Count(var Total: Integer; Depth: Integer);\n"
     "  procedure Walk(n: Integer); begin if n > 0 then Walk(n - 1); Total := Total + n end;\n"
     "begin Walk(Depth) end;\n"
     "var t: Integer; begin t := 100; Count(t, 4); WriteLn(t) end.", "110\n"},
    {"recursion 100,000 deep",
     "function Sum(n: Integer): Int64; begin if n = 0 then Result := 0 else Result := n + Sum(n - 1) end;\n"
     "begin WriteLn(Sum(10000)); WriteLn(Sum(100000)) end.", "50005000\n5000050000\n"},
    {"forward-declared routines call each other 1,001 deep",
     "function IsEven(n: Integer): Boolean; forward;\n"
     "function IsOdd(n: Integer): Boolean; begin if n = 0 then Result := False else Result := IsEven(n - 1) end;\n"
     "function IsEven(n: Integer): Boolean; begin if n = 0 then Result := True else Result := IsOdd(n - 1) end;\n"
     "begin WriteLn(IsEven(1001), ' ', IsOdd(1001)) end.", "FALSE TRUE\n"},
    {"runaway recursion is caught as EStackOverflow and the script goes on",
     "var Depth: Integer; procedure R; begin Depth := Depth + 1; R end;\n"
     "function F(n: Integer): Integer; begin if n = 0 then Result := 0 else Result := 1 + F(n - 1) end;\n"
     "begin try R except on E: EStackOverflow do WriteLn(E.ClassName, ': ', E.Message) end; WriteLn(Depth > 100000, ' ', F(1000)) end.",
     "EStackOverflow: Stack overflow: calls nested too deeply\nTRUE 1000\n"},
    {"runaway re-entry through a registered function is caught as EStackOverflow",
     "var Depth: Integer; procedure Loop; begin Depth := Depth + 1; CallBack('Loop') end;\n"
     "begin try Loop except on E: EStackOverflow do WriteLn(E.ClassName) end; WriteLn(Depth > 10, ' ', Depth < 1000) end.",
     "EStackOverflow\nTRUE TRUE\n"},
    {"forward declarations and any order",
     "procedure B; forward; procedure A; begin B end; procedure B; begin WriteLn('b') end;\n"
     "var x: Integer; const K = 2; var y: Integer; begin x := K; y := x; A; WriteLn(y) end.", "b\n2\n"},
    {"recursion", "function F(n: Integer): Int64; begin if n <= 1 then Result := 1 else Result := n * F(n - 1) end;\n"
                  "begin WriteLn(F(20)) end.", "2432902008176640000\n"},
    {"if else chains", "var i: Integer; begin for i := 1 to 3 do if i = 1 then Write('a') else if i = 2 then Write('b') else Write('c'); WriteLn end.", "abc\n"},
    {"case with ranges lists and else",
     "var i: Integer; begin for i := 0 to 6 do case i of 0: Write('z'); 1, 2: Write('s'); 3..5: Write('m'); else Write('o') end; WriteLn end.",
     "zssmmmo\n"},
    {"case on strings", "var s: string; begin s := 'two'; case s of 'one': WriteLn(1); 'two': WriteLn(2) end end.", "2\n"},
    {"for downto", "var i: Integer; begin for i := 3 downto 1 do Write(i); WriteLn end.", "321\n"},
    {"for with empty range runs nothing", "var i: Integer; begin for i := 3 to 1 do Write(i); WriteLn('.') end.", ".\n"},
    {"while and repeat", "var i: Integer; begin i := 0; while i < 3 do i := i + 1; repeat i := i - 1 until i = 1; WriteLn(i) end.", "1\n"},
    {"break and continue",
     "var i: Integer; begin for i := 1 to 10 do begin if i mod 2 = 0 then continue; if i > 7 then break; Write(i) end; WriteLn end.",
     "1357\n"},
    {"exit leaves the routine", "procedure P; begin Write('a'); exit; Write('b') end; begin P; WriteLn end.", "a\n"},
    {"exit with a value", "function F: Integer; begin Exit(4); Result := 5 end; begin WriteLn(F) end.", "4\n"},
    {"static arrays", "var a: array[1..5] of Integer; i: Integer; begin for i := 1 to 5 do a[i] := i * i; WriteLn(a[3], Low(a), High(a), Length(a)) end.", "9155\n"},
    {"multi-dimensional arrays",
     "var m: array[0..2, 0..2] of Integer; i, j: Integer; begin for i := 0 to 2 do for j := 0 to 2 do m[i, j] := i * 3 + j; WriteLn(m[2, 1], m[1][2]) end.",
     "75\n"},
    {"dynamic arrays", "var a: array of string; begin SetLength(a, 3); a[2] := 'x'; WriteLn(Length(a), High(a), a[2]) end.", "32x\n"},
    {"dynamic arrays are shared by reference",
     "type TInts = array of Integer;\n"
     "procedure Put(x: TInts); begin x[0] := 5 end;\n"
     "var a, b: TInts; begin SetLength(a, 2); b := a; b[1] := 7; Put(a); WriteLn(a[0], a[1], b[0]);\n"
     "  SetLength(b, 3); b[1] := 9; WriteLn(a[1], b[1]) end.", "575\n79\n"},
    {"array assignment copies", "var a, b: array[0..1] of Integer; begin a[0] := 1; b := a; b[0] := 2; WriteLn(a[0], b[0]) end.", "12\n"},
    {"open array parameters and constructors",
     "function Sum(const v: array of Integer): Integer; var i: Integer; begin Result := 0; for i := 0 to High(v) do Result := Result + v[i] end;\n"
     "begin WriteLn(Sum([1, 2, 3])) end.", "6\n"},
    {"variant arrays", "var v: Variant; begin v := VarArrayOf([1, 'two', 3.5]); WriteLn(v[1], v[2]) end.", "two3.5\n"},
    {"enumerations", "type TColor3 = (Red, Green, Blue); var c: TColor3; begin c := Blue; WriteLn(Ord(c), Ord(Green)) end.", "21\n"},
    {"sets of an enumeration",
     "type TDay = (Mon, Tue, Wed); var s: set of TDay; begin s := [Mon, Wed]; if Wed in s then Write('w'); if not (Tue in s) then Write('t'); s := s + [Tue]; if Tue in s then Write('+'); WriteLn end.",
     "wt+\n"},
    {"char membership by value",
     "var c: Char; n: Integer; s: string; i: Integer; begin s := 'aZ9_'; n := 0; for i := 1 to Length(s) do if s[i] in ['a'..'z', 'A'..'Z'] then n := n + 1; WriteLn(n) end.",
     "2\n"},
    {"variants and Null", "var v: Variant; begin v := Null; if VarIsNull(v) then Write('null'); v := 5; v := v + 1; WriteLn(v) end.", "null6\n"},
    {"unassigned and null differ", "var v: Variant; begin v := Unassigned; WriteLn(VarIsEmpty(v), VarIsNull(v)); v := Null; WriteLn(VarIsEmpty(v), VarIsNull(v)) end.",
     "TRUEFALSE\nFALSETRUE\n"},
    {"set constructors with ranges", "type TD = (a, b, c, d, e); var s: set of TD; x: TD; begin s := [b..d]; for x := a to e do if x in s then Write(Ord(x)); WriteLn end.", "123\n"},
    {"variant to integer rounds half to even",
     "var v: Variant; i: Integer; begin v := 2.5; i := v; Write(i); v := 3.5; i := v; WriteLn(i) end.", "24\n"},
    {"variant text and numbers", "var v: Variant; begin v := '12'; v := v + 1; WriteLn(v) end.", "13\n"},
    {"variant texts join without changing what they were joined from",
     "var v, w, k: Variant; i: Integer; s: string;\n"
     "begin k := 'ab'; for i := 1 to 3 do begin v := 'x'; w := v + 'y' + k + 'z'; s := s + w + VarToStr(v) + VarToStr(k) + ' ' end;\n"
     "WriteLn(s) end.", "xyabzxab xyabzxab xyabzxab \n"},
    {"a one-character text constant stays itself as text",
     "var s, t: string; i: Integer; v: Variant;\n"
     "procedure Put(const x: string); begin t := t + x end;\n"
     "begin for i := 1 to 3 do begin s := 'a'; s := s + 'b'; s[1] := 'c'; Put('q'); v := 'r'; v := v + 's'; t := t + s + v end;\n"
     "WriteLn(t, ' ', Length('a' + 'b')) end.", "qcbrsqcbrsqcbrs 2\n"},
    {"try except catches and gives the message",
     "begin try raise Exception.Create('bad'); except on E: Exception do WriteLn(E.ClassName, ':', E.Message) end end.", "Exception:bad\n"},
    {"except picks the matching class",
     "begin try StrToInt('x') except on E: EDivByZero do WriteLn('div'); on E: EConvertError do WriteLn('conv') end end.", "conv\n"},
    {"bare except and re-raise",
     "begin try try raise Exception.Create('inner') except WriteLn('seen'); raise end except on E: Exception do WriteLn(E.Message) end end.",
     "seen\ninner\n"},
    {"finally runs on normal and error paths",
     "begin try try WriteLn('body') finally WriteLn('fin1') end; try raise Exception.Create('x') finally WriteLn('fin2') end except WriteLn('caught') end end.",
     "body\nfin1\nfin2\ncaught\n"},
    {"finally runs on exit and break",
     "procedure P; begin try exit finally WriteLn('f') end end; var i: Integer; begin P; for i := 1 to 3 do try break finally WriteLn('g') end end.",
     "f\ng\n"},
    {"division by zero is catchable",
     "var a, b: Integer; begin b := 0; try a := 1 div b except on E: EDivByZero do WriteLn('div0') end end.", "div0\n"},
    {"Inc Dec Succ Pred", "var i: Integer; begin i := 5; Inc(i); Inc(i, 10); Dec(i, 2); WriteLn(i, Succ(i), Pred(i)) end.", "141513\n"},
    {"typecasts", "var b: Boolean; begin b := Boolean(1); WriteLn(Integer('A' = 'A'), Ord('a'), Chr(66), b) end.", "197BTRUE\n"},
    {"string comparisons", "begin WriteLn('abc' < 'abd', 'b' > 'a', 'x' = 'x') end.", "TRUETRUETRUE\n"},
    {"unicode text", "var s: string; begin s := 'žluť'; WriteLn(Length(s), AnsiUpperCase(s)) end.", "4ŽLUŤ\n"},
    {"string type aliases", "var a: AnsiString; w: WideString; u: UnicodeString; begin a := 'a'; w := 'b'; u := a + w; WriteLn(u) end.", "ab\n"},
    {"std functions", "begin WriteLn(Copy('abcdef', 2, 3), Pos('cd', 'abcdef'), Trim('  x '), Round(2.5), Round(3.5)) end.", "bcd3x24\n"},
    {"var parameter of an array element",
     "procedure Bump(var x: Integer); begin x := x + 1 end; var a: array[0..1] of Integer; begin Bump(a[1]); Bump(a[1]); WriteLn(a[1]) end.", "2\n"},
    {"include of a Delete var param", "var s: string; begin s := 'abcdef'; Delete(s, 2, 2); WriteLn(s) end.", "adef\n"},
    {"Ord of a Boolean is an Integer",
     "var t: Boolean; begin t := True; WriteLn(Ord(t), ' ', Ord(False), ' ', Ord(t) + Ord(t)) end.", "1 0 2\n"},
    {"predefined ordinal types are type identifiers",
     "var b: Boolean; a: array[Boolean] of string; w: Word;\n"
     "begin WriteLn(High(Boolean), Low(Boolean), ' ', Ord(Low(Char)), ' ', Ord(High(Char)), ' ', High(w), ' ', Low(Integer));\n"
     "  WriteLn(Succ(False), Pred(True), ' ', Boolean(1), ' ', Char(65), ' ', High(Byte), ' ', Low(ShortInt));\n"
     "  a[False] := 'no'; a[True] := 'yes'; for b := Low(Boolean) to High(Boolean) do Write(Ord(b), a[b]); WriteLn end.",
     "TRUEFALSE 0 65535 65535 -2147483648\nTRUEFALSE TRUE A 255 -128\n0no1yes\n"},
    // narrow integers are cut on assignment, typecast and Inc/Dec; arithmetic is Integer/Int64
    {"Byte narrows at its boundaries",
     "var b: Byte; begin b := 255; b := b + 1; Write(b, ' '); Dec(b); Write(b, ' '); Inc(b, 2);\n"
     "  Write(b, ' ', Byte(-1), ' ', Byte(256), ' '); b := 200; WriteLn(b * 2) end.", "0 255 1 255 0 400\n"},
    {"ShortInt narrows at its boundaries",
     "var s: ShortInt; begin s := 127; Inc(s); Write(s, ' '); s := s - 1; WriteLn(s, ' ', ShortInt(200), ' ', ShortInt(-129)) end.",
     "-128 127 -56 127\n"},
    {"Word narrows at its boundaries",
     "var w: Word; begin w := 65535; Inc(w); Write(w, ' ', Word(-1), ' '); w := w - 1; WriteLn(w) end.", "0 65535 65535\n"},
    {"SmallInt narrows at its boundaries",
     "var s: SmallInt; begin s := 32767; s := s + 1; Write(s, ' ', SmallInt(32768), ' '); Dec(s); WriteLn(s) end.",
     "-32768 -32768 32767\n"},
    {"Cardinal and LongWord wrap at 32 bits unsigned",
     "var c: Cardinal; l: LongWord; begin c := 4294967295; c := c + 1; Write(c, ' ', Cardinal(-1), ' '); Dec(c); Write(c, ' ');\n"
     "  l := 0; l := l - 1; WriteLn(l, ' ', l + 1) end.", "0 4294967295 4294967295 4294967295 4294967296\n"},
    {"narrowing through parameters and array elements",
     "procedure P(x: Byte); begin Write(x, ' ') end; var a: array[0..1] of Byte; i: Integer;\n"
     "begin i := 300; P(i); a[1] := i; Write(a[1], ' '); a[0] := 255; Inc(a[0]); WriteLn(a[0]) end.", "44 44 0\n"},
    {"set relations are exact",
     "type TDay = (Mon, Tue, Wed, Thu, Fri, Sat, Sun); var w, e: set of TDay;\n"
     "begin w := [Mon..Fri]; e := [Sat, Sun]; WriteLn(w <= e, ' ', [Mon] <= w, ' ', w >= [Tue, Wed], ' ', e >= w);\n"
     "  WriteLn(w = [Mon..Fri], ' ', w <> e, ' ', [] <= e, ' ', [Mon..Fri] <= [Sat, Sun]) end.",
     "FALSE TRUE TRUE FALSE\nTRUE TRUE TRUE FALSE\n"},
    {"set of Char through parameters and constants",
     "type TChars = set of Char;\n"
     "const Vowels: TChars = ['a', 'e', 'i', 'o', 'u']; Digits = ['0'..'9'];\n"
     "function CountIn(const s: string; const cs: TChars): Integer; var i: Integer;\n"
     "begin Result := 0; for i := 1 to Length(s) do if s[i] in cs then Inc(Result) end;\n"
     "function AddUpper(cs: TChars): TChars; begin Result := cs + ['A'..'Z'] end;\n"
     "var cs: TChars; c: Char;\n"
     "begin WriteLn(CountIn('education', Vowels), ' ', CountIn('a1b22', Digits));\n"
     "  cs := AddUpper(Vowels); Include(cs, '~'); Exclude(cs, 'a'); WriteLn('A' in cs, 'a' in cs, '~' in cs, 'e' in cs, 'b' in cs);\n"
     "  cs := cs * ['a'..'z']; for c := 'a' to 'z' do if c in cs then Write(c); WriteLn;\n"
     "  cs := ['a'..'z'] - Vowels; WriteLn('b' in cs, 'a' in cs, ' ', Vowels <= ['a'..'z'], ' ', ['a'..'z'] <= Vowels, ' ', cs = ['b'..'z'] - Vowels);\n"
     "  c := #255; cs := [c, #0]; WriteLn(#255 in cs, #0 in cs, #254 in cs, 'ž' in cs) end.",
     "5 3\nTRUEFALSETRUETRUEFALSE\neiou\nTRUEFALSE TRUE FALSE TRUE\nTRUETRUEFALSEFALSE\n"},
    {"sets of Byte and of 0..255",
     "var bs: set of Byte; rs: set of 0..255; lo, hi: Integer;\n"
     "begin bs := [0, 255, 100..102]; Include(bs, 64); WriteLn(255 in bs, 101 in bs, 64 in bs, 63 in bs, ' ', bs >= [100..101]);\n"
     "  lo := 250; hi := 300; rs := [1, 200, lo..hi]; Exclude(rs, 200); WriteLn(200 in rs, 255 in rs, 249 in rs, 1 in rs);\n"
     "  WriteLn([lo] <= rs, ' ', [hi - 50] <= rs, ' ', [lo, 1] = rs - [251..255]) end.",
     "TRUETRUETRUEFALSE TRUE\nFALSETRUEFALSETRUE\nTRUE TRUE TRUE\n"},
    {"sets hold at most 256 items", "var s: set of 0..256; begin end.", "!1:8: Sets may have at most 256 elements"},
    {"open arrays are indexed from 0 and var ones write back",
     "procedure Show(const A: array of Integer); begin WriteLn(Low(A), ' ', High(A), ' ', Length(A), ' ', A[0]) end;\n"
     "procedure Twice(var A: array of Integer); var i: Integer; begin for i := Low(A) to High(A) do A[i] := A[i] * 2 end;\n"
     "var s: array[5..8] of Integer; d: array of Integer; i: Integer;\n"
     "begin for i := 5 to 8 do s[i] := i; Show(s); Twice(s); WriteLn(s[5], ' ', s[8], ' ', Low(s), ' ', High(s));\n"
     "  SetLength(d, 2); d[0] := 3; d[1] := 4; Twice(d); Show(d) end.",
     "0 3 4 5\n10 16 5 8\n0 1 2 6\n"},
    {"a Null Variant is no number",
     "var v: Variant; i: Integer; d: Double;\n"
     "begin v := Null;\n"
     "  try i := v; WriteLn('no') except on E: Exception do WriteLn(E.ClassName, ': ', E.Message) end;\n"
     "  try d := v except on E: Exception do WriteLn(E.Message) end;\n"
     "  try i := v + 1 except on E: EVariantError do WriteLn(E.Message) end;\n"
     "  v := Unassigned; i := v; WriteLn(i) end.",
     "EVariantTypeCastError: Could not convert variant of type (Null) into type (Integer)\n"
     "Could not convert variant of type (Null) into type (Double)\n"
     "Could not convert variant of type (Null) into type (Integer)\n0\n"},
    // float results no Double holds raise, all of them EMathError
    {"float overflow and invalid operations are EMathError",
     "var d, z: Double; v: Variant;\n"
     "begin z := 0;\n"
     "  try d := z / z except on E: EMathError do WriteLn(E.ClassName, ': ', E.Message) end;\n"
     "  d := 1e308; try d := d * 10 except on E: EMathError do WriteLn(E.ClassName, ': ', E.Message) end;\n"
     "  try d := 1e308 * 10 except on E: EOverflow do WriteLn(E.ClassName) end;\n"
     "  d := -1e308; try d := d - 1e308 except on E: EOverflow do WriteLn(E.ClassName) end;\n"
     "  try d := 1 / z except on E: EMathError do WriteLn(E.ClassName, ': ', E.Message) end;\n"
     "  v := 1e308; try v := v + 1e308 except on E: EOverflow do WriteLn('variant ', E.ClassName) end;\n"
     "  v := 0.0; try v := v / 0 except on E: EInvalidOp do WriteLn('variant ', E.ClassName) end;\n"
     "  d := 1e-308; d := d * 1e-308; WriteLn(d) end.",
     "EInvalidOp: Invalid floating point operation\nEOverflow: Floating point overflow\nEOverflow\nEOverflow\n"
     "EZeroDivide: Floating point division by zero\nvariant EOverflow\nvariant EInvalidOp\n0\n"},
    {"a variant keeps an Int64 as Int64 and takes True as -1",
     "var v: Variant; i: Integer; i64: Int64; d: Double;\n"
     "begin i64 := 5; v := i64; WriteLn(VarType(v), ' ', VarType(v + 1), ' ', v * 2, ' ', VarType(Round(2.5) + v));\n"
     "  i := 7; v := i; WriteLn(VarType(v), ' ', VarType(v + 1));\n"
     "  v := True; i := v; i64 := v; d := v; WriteLn(i, ' ', i64, ' ', d, ' ', v + 1) end.",
     "20 20 10 20\n3 3\n-1 -1 -1 0\n"},
    {"variant whole numbers add and subtract as Int64 when one side is",
     "var v, w: Variant; i64: Int64;\n"
     "begin i64 := 10000000000; v := 3; w := i64; WriteLn(v - w, ' ', VarType(v - w), ' ', VarType(v - 1), ' ', w + v, ' ', v + True) end.",
     "-9999999997 20 3 10000000003 2\n"},
    {"a variant's text that is no number is a variant type cast error",
     "var v: Variant; i: Integer; b: Boolean;\n"
     "begin v := 'abc';\n"
     "  try i := v except on E: EVariantError do WriteLn(E.ClassName, ': ', E.Message) end;\n"
     "  try v := v * 2 except on E: EVariantError do WriteLn(E.ClassName) end;\n"
     "  try v := v - 2 except on E: EVariantError do WriteLn(E.ClassName) end;\n"
     "  try b := v = 2; WriteLn(b) except on E: EVariantError do WriteLn(E.ClassName) end;\n"
     "  v := ' 12 '; WriteLn(v * 2, ' ', v = 12) end.",
     "EVariantTypeCastError: Could not convert variant of type (UnicodeString) into type (Integer)\n"
     "EVariantTypeCastError\nEVariantTypeCastError\nEVariantTypeCastError\n24 TRUE\n"},
    {"variant arrays keep their bounds and take two indices",
     "var m, v: Variant;\n"
     "begin m := VarArrayCreate([-2, 2], varInteger); m[-2] := 5;\n"
     "  WriteLn(m[-2], ' ', m[0], ' ', VarArrayLowBound(m, 1), ' ', VarArrayHighBound(m, 1), ' ', VarArrayDimCount(m));\n"
     "  m := VarArrayCreate([0, 2, 1, 3], varVariant); m[2, 3] := 'x'; m[0, 1] := 7;\n"
     "  WriteLn(VarArrayDimCount(m), ' ', m[2, 3], ' ', m[0, 1], ' ', VarArrayLowBound(m, 2), ' ', VarArrayHighBound(m, 2), ' ', VarArrayHighBound(m, 1));\n"
     "  v := m; v[2, 3] := 'y'; WriteLn(m[2, 3], v[2, 3], ' ', VarIsEmpty(m[1, 2]));\n"
     "  v := VarArrayCreate([1, 2], varVariant); v[2] := 'b'; VarArrayRedim(v, 4); v[4] := 'd';\n"
     "  WriteLn(VarArrayLowBound(v, 1), ' ', VarArrayHighBound(v, 1), ' ', v[2], v[4]); VarArrayRedim(v, 1); WriteLn(VarArrayHighBound(v, 1));\n"
     "  VarArrayRedim(m, 5); m[0, 5] := 'z'; WriteLn(VarArrayHighBound(m, 2), ' ', m[0, 5], m[2, 3]) end.",
     "5 0 -2 2 1\n2 x 7 1 3 2\nxy TRUE\n1 4 bd\n1\n5 zx\n"},
    {"VarArrayRedim fills new elements with the zero of the array's type",
     "var v, w: Variant;\n"
     "begin v := VarArrayCreate([1, 4], varInteger); v[2] := 5;\n"
     "  VarArrayRedim(v, 6); WriteLn(v[2], ' ', v[5], ' ', v[6] + 1, ' ', VarType(v[6]), ' ', VarArrayHighBound(v, 1));\n"
     "  w := VarArrayCreate([0, 1], varVariant); VarArrayRedim(w, 3); WriteLn(VarIsEmpty(w[3]), ' ', VarType(w[3]));\n"
     "  v := VarArrayCreate([0, 1], varDouble); VarArrayRedim(v, 2); WriteLn(VarType(v[2]), ' ', v[2] = 0);\n"
     "  v := VarArrayCreate([0, 0], varOleStr); VarArrayRedim(v, 1); WriteLn('[', v[1], '] ', VarIsEmpty(v[1]));\n"
     "  v := VarArrayCreate([0, 1, 0, 1], varInteger); VarArrayRedim(v, 2); WriteLn(v[1, 2], ' ', VarType(v[0, 2])) end.",
     "5 0 1 3 6\nTRUE 0\n5 TRUE\n[] FALSE\n0 3\n"},
    {"typed constants",
     "type TRow = array[0..2] of Integer;\n"
     "const Primes: array[0..4] of Integer = (2, 3, 5, 7, 11); Limit: Integer = 10; Row: TRow = (4, 5, 6); Nine: Integer = (1 + 2) * 3;\n"
     "  Matrix: array[1..2, 1..2] of Real = ((1.5, 2), (3, 4.25)); Names: array[1..3] of string = ('one', 'two', 'three');\n"
     "function Scaled: Integer; const Local: array[1..3] of Integer = (1, 2, 3); Scale: Integer = 2; var i: Integer;\n"
     "begin Result := 0; for i := 1 to 3 do Result := Result + Local[i] * Scale end;\n"
     "var i, s: Integer;\n"
     "begin s := 0; for i := Low(Primes) to High(Primes) do s := s + Primes[i];\n"
     "  WriteLn(s, ' ', Limit * 2, ' ', Matrix[2, 2], ' ', Matrix[1, 2], ' ', Names[2], ' ', Scaled, ' ', Row[2], ' ', Nine) end.",
     "28 20 4.25 2 two 12 6 9\n"},
    // compile errors: "line:column: message"
    {"undeclared identifier", "begin\n  x := 1;\nend.", "!2:3: Undeclared identifier: 'x'"},
    {"missing semicolon", "var i: Integer\nbegin end.", "!2:1: ';' expected but 'begin' found"},
    {"semicolon before else", "begin if True then WriteLn(1); else WriteLn(2) end.", "!1:32: ';' expected but 'else' found"},
    {"type mismatch", "var i: Integer; begin i := 'a' + 'bc' end.", "!1:28: Incompatible types: 'Integer' and 'String'"},
    {"float to integer needs a conversion", "var i: Integer; begin i := 1.5 end.", "!1:28: Incompatible types: 'Integer' and 'Double'"},
    {"scripts declare no classes", "type T = class a: Integer; end; begin end.", "!1:10: Class declarations are not supported"},
    {"goto is not supported", "begin goto 1 end.", "!1:7: Labels and goto are not supported"},
    {"break outside a loop", "begin break end.", "!1:7: BREAK or CONTINUE outside of loop"},
    {"unterminated string", "begin WriteLn('abc) end.", "!1:15: Unterminated string"},
    {"wrong argument count", "procedure P(a: Integer); begin end; begin P(1, 2) end.", "!1:44: Too many actual parameters"},
    // the first error by position, whichever phase meets it first
    {"a declaration's error before a later reading error", "var v: Integer;\nconst C = v + 1;\nbegin\n  v := ;\nend.",
     "!2:11: Constant expression expected"},
    {"an error in a statement before a reading error later in its routine",
     "procedure P;\nbegin\n  WriteLn(1);\n  Undefined := 2;\n  if True then begin\n    x := \nend;\nbegin end.",
     "!4:3: Undeclared identifier: 'Undefined'"},
    {"a routine's error before a later declaration's",
     "procedure P;\nbegin\n  Undefined := 1\nend;\nconst C: Integer = 'text';\nbegin end.", "!3:3: Undeclared identifier: 'Undefined'"},
    {"a nested routine's error before its parent's",
     "procedure Outer;\n  procedure Inner; begin Bad1 := 1 end;\nbegin Bad2 := 2 end;\nbegin end.", "!2:26: Undeclared identifier: 'Bad1'"},
    // run-time errors: "Class: message @line:column"
    {"uncaught error carries class and position",
     "var a: array[0..1] of Integer; i: Integer;\nbegin\n  i := 5;\n  a[i] := 1;\nend.", "!ERangeError: Index out of bounds (5) @4:3"},
    {"conversion error", "var v: Variant; i: Integer; begin v := 'abc'; i := v end.",
     "!EVariantTypeCastError: Could not convert variant of type (UnicodeString) into type (Integer) @1:47"},
    {"uncaught Null conversion", "var v: Variant; d: Double; begin v := Null; d := v end.",
     "!EVariantTypeCastError: Could not convert variant of type (Null) into type (Double) @1:45"},
    {"runaway recursion is a script error",
     "procedure R; begin R end; begin R end.", "!EStackOverflow: Stack overflow: calls nested too deeply @1:20"},
};

// A var argument or an Inc/Dec target is a place: its indices are taken once.
const Case kIndexedTargets[] = {
    {"the index of an Inc, Dec or var argument is evaluated once",
     "var a: array[0..4] of Integer; d: array of Integer; m: array[0..2, 0..2] of Integer; n: Integer;\n"
     "function Next: Integer; begin Inc(n); Result := n end;\n"
     "procedure Bump(var x: Integer); begin x := x + 10 end;\n"
     "begin n := 0; Inc(a[Next]); Inc(a[Next], 5); Dec(a[Next]); Bump(a[Next]);\n"
     "  WriteLn(a[1], ' ', a[2], ' ', a[3], ' ', a[4], ' ', n);\n"
     "  SetLength(d, 4); n := 0; Inc(d[Next], 7); Bump(d[Next]); WriteLn(d[0], ' ', d[1], ' ', d[2], ' ', d[3]);\n"
     "  n := 0; Inc(m[Next, Next]); WriteLn(m[1, 2], ' ', m[2, 1], ' ', n) end.",
     "1 5 -1 10 4\n0 7 10 0\n1 0 2\n"},
    {"a record field of an element and a set element are places taken once",
     "type TItem = record Qty: Integer; end;\n"
     "var items: array[0..3] of TItem; n: Integer; cs: array[0..2] of set of Char;\n"
     "function Next: Integer; begin Inc(n); Result := n end;\n"
     "procedure Both(var a, b: Integer); begin a := a + 1; b := b + 10 end;\n"
     "begin n := 0; Inc(items[Next].Qty, 3); Both(items[Next].Qty, items[0].Qty); Both(items[0].Qty, items[Next].Qty);\n"
     "  WriteLn(items[0].Qty, ' ', items[1].Qty, ' ', items[2].Qty, ' ', items[3].Qty, ' ', n);\n"
     "  n := 0; Include(cs[Next], 'x'); WriteLn('x' in cs[1], ' ', 'x' in cs[2], ' ', n) end.",
     "11 3 1 10 3\nTRUE FALSE 1\n"},
};

// A parameterless function named without parentheses is called, also as
// the value given to an object's property.
const Case kFunctionsAsValues[] = {
    {"a function given to a property is called",
     "var sl: TStringList;\n"
     "function Pair: string; begin Result := 'a,b' end;\n"
     "function IsOn: Boolean; begin Result := True end;\n"
     "begin sl := TStringList.Create; sl.CommaText := Pair; sl.Sorted := IsOn; sl.Add('0');\n"
     "  WriteLn(sl.Count, ' ', sl.CommaText, ' ', Ord(sl.Sorted)); sl.Free end.",
     "3 0,a,b 1\n"},
    {"a function given to a property of an object held in a Variant is called",
     "var o: Variant; sl: TStringList; function Pair: string; begin Result := 'a,b' end;\n"
     "begin sl := TStringList.Create; o := sl; o.CommaText := Pair; WriteLn(sl.Count, ' ', sl[1]); sl.Free end.",
     "2 b\n"},
};

// Inside `with Obj do`, Obj's members come before outer names.
const Case kWithMembers[] = {
    {"members win over outer variables and global routines",
     "var Text: string; Count: Integer; sl: TStringList;\n"
     "begin Text := 'outer'; Count := -1; sl := TStringList.Create;\n"
     "  with sl do begin Text := 'a'#13#10'b'#13#10'c'; Delete(0); Strings[0] := 'B'; WriteLn(Count, ' ', Strings[1], ' ', IndexOf('c')) end;\n"
     "  WriteLn(Text, ' ', Count, ' ', sl.CommaText); sl.Free end.",
     "2 c 1\nouter -1 B,c\n"},
    {"members of an object held in a Variant win over outer variables",
     "var CommaText: string; o: Variant; sl: TStringList;\n"
     "begin CommaText := 'outer'; sl := TStringList.Create; o := sl;\n"
     "  with o do begin CommaText := 'x,y'; WriteLn(CommaText, Count) end; WriteLn(CommaText, ' ', sl[1]); sl.Free end.",
     "x,y2\nouter y\n"},
    {"an outer variable the object has no member of stays outer",
     "var Total: Integer; o: Variant; sl: TStringList;\n"
     "begin sl := TStringList.Create; o := sl; Total := 1; with o do begin Add('x'); Total := Total + Count end; WriteLn(Total); sl.Free end.",
     "2\n"},
};

// Records: values with fields of any type, copied on assignment and as
// value parameters; arrays of them; `with` on them.
const Case kRecords[] = {
    {"fields of any type, a copy on assignment, dynamic arrays shared",
     "type TInner = record A, B: Integer; end;\n"
     "  TRec = record Name: string; N: Integer; In1: TInner; Arr: array[1..3] of Integer; Dyn: array of string; end;\n"
     "var r1, r2: TRec;\n"
     "begin r1.Name := 'one'; r1.N := 1; r1.In1.A := 10; r1.Arr[2] := 20; SetLength(r1.Dyn, 2); r1.Dyn[0] := 'd';\n"
     "  r2 := r1; r2.Name := 'two'; r2.In1.A := 11; r2.Arr[2] := 21; r2.Dyn[0] := 'shared'; Inc(r2.N, 5);\n"
     "  WriteLn(r1.Name, ' ', r1.N, ' ', r1.In1.A, ' ', r1.Arr[2], ' ', r1.Dyn[0], ' ', Length(r1.Dyn));\n"
     "  WriteLn(r2.Name, ' ', r2.N, ' ', r2.In1.A, ' ', r2.Arr[2], ' ', r2.Dyn[0], ' ', r2.In1.B);\n"
     "  r2.In1 := r1.In1; r1.In1.B := 7; WriteLn(r2.In1.A, ' ', r2.In1.B, ' ', r1.In1.B) end.",
     "one 1 10 20 shared 2\ntwo 6 11 21 shared 0\n10 0 7\n"},
    {"value, var and const parameters and function results",
     "type TPoint2 = record X, Y: Integer; end;\n"
     "procedure Move(p: TPoint2); begin p.X := 99; WriteLn('in ', p.X) end;\n"
     "procedure Shift(var p: TPoint2; d: Integer); begin p.X := p.X + d; Inc(p.Y) end;\n"
     "function Sum(const p: TPoint2): Integer; begin Result := p.X + p.Y end;\n"
     "function Make(x, y: Integer): TPoint2; begin Result.X := x; Result.Y := y end;\n"
     "procedure Twice(var n: Integer); begin n := n * 2 end;\n"
     "var p, q: TPoint2;\n"
     "begin p := Make(1, 2); Move(p); Shift(p, 5); Twice(p.Y); q := p; Shift(q, 1);\n"
     "  WriteLn(p.X, ' ', p.Y, ' ', Sum(p), ' ', Make(3, 4).Y, ' ', q.X) end.",
     "in 99\n6 6 12 4 7\n"},
    {"arrays of records and with on a record, its place taken once",
     "type TItem = record Name: string; Qty: Integer; end;\n"
     "var a: array[1..3] of TItem; d: array of TItem; i, total: Integer; it: TItem;\n"
     "begin for i := 1 to 3 do begin a[i].Name := 'n' + IntToStr(i); a[i].Qty := i * 2 end;\n"
     "  SetLength(d, 2); d[0] := a[2]; d[0].Qty := 100; d[1].Name := 'x'; it := a[3]; it.Qty := 0;\n"
     "  total := 0; for i := 1 to 3 do total := total + a[i].Qty;\n"
     "  WriteLn(total, ' ', d[0].Name, d[0].Qty, ' ', a[2].Qty, ' ', d[1].Name, d[1].Qty, ' ', a[3].Qty);\n"
     "  with a[1] do begin Name := 'first'; Inc(Qty, 5) end;\n"
     "  i := 2; with d[1], a[i] do begin Qty := 7; Name := Name + '!'; i := 3 end;\n"
     "  WriteLn(a[1].Name, a[1].Qty, ' ', a[2].Name, a[2].Qty, ' ', d[1].Qty, ' ', a[3].Name) end.",
     "12 n2100 4 x0 6\nfirst7 n2!7 0 n3\n"},
    {"with on a var parameter and on a function's result",
     "type TP = record X, Y: Integer; end;\n"
     "procedure Grow(var p: TP); begin with p do begin X := X * 10; Y := X + 1 end end;\n"
     "function Made: TP; begin with Result do begin X := 1; Y := 2 end end;\n"
     "var p: TP; begin p := Made; Grow(p); with Made do WriteLn(X, Y); WriteLn(p.X, ' ', p.Y) end.",
     "12\n10 11\n"},
    {"records of different types do not mix",
     "type A = record x: Integer; end; B = record x: Integer; end; var ra: A; rb: B; begin ra := rb end.",
     "!1:92: Incompatible types: 'A' and 'B'"},
    {"an unknown field", "type R = record x: Integer; end; var rec: R; begin rec.y := 1 end.", "!1:55: Undeclared identifier: 'y'"},
    {"a record is no Variant", "type R = record x: Integer; end; var rec: R; v: Variant; begin v := rec end.",
     "!1:69: Incompatible types: 'Variant' and 'R'"},
    {"variant parts are refused", "type R = record case Integer of 0: (a: Integer); end; begin end.",
     "!1:17: Variant parts of records are not supported"},
    {"typed constants of records, alone, in arrays and nested",
     "type TR = record Lo, Hi: Integer; end;\n"
     "  TRate = record Name: string; Pct: Double; Band: TR; Days: array[1..2] of Integer; end;\n"
     "  TPair = array[0..1] of TR;\n"
     "const R: TR = (Lo: 1; Hi: 2);\n"
     "  A: array[0..1] of TR = ((Lo: 1; Hi: 2), (Lo: 3; Hi: 4));\n"
     "  Rates: array[1..2] of TRate = ((Name: 'low'; Pct: 0.5; Band: (Lo: 0; Hi: 100); Days: (1, 2)),\n"
     "    (Name: 'high'; Pct: 1.25; Band: (Lo: 101; Hi: 1000); Days: (3, 4)));\n"
     "  P: TPair = ((Lo: 5; Hi: 6), (Lo: 7; Hi: 8));\n"
     "function Width(const X: TR): Integer; const Pad: TR = (Lo: -1; Hi: 1); begin Result := X.Hi - X.Lo + Pad.Hi - Pad.Lo end;\n"
     "var i: Integer; x: TR;\n"
     "begin WriteLn(R.Lo, ' ', R.Hi, ' ', A[1].Lo, ' ', A[1].Hi, ' ', P[0].Hi, ' ', Width(R));\n"
     "  for i := 1 to 2 do WriteLn(Rates[i].Name, ' ', Rates[i].Pct:0:2, ' ', Rates[i].Band.Lo, '..', Rates[i].Band.Hi, ' ', Rates[i].Days[2]);\n"
     "  x := A[0]; x.Lo := 9; WriteLn(x.Lo, ' ', A[0].Lo) end.",
     "1 2 3 4 6 3\nlow 0.50 0..100 2\nhigh 1.25 101..1000 4\n9 1\n"},
    {"a record constant names fields of its type", "type TR = record Lo, Hi: Integer; end; const R: TR = (Lo: 1; Mid: 2); begin end.",
     "!1:62: Undeclared identifier: 'Mid'"},
};

// Procedural types: variables and parameters called, assigned a routine
// by its name, compared with nil.
const Case kProcedural[] = {
    {"assigned, called, passed and compared with nil",
     "type TIntFn = function(X: Integer): Integer; TNotify = procedure(const S: string);\n"
     "  TPair = record F: TIntFn; Name: string; end;\n"
     "function Square(X: Integer): Integer; begin Result := X * X end;\n"
     "function Twice(X: Integer): Integer; begin Result := X + X end;\n"
     "procedure Say(const S: string); begin WriteLn('say ', S) end;\n"
     "function Apply(F: TIntFn; V: Integer): Integer; begin Result := F(V) end;\n"
     "var F, G: TIntFn; P: TNotify; R: TPair;\n"
     "begin F := nil; WriteLn(Assigned(F), ' ', F = nil);\n"
     "  F := Square; G := F; WriteLn(F(3), ' ', G(4), ' ', Apply(Twice, 5), ' ', Apply(F, 6), ' ', Assigned(F), ' ', F <> nil);\n"
     "  P := Say; P('hi'); R.F := Twice; R.Name := 'r'; WriteLn(R.F(21)); G := nil; WriteLn(Assigned(G)) end.",
     "FALSE TRUE\n9 16 10 36 TRUE TRUE\nsay hi\n42\nFALSE\n"},
    {"a function type without parameters is called where its value is read",
     "type TGetter = function: Integer;\n"
     "function Seven: Integer; begin Result := 7 end;\n"
     "var G: TGetter; n: Integer; begin G := Seven; n := G + 1; WriteLn(n, ' ', G, ' ', Assigned(G)) end.",
     "8 7 TRUE\n"},
    {"a routine of another signature is refused",
     "type TIntFn = function(X: Integer): Integer;\nprocedure Say(const S: string); begin end;\n"
     "var F: TIntFn; begin F := Say end.",
     "!3:27: Incompatible types: 'Say' and 'TIntFn'"},
    {"a local routine cannot be a procedural value",
     "type TProc = procedure;\nprocedure Outer; var P: TProc;\n  procedure Inner; begin end;\nbegin P := Inner end;\nbegin end.",
     "!4:12: A local routine cannot be a procedural value: 'Inner'"},
    {"calling an unassigned procedural variable is a script error",
     "type TProc = procedure;\nvar P: TProc;\nbegin\n  P\nend.",
     "!EAccessViolation: Call of an unassigned procedural variable @4:3"},
    {"procedural values compared by the routine they hold",
     "type TOp = function(A, B: Integer): Integer; TCommand = record Name: string; Op: TOp; end;\n"
     "function Add(A, B: Integer): Integer; begin Result := A + B end;\n"
     "function Mul(A, B: Integer): Integer; begin Result := A * B end;\n"
     "var f, g: TOp; Commands: array[0..1] of TCommand; i: Integer;\n"
     "begin f := Add; g := Add; WriteLn(@f = @g, ' ', @f <> @g, ' ', @f = @Add, ' ', @f = @Mul);\n"
     "  g := Mul; WriteLn(@f = @g, ' ', @g = @Mul, ' ', @Mul = @g);\n"
     "  Commands[0].Name := 'add'; Commands[0].Op := Add; Commands[1].Name := 'mul'; Commands[1].Op := Mul;\n"
     "  for i := 0 to 1 do\n"
     "    if @Commands[i].Op = @Mul then WriteLn(Commands[i].Name, ' multiplies ', Commands[i].Op(3, 4))\n"
     "    else WriteLn(Commands[i].Name, ' ', @Commands[i].Op = @f, ' ', Commands[i].Op(3, 4));\n"
     "  f := nil; WriteLn(@f = nil, ' ', Assigned(f)) end.",
     "TRUE FALSE TRUE FALSE\nFALSE TRUE TRUE\nadd TRUE 7\nmul multiplies 12\nTRUE FALSE\n"},
    {"nil as the default of a procedural parameter",
     "type TPredicate = function(N: Integer): Boolean;\n"
     "function IsEven(N: Integer): Boolean; begin Result := N mod 2 = 0 end;\n"
     "function CountIf(Lo, Hi: Integer; P: TPredicate = nil): Integer;\n"
     "var i: Integer; begin Result := 0; for i := Lo to Hi do if not Assigned(P) or P(i) then Inc(Result) end;\n"
     "begin WriteLn(CountIf(1, 10), ' ', CountIf(1, 10, IsEven), ' ', CountIf(1, 10, nil)) end.",
     "10 5 10\n"},
    {"typed constants of procedural values",
     "type TBinOp = function(A, B: Integer): Integer;\n"
     "function OpAdd(A, B: Integer): Integer; begin Result := A + B end;\n"
     "function OpMul(A, B: Integer): Integer; begin Result := A * B end;\n"
     "function OpMax(A, B: Integer): Integer; begin if A > B then Result := A else Result := B end;\n"
     "const Ops: array[0..2] of TBinOp = (OpAdd, OpMul, OpMax); Names: array[0..2] of string = ('add', 'mul', 'max');\n"
     "  Fallback: TBinOp = OpMax; None: TBinOp = nil;\n"
     "var i: Integer;\n"
     "begin for i := 0 to 2 do Write(Names[i], ' ', Ops[i](6, 7), ' '); WriteLn(Fallback(2, 9), ' ', Assigned(None)) end.",
     "add 13 mul 42 max 7 9 FALSE\n"},
};

// overload: the routine whose parameters the arguments' types fit best.
const Case kOverloads[] = {
    {"resolved by the arguments' types and count",
     "type TF = function(I: Integer): string;\n"
     "function Describe(I: Integer): string; overload; begin Result := 'int ' + IntToStr(I) end;\n"
     "function Describe(const S: string): string; overload; begin Result := 'str ' + S end;\n"
     "function Describe(D: Double): string; overload; begin Result := 'dbl ' + FloatToStr(D) end;\n"
     "function Describe(A, B: Integer): string; overload; begin Result := 'two ' + IntToStr(A + B) end;\n"
     "procedure Put(var I: Integer); overload; begin I := 1 end;\n"
     "procedure Put(var S: string); overload; begin S := 'one' end;\n"
     "var i: Integer; s: string; c: Char; F: TF;\n"
     "begin c := 'q'; WriteLn(Describe(1)); WriteLn(Describe('x')); WriteLn(Describe(2.5)); WriteLn(Describe(1, 2));\n"
     "  WriteLn(Describe(c)); Put(i); Put(s); WriteLn(i, ' ', s); F := Describe; WriteLn(F(5)) end.",
     "int 1\nstr x\ndbl 2.5\ntwo 3\nstr q\n1 one\nint 5\n"},
    {"forward declarations of overloads",
     "function Half(I: Integer): Integer; overload; forward;\nfunction Half(D: Double): Double; overload; forward;\n"
     "function Half(I: Integer): Integer; begin Result := I div 2 end;\nfunction Half(D: Double): Double; begin Result := D / 2 end;\n"
     "begin WriteLn(Half(7), ' ', Half(7.0)) end.",
     "3 3.5\n"},
    {"no overload fits", "procedure P(I: Integer); overload; begin end;\nprocedure P(const S: string); overload; begin end;\nbegin P(True) end.",
     "!3:8: There is no overloaded version of 'P' that can be called with these arguments"},
    {"two overloads fit equally well",
     "procedure P(A: Integer; B: Double); overload; begin end;\nprocedure P(A: Double; B: Integer); overload; begin end;\nbegin P(1, 1) end.",
     "!3:8: Ambiguous overloaded call to 'P'"},
    {"overloads differ in their parameters",
     "procedure P(A: Integer); overload; begin end;\nprocedure P(B: Integer); overload; begin end;\nbegin end.",
     "!2:1: Overloaded routine 'P' must differ in its parameters"},
    {"told apart by a record type or an open array's element type",
     "type TA = record X: Integer; end; TB = record Name: string; end;\n"
     "procedure Show(const a: TA); overload; begin WriteLn('A ', a.X) end;\n"
     "procedure Show(const b: TB); overload; begin WriteLn('B ', b.Name) end;\n"
     "function Total(const v: array of Integer): Integer; overload; var i: Integer; begin Result := 0; for i := 0 to High(v) do Result := Result + v[i] end;\n"
     "function Total(const v: array of string): Integer; overload; var i: Integer; begin Result := 0; for i := 0 to High(v) do Result := Result + Length(v[i]) end;\n"
     "function Kind(const v: array of Double): string; overload; begin Result := 'double' end;\n"
     "function Kind(const v: array of string): string; overload; begin Result := 'string' end;\n"
     "var a: TA; b: TB; ints: array of Integer; strs: array[0..1] of string;\n"
     "begin a.X := 7; b.Name := 'bee'; Show(a); Show(b); WriteLn(Total([1, 2, 3]), ' ', Total(['ab', 'cde']));\n"
     "  SetLength(ints, 2); ints[0] := 10; ints[1] := 20; strs[0] := 'x'; strs[1] := 'yz';\n"
     "  WriteLn(Total(ints), ' ', Total(strs), ' ', Kind([1, 2]), ' ', Kind(['a']), ' ', Kind([1.5])) end.",
     "A 7\nB bee\n6 5\n30 3 double string double\n"},
};

// for X in ...: arrays, strings, sets (in ascending order), string lists.
const Case kForIn[] = {
    {"arrays, strings, sets and string lists",
     "type TDay = (Mon, Tue, Wed, Thu); TDays = set of TDay;\n"
     "var a: array[1..3] of Integer; d: array of string; s, t: string; c: Char; n: Integer; x: string;\n"
     "  days: TDays; day: TDay; cs: set of Char; bs: set of Byte; b: Byte; sl: TStringList;\n"
     "begin a[1] := 5; a[2] := 6; a[3] := 7; for n in a do Write(n, ' '); WriteLn;\n"
     "  SetLength(d, 2); d[0] := 'x'; d[1] := 'y'; for x in d do Write(x); WriteLn;\n"
     "  s := 'abc'; t := ''; for c in s do t := c + t; WriteLn(t); for c in '' do Write('never');\n"
     "  days := [Tue, Thu]; for day in days do Write(Ord(day)); WriteLn;\n"
     "  cs := ['z', 'a', 'm']; for c in cs do Write(c); WriteLn;\n"
     "  bs := [200, 3, 64]; for b in bs do Write(b, ' '); WriteLn;\n"
     "  sl := TStringList.Create; sl.Add('p'); sl.Add('q'); for x in sl do Write(x, ';'); WriteLn; sl.Free;\n"
     "  for n in a do begin if n = 6 then continue; if n = 7 then break; Write(n) end; WriteLn end.",
     "5 6 7 \nxy\ncba\n13\namz\n3 64 200 \np;q;\n5\n"},
    {"a string list inside with on an object",
     "var List, Other: TStringList; s, t: string;\n"
     "begin List := TStringList.Create; List.Add('a'); List.Add('b'); Other := TStringList.Create; Other.Add('x');\n"
     "  t := ''; with Other do for s in List do t := t + s + IntToStr(Count); WriteLn(t);\n"
     "  with Other do begin Add('y'); for s in List do Write(s, Count, ';') end; WriteLn; List.Free; Other.Free end.",
     "a1b1\na2;b2;\n"},
    {"a number is no collection", "var i, n: Integer; begin n := 5; for i in n do end.",
     "!1:43: Cannot iterate over a value of type 'Integer'"},
};

// Constant expressions with the functions the compiler can evaluate, and
// Low/High of Char subranges and Char-indexed arrays.
const Case kConstants[] = {
    {"Length, Succ, Pred, High, Low, Ord, Abs, Odd, Chr and typecasts",
     "type TLetter = 'A'..'Z'; TDay = (Mon, Tue, Wed);\n"
     "const Name = 'abcd'; N = Length(Name); Nx = Succ(N); Pv = Pred(Ord('b')); Hi = High(TLetter); Lo = Low(TLetter);\n"
     "  Big = Int64(1) shl 40; Neg = Abs(-7); IsOdd = Odd(7); Cb = Chr(Ord('a') + 1); LastDay = High(TDay); B = Byte(300);\n"
     "  Arr: array[0..N] of Integer = (1, 2, 3, 4, 5);\n"
     "var c: TLetter; counts: array['a'..'e'] of Integer; ch: Char;\n"
     "begin WriteLn(N, ' ', Nx, ' ', Pv, ' ', Hi, Lo, ' ', Big, ' ', Neg, ' ', IsOdd, ' ', Cb, ' ', Ord(LastDay), ' ', B, ' ', Length(Arr));\n"
     "  c := 'Q'; WriteLn(Low(c), High(c), ' ', Low(counts), High(counts));\n"
     "  for ch := Low(counts) to High(counts) do counts[ch] := Ord(ch); WriteLn(counts['c']) end.",
     "4 5 97 ZA 1099511627776 7 TRUE b 2 44 5\nAZ ae\n99\n"},
};

// SetLength on an element of an array of arrays; Copy of dynamic arrays.
const Case kDynamicArrays[] = {
    {"SetLength of an element and Copy with and without a range",
     "type TMatrix = array of array of Integer;\n"
     "var m: TMatrix; a, b, c: array of Integer; i, j: Integer;\n"
     "begin SetLength(m, 3);\n"
     "  for i := 0 to 2 do begin SetLength(m[i], i + 1); for j := 0 to i do m[i][j] := i * 10 + j end;\n"
     "  WriteLn(Length(m[0]), Length(m[1]), Length(m[2]), ' ', m[2][2], ' ', m[1, 0]);\n"
     "  SetLength(m[1], 4); WriteLn(Length(m[1]), ' ', m[1][0], m[1][3]);\n"
     "  SetLength(a, 5); for i := 0 to 4 do a[i] := i + 1;\n"
     "  b := Copy(a); b[0] := 99; c := Copy(a, 1, 3);\n"
     "  WriteLn(a[0], ' ', b[0], ' ', Length(b), ' ', Length(c), ' ', c[0], c[2]);\n"
     "  c := Copy(a, 3, 100); Write(Length(c), ' ', c[0], c[1]); c := Copy(a, 10, 2); Write(' ', Length(c));\n"
     "  c := Copy(a, -1, 3); Write(' ', Length(c), c[0]); c := Copy(a, 2, -1); Write(' ', Length(c));\n"
     "  c := Copy(a, 4); WriteLn(' ', Length(c), c[0]) end.",
     "123 22 10\n4 100\n1 99 5 3 24\n2 45 0 21 0 15\n"},
};

// Write and WriteLn: Booleans as TRUE/FALSE, widths and decimals; Str alike.
const Case kWrite[] = {
    {"Booleans, widths and decimals",
     "var x: Double; i: Integer; b: Boolean; c: Char; s: string;\n"
     "begin x := 2.5; i := 42; b := True; c := 'z'; WriteLn(b, ' ', False, ' ', i > 1);\n"
     "  WriteLn('[', i:5, '][', i:1, '][', i:-5, '][', 'ab':5, '][', c:3, '][', b:6, ']');\n"
     "  WriteLn('[', x:8:2, '][', x:0:3, '][', -x:8:1, '][', 1.005:0:2, '][', 2.5:0:0, '][', 3.5:0:0, '][', 0.5:0:0, ']');\n"
     "  WriteLn('[', 123456.789:0:2, '][', 1e20:0:2, '][', -0.004:0:2, '][', 9.999:0:2, '][', x:10, '][', x:1, '][', -x:12, ']');\n"
     "  Str(x:8:2, s); Write('[', s, ']'); Str(i, s); Write('[', s, ']'); Str(i:6, s); Write('[', s, ']'); Str(-i:2, s); WriteLn('[', s, ']') end.",
     "TRUE FALSE TRUE\n[   42][42][42][   ab][  z][  TRUE]\n[    2.50][2.500][    -2.5][1.01][3][4][1]\n"
     "[123456.79][100000000000000000000.00][-0.00][10.00][ 2.50E+000][ 2.5E+000][-2.5000E+000]\n"
     "[    2.50][42][    42][-42]\n"},
    {"decimals need a real number", "var i: Integer; begin i := 1; WriteLn(i:5:2) end.", "!1:40: Illegal use of ':'"},
    {"a width only where text is written", "var i: Integer; begin i := Abs(i:2) end.", "!1:33: Illegal use of ':'"},
};

// E.Message can be given a new text before the exception goes on.
const Case kExceptionMessages[] = {
    {"a handler adds context and raises the exception again",
     "procedure Inner; begin raise EConvertError.Create('bad number') end;\n"
     "procedure Outer; begin try Inner except on E: Exception do begin E.Message := 'reading row 3: ' + E.Message; raise end end end;\n"
     "begin try Outer except on E: EConvertError do WriteLn(E.ClassName, ': ', E.Message) end;\n"
     "  try try raise Exception.Create('x') except on E: Exception do begin E.Message := E.Message + 'y'; raise end end\n"
     "  except on E: Exception do WriteLn(E.Message) end end.",
     "EConvertError: reading row 3: bad number\nxy\n"},
    {"the class name stays", "begin try raise Exception.Create('x') except on E: Exception do E.ClassName := 'y' end end.",
     "!1:66: Left side cannot be assigned to"},
};

// TStringList.CustomSort calls the script's function for each comparison.
const Case kCustomSort[] = {
    {"the script's comparison orders the list",
     "function ByLength(List: TStringList; Index1, Index2: Integer): Integer;\n"
     "begin Result := Length(List[Index1]) - Length(List[Index2]) end;\n"
     "function Backwards(List: TStringList; Index1, Index2: Integer): Integer;\n"
     "begin Result := CompareText(List[Index2], List[Index1]) end;\n"
     "function ByNumber(List: TStringList; Index1, Index2: Integer): Integer;\n"
     "begin Result := StrToInt(List[Index1]) - StrToInt(List[Index2]) end;\n"
     "var List: TStringList; i, bad: Integer;\n"
     "begin List := TStringList.Create; List.CommaText := 'ccc,a,bbbb,dd,eeeee';\n"
     "  List.CustomSort(ByLength); WriteLn(List.CommaText); List.CustomSort(Backwards); WriteLn(List.CommaText);\n"
     "  List.Clear; for i := 0 to 299 do List.Add(IntToStr((i * 7919) mod 1000));\n"
     "  List.CustomSort(ByNumber); bad := 0;\n"
     "  for i := 1 to List.Count - 1 do if StrToInt(List[i - 1]) > StrToInt(List[i]) then Inc(bad);\n"
     "  WriteLn(List.Count, ' ', bad, ' ', List[0], ' ', List[299]); List.Free end.",
     "a,dd,ccc,bbbb,eeeee\neeeee,dd,ccc,bbbb,a\n300 0 0 996\n"},
    {"TList.Sort orders the items by the script's comparison",
     "function ByValue(Item1, Item2: Pointer): Integer; begin Result := Integer(Item1) - Integer(Item2) end;\n"
     "function Desc(Item1, Item2: Pointer): Integer; begin Result := Integer(Item2) - Integer(Item1) end;\n"
     "var L: TList; i: Integer;\n"
     "begin L := TList.Create; for i := 0 to 9 do L.Add(Pointer((i * 7) mod 10));\n"
     "  L.Sort(ByValue); for i := 0 to L.Count - 1 do Write(Integer(L[i]), ' '); WriteLn;\n"
     "  L.Sort(Desc); for i := 0 to L.Count - 1 do Write(Integer(L[i]), ' '); WriteLn; L.Free end.",
     "0 1 2 3 4 5 6 7 8 9 \n9 8 7 6 5 4 3 2 1 0 \n"},
    {"an error in the comparison reaches the caller",
     "function Fails(List: TStringList; Index1, Index2: Integer): Integer; begin raise Exception.Create('no order') end;\n"
     "var List: TStringList;\n"
     "begin List := TStringList.Create; List.CommaText := 'b,a';\n"
     "  try List.CustomSort(Fails) except on E: Exception do WriteLn(E.Message) end; List.Free end.",
     "no order\n"},
};

// Checks one run against its Case. For an error expectation, the output goes into the failure
// message only as context. Otherwise the run must end without error and print exactly the expected
// text, including each newline WriteLn adds.
void expectOutcome(const Case& c, const Outcome& r)
{
    const QString expected = QString::fromUtf8(c.expected);
    // The error text marks where the failure was met. In 'begin if True then WriteLn(1); else',
    // the ';' ends the if, so the error is at the else, 1:32. Run-time errors name a statement,
    // such as 'a[i] := 1' at 4:3 with i = 5.
    if (expected.startsWith(u'!')) {
        EXPECT_EQ(r.error, expected.mid(1)) << c.name << "\noutput: " << r.output.toStdString();
    } else {
        EXPECT_TRUE(r.error.isEmpty()) << c.name << ": " << r.error.toStdString();
        EXPECT_EQ(r.output, expected) << c.name;
    }
}

// gtest finds this overload through argument lookup, so failing cases print the case name instead
// of raw struct bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Runs each Case on an engine with addStandardLibrary and a CallBack routine.
class Language : public ::testing::TestWithParam<Case> {};

TEST_P(Language, RunsAsExpected)
{
    const Case& c = GetParam();
    Engine e;
    addStandardLibrary(e);
    // a registered routine that calls back into the script by name
    e.addFunction(QStringLiteral("procedure CallBack(const Name: string)"), [&e](kestro::VariantArray& a) {
        // CallBack re-enters the script by name with no arguments. In the re-entry case, Loop
        // calls CallBack('Loop'), which calls Loop again until EStackOverflow; the program then
        // checks that Depth lies between 10 and 1000.
        return e.call(a[0].toString());
    });
    // runProgram adds Write and WriteLn to this engine before compiling, so every case's printing
    // lands in Outcome.output.
    expectOutcome(c, runProgram(QString::fromUtf8(c.source), &e));
}

// Programs that use the library's classes (string lists) besides the language.
class LanguageWithClasses : public ::testing::TestWithParam<Case> {};

TEST_P(LanguageWithClasses, RunsAsExpected)
{
    const Case& c = GetParam();
    Engine e;
    // Only installStandardModules is used here, with no CallBack routine, so these cases must not
    // call it.
    installStandardModules(e);
    expectOutcome(c, runProgram(QString::fromUtf8(c.source), &e));
}

// An enumeration of 256 items makes a set whose items above 63 work like the
// low ones; a 257th item is refused.
TEST(LanguageSets, EnumerationsUpTo256Items)
{
    // Builds a type with items E0, E1, … up to the given count and a fixed body. E63..E65 adds 63
    // to 65, Include adds 200 and Exclude drops 64, leaving 0, 63, 65, 200 and 255.
    auto program = [](int items) {
        QStringList names;
        for (int i = 0; i < items; ++i) names << QStringLiteral("E%1").arg(i);
        return QStringLiteral("type TBig = (%1); var s: set of TBig; x: TBig; n: Integer;\n"
                              "begin s := [E0, E63..E65, E255]; Include(s, E200); Exclude(s, E64);\n"
                              "  n := 0; for x := Low(TBig) to High(TBig) do if x in s then Write(Ord(x), ' ');\n"
                              "  WriteLn(s >= [E255], ' ', [E200] <= s, ' ', s = [E0, E63, E65, E200, E255]) end.")
            .arg(names.join(QStringLiteral(", ")));
    };
    // The kept items straddle 63 and 64 and reach 255, so the output checks both sides of that
    // boundary and the last item.
    const Outcome ok = runProgram(program(256));
    EXPECT_EQ(ok.error, QString());
    EXPECT_EQ(ok.output, QStringLiteral("0 63 65 200 255 TRUE TRUE TRUE\n"));
    const Outcome tooMany = runProgram(program(257));
    // Only the end of the message is checked, since its column depends on the length of the
    // generated enumeration line.
    EXPECT_TRUE(tooMany.error.endsWith(QStringLiteral("Sets may have at most 256 elements"))) << tooMany.error.toStdString();
}

// Test names may hold only letters, digits and underscores. 'if else chains' becomes
// 'if_else_chains', and each byte of a UTF-8 character becomes its own '_'.
std::string caseName(const ::testing::TestParamInfo<Case>& info)
{
    std::string n;
    // The cast keeps bytes above 127 from reaching isalnum as negative values, which it does not
    // accept.
    for (const char* p = info.param.name; *p; ++p) n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return n;
}

INSTANTIATE_TEST_SUITE_P(Programs, Language, ::testing::ValuesIn(kCases), caseName);
// In the first case, Inc(a[Next]) sets a[1] = 1, Inc(a[Next], 5) sets a[2] = 5, Dec(a[Next]) sets
// a[3] = -1 and Bump(a[Next]) sets a[4] = 10, leaving n = 4. Evaluating an index once for reading
// and once for writing would move each change to another slot and raise n. Inc(m[Next, Next])
// reads 1 then 2, so m[1, 2] = 1.
INSTANTIATE_TEST_SUITE_P(IndexedTargets, Language, ::testing::ValuesIn(kIndexedTargets), caseName);
// sl.CommaText := Pair calls Pair and stores 'a,b'. Sorted := IsOn sorts the list, so the added
// '0' goes first: count 3, text '0,a,b', Ord(Sorted) 1. Through a Variant, the property is found
// while running, yet Pair is still called, giving 2 items with 'b' at index 1.
INSTANTIATE_TEST_SUITE_P(FunctionsAsValues, LanguageWithClasses, ::testing::ValuesIn(kFunctionsAsValues), caseName);
// Inside with sl, Delete(0) removes 'a' from the list instead of calling the global Delete.
// Strings[0] := 'B' then leaves B,c, so Count is 2 and IndexOf('c') is 1, while the outer Text and
// Count keep 'outer' and -1. In the last case the list has no Total member, so Total = 1 +
// Count(1) = 2.
INSTANTIATE_TEST_SUITE_P(WithMembers, LanguageWithClasses, ::testing::ValuesIn(kWithMembers), caseName);
// r2 := r1 copies fields and nested arrays but shares Dyn, so r1.Dyn[0] also reads 'shared', and
// r2.N is 1 + 5 = 6. In the parameter case, Move works on a copy. Shift(p, 5) makes p (6, 3) and
// Twice(p.Y) makes Y 6, so Sum is 12; q is copied, then shifted to X = 7.
INSTANTIATE_TEST_SUITE_P(Records, Language, ::testing::ValuesIn(kRecords), caseName);
// F := Square and G := F hold the same routine, so F(3) = 9 and G(4) = 16. For a parameterless
// TGetter, reading G calls Seven, so n = 7 + 1 = 8, while Assigned(G) tests the variable itself.
// '@' compares the held routines, so two variables holding Add are equal.
INSTANTIATE_TEST_SUITE_P(ProceduralTypes, Language, ::testing::ValuesIn(kProcedural), caseName);
// Describe(c) with a Char takes the string version, since no Char overload exists. F := Describe
// takes the version matching TF, giving 'int 5'. Half(7) is 7 div 2 = 3 and Half(7.0) is 3.5. P(1,
// 1) needs one conversion under either overload, so it is refused as ambiguous.
INSTANTIATE_TEST_SUITE_P(Overloads, Language, ::testing::ValuesIn(kOverloads), caseName);
// Sets run in ascending order whatever order they were built in: ['z', 'a', 'm'] gives 'amz' and
// [200, 3, 64] gives 3 64 200. 'for c in ''' runs zero times. In the break case, 5 prints, 6 is
// skipped and 7 ends the loop. Inside with Other, Count is Other's while List is iterated: 'a1b1',
// then 'a2;b2;' after Add('y').
INSTANTIATE_TEST_SUITE_P(ForIn, LanguageWithClasses, ::testing::ValuesIn(kForIn), caseName);
// N = Length('abcd') = 4, so Arr spans 0..4 with five items. Pv = Ord('b') - 1 = 97. Big = 1 shl
// 40 = 1099511627776 through the Int64 cast. B = Byte(300) = 300 - 256 = 44. counts is indexed
// 'a'..'e', and counts['c'] = Ord('c') = 99.
INSTANTIATE_TEST_SUITE_P(Constants, Language, ::testing::ValuesIn(kConstants), caseName);
// m is ragged, with rows of length 1, 2 and 3; m[2][2] = 22 and m[1, 0] = 10. Growing m[1] to 4
// keeps 10 and zero-fills the rest. With a = 1..5, Copy(a, 1, 3) gives 2 to 4, Copy(a, 3, 100) is
// cut to 4, 5, and a start past the end gives none. Copy(a, -1, 3) covers -1..1 and keeps two
// items starting with 1. A negative count gives none, and Copy(a, 4) gives just 5.
INSTANTIATE_TEST_SUITE_P(DynamicArrays, Language, ::testing::ValuesIn(kDynamicArrays), caseName);
// i:5 pads 42 to '   42', while a narrower or negative width leaves it unpadded. With decimals,
// 1.005:0:2 prints 1.01, and 2.5:0:0 prints 3 and 0.5:0:0 prints 1, unlike Round's 2 for 2.5. A
// real with only a width uses exponent form: x:10 gives ' 2.50E+000'. Booleans print TRUE or
// FALSE, also padded.
INSTANTIATE_TEST_SUITE_P(Write, Language, ::testing::ValuesIn(kWrite), caseName);
// Outer rewrites E.Message and raises the same object again, so the outer handler still matches
// EConvertError and reads 'reading row 3: bad number'. ClassName cannot be assigned, which is a
// compile error at its column.
INSTANTIATE_TEST_SUITE_P(ExceptionMessages, Language, ::testing::ValuesIn(kExceptionMessages), caseName);
// A comparison returns negative, zero or positive. ByLength gives a,dd,ccc,bbbb,eeeee and
// Backwards reverses by text. (i * 7919) mod 1000 for i = 0..299 gives 300 numbers, which ByNumber
// must order with no descending pair, from 0 to 996. An exception inside the comparison leaves the
// sort and reaches the script's handler.
INSTANTIATE_TEST_SUITE_P(CustomSort, LanguageWithClasses, ::testing::ValuesIn(kCustomSort), caseName);

} // namespace
