// One small program per language item, with the output it must print or
// the error it must report.

#include "harness.h"

#include <gtest/gtest.h>

using namespace kestro::pascal;
using namespace kestro::pascal::test;

namespace {

struct Case {
    const char* name;
    const char* source;
    const char* expected;   // output, or the error text when it starts with '!'
};

const Case kCases[] = {
    {"empty program", "begin end.", ""},
    {"text after the final end is ignored", "begin WriteLn('x') end.\n notes: 'unterminated { ", "x\n"},
    {"program header and comments",
     "program P; // line\n{ brace } (* paren *)\nbegin WriteLn('x') end.", "x\n"},
    {"case-insensitive names", "VAR Abc: INTEGER; BEGIN abc := 3; WRITELN(ABC) END.", "3\n"},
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
     "begin WriteLn(IsEven(1001), ' ', IsOdd(1001)) end.", "False True\n"},
    {"runaway recursion is caught as EStackOverflow and the script goes on",
     "var Depth: Integer; procedure R; begin Depth := Depth + 1; R end;\n"
     "function F(n: Integer): Integer; begin if n = 0 then Result := 0 else Result := 1 + F(n - 1) end;\n"
     "begin try R except on E: EStackOverflow do WriteLn(E.ClassName, ': ', E.Message) end; WriteLn(Depth > 100000, ' ', F(1000)) end.",
     "EStackOverflow: Stack overflow: calls nested too deeply\nTrue 1000\n"},
    {"runaway re-entry through a registered function is caught as EStackOverflow",
     "var Depth: Integer; procedure Loop; begin Depth := Depth + 1; CallBack('Loop') end;\n"
     "begin try Loop except on E: EStackOverflow do WriteLn(E.ClassName) end; WriteLn(Depth > 10, ' ', Depth < 1000) end.",
     "EStackOverflow\nTrue True\n"},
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
     "TrueFalse\nFalseTrue\n"},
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
    {"typecasts", "var b: Boolean; begin b := Boolean(1); WriteLn(Integer('A' = 'A'), Ord('a'), Chr(66), b) end.", "197BTrue\n"},
    {"string comparisons", "begin WriteLn('abc' < 'abd', 'b' > 'a', 'x' = 'x') end.", "TrueTrueTrue\n"},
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
     "TrueFalse 0 65535 65535 -2147483648\nTrueFalse True A 255 -128\n0no1yes\n"},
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
     "False True True False\nTrue True True False\n"},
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
     "5 3\nTrueFalseTrueTrueFalse\neiou\nTrueFalse True False True\nTrueTrueFalseFalse\n"},
    {"sets of Byte and of 0..255",
     "var bs: set of Byte; rs: set of 0..255; lo, hi: Integer;\n"
     "begin bs := [0, 255, 100..102]; Include(bs, 64); WriteLn(255 in bs, 101 in bs, 64 in bs, 63 in bs, ' ', bs >= [100..101]);\n"
     "  lo := 250; hi := 300; rs := [1, 200, lo..hi]; Exclude(rs, 200); WriteLn(200 in rs, 255 in rs, 249 in rs, 1 in rs);\n"
     "  WriteLn([lo] <= rs, ' ', [hi - 50] <= rs, ' ', [lo, 1] = rs - [251..255]) end.",
     "TrueTrueTrueFalse True\nFalseTrueFalseTrue\nTrue True True\n"},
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
    {"a variant's text that is no number is a variant type cast error",
     "var v: Variant; i: Integer; b: Boolean;\n"
     "begin v := 'abc';\n"
     "  try i := v except on E: EVariantError do WriteLn(E.ClassName, ': ', E.Message) end;\n"
     "  try v := v * 2 except on E: EVariantError do WriteLn(E.ClassName) end;\n"
     "  try v := v - 2 except on E: EVariantError do WriteLn(E.ClassName) end;\n"
     "  try b := v = 2; WriteLn(b) except on E: EVariantError do WriteLn(E.ClassName) end;\n"
     "  v := ' 12 '; WriteLn(v * 2, ' ', v = 12) end.",
     "EVariantTypeCastError: Could not convert variant of type (UnicodeString) into type (Integer)\n"
     "EVariantTypeCastError\nEVariantTypeCastError\nEVariantTypeCastError\n24 True\n"},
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
     "5 0 -2 2 1\n2 x 7 1 3 2\nxy True\n1 4 bd\n1\n5 zx\n"},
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
    {"records are not supported", "type R = record a: Integer; end; begin end.", "!1:10: Records are not supported"},
    {"goto is not supported", "begin goto 1 end.", "!1:7: Labels and goto are not supported"},
    {"break outside a loop", "begin break end.", "!1:7: BREAK or CONTINUE outside of loop"},
    {"unterminated string", "begin WriteLn('abc) end.", "!1:15: Unterminated string"},
    {"wrong argument count", "procedure P(a: Integer); begin end; begin P(1, 2) end.", "!1:44: Too many actual parameters"},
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

class Language : public ::testing::TestWithParam<Case> {};

TEST_P(Language, RunsAsExpected)
{
    const Case& c = GetParam();
    Engine e;
    addStandardLibrary(e);
    // a registered routine that calls back into the script by name
    e.addFunction(QStringLiteral("procedure CallBack(const Name: string)"), [&e](kestro::VariantArray& a) {
        return e.call(a[0].toString());
    });
    const Outcome r = runProgram(QString::fromUtf8(c.source), &e);
    const QString expected = QString::fromUtf8(c.expected);
    if (expected.startsWith(u'!')) {
        EXPECT_EQ(r.error, expected.mid(1)) << c.name << "\noutput: " << r.output.toStdString();
    } else {
        EXPECT_TRUE(r.error.isEmpty()) << c.name << ": " << r.error.toStdString();
        EXPECT_EQ(r.output, expected) << c.name;
    }
}

// An enumeration of 256 items makes a set whose items above 63 work like the
// low ones; a 257th item is refused.
TEST(LanguageSets, EnumerationsUpTo256Items)
{
    auto program = [](int items) {
        QStringList names;
        for (int i = 0; i < items; ++i) names << QStringLiteral("E%1").arg(i);
        return QStringLiteral("type TBig = (%1); var s: set of TBig; x: TBig; n: Integer;\n"
                              "begin s := [E0, E63..E65, E255]; Include(s, E200); Exclude(s, E64);\n"
                              "  n := 0; for x := Low(TBig) to High(TBig) do if x in s then Write(Ord(x), ' ');\n"
                              "  WriteLn(s >= [E255], ' ', [E200] <= s, ' ', s = [E0, E63, E65, E200, E255]) end.")
            .arg(names.join(QStringLiteral(", ")));
    };
    const Outcome ok = runProgram(program(256));
    EXPECT_EQ(ok.error, QString());
    EXPECT_EQ(ok.output, QStringLiteral("0 63 65 200 255 True True True\n"));
    const Outcome tooMany = runProgram(program(257));
    EXPECT_TRUE(tooMany.error.endsWith(QStringLiteral("Sets may have at most 256 elements"))) << tooMany.error.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Programs, Language, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             std::string n;
                             for (const char* p = info.param.name; *p; ++p) n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return n;
                         });

} // namespace
