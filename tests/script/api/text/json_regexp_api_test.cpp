// The JSON and regular-expression classes as a project script uses them:
// parsing, walking pairs and arrays, writing back, freeing a tree and the
// handles into it; Exec and ExecNext over every match, a failed Exec keeping
// the last match, invalid patterns and runaway backtracking as script errors.

#include "../../HostFixture.h"

#include "platform/handles/HandleTable.h"

#include <gtest/gtest.h>

using namespace kestro;
using namespace kestro::test;

namespace {

const char* kForms = kMainWindowOnly;

// Root and Kept are globals, so the handle taken in KeepChild is still there when UseKept runs in
// a later call.
const char* kScript = R"(
var Root: TJSONValue;
    Kept: TJSONValue;

procedure Parse(S: string);
var J: TJSONObject; V: TJSONValue;
begin
  J := TJSONObject.Create;
  V := J.ParseJSONValue(S);
  if V = nil then Note('nil') else begin Note(V.ClassName + ' ' + V.ToString); V.Free; end;
  J.Free;
end;

procedure Walk(S: string);
var J: TJSONObject; O: TJSONObject; P: TJSONPair; A: TJSONArray; i: Integer;
begin
  J := TJSONObject.Create;
  O := TJSONObject(J.ParseJSONValue(S));
  Note(IntToStr(O.Size));
  for i := 0 to O.Size - 1 do Note(O.GetPairByIndex(i).JsonValue.ToString + ' ' + O.GetPairByIndex(i).JsonValue.ClassName);
  P := O.GetPairByName('list');
  A := TJSONArray(P.JsonValue);
  Note(IntToStr(A.Size) + ' ' + A.Value + ' ' + TJSONString(A.Get(0)).Value + ' ' + TJSONString(A.Get(1)).Value);
  if O.GetPairByName('missing') = nil then Note('no pair');
  Note(O.GetPairByName('dup').JsonValue.ToString);
  O.Free;
  J.Free;
end;

procedure KeepChild;
var J: TJSONObject;
begin
  J := TJSONObject.Create;
  Root := J.ParseJSONValue('{"a": {"b": [1, 2]}}');
  Kept := TJSONObject(Root).GetPairByName('a').JsonValue;
  Note(Kept.ToString);
  Root.Free;
  J.Free;
end;

procedure UseKept;
begin
  Note(Kept.ToString);
end;

procedure Assign;
var J: TJSONObject; A, B: TJSONObject; V: TJSONValue;
begin
  J := TJSONObject.Create;
  A := TJSONObject(J.ParseJSONValue('{"x": 1, "y": 2}'));
  V := J.ParseJSONValue('[true, null]');
  A.GetPairByName('x').JsonValue := V;
  Note(A.ToString);
  B := TJSONObject(J.ParseJSONValue('{"z": 0}'));
  try
    B.GetPairByName('z').JsonValue := V;
  except
    Note('second owner refused');
  end;
  try
    A.GetPairByName('y').JsonValue := A;
  except
    Note('cycle refused');
  end;
  A.Free;
  B.Free;
  J.Free;
end;

procedure Match(Pattern, Subject: string);
var R: TRegExp; S: string;
begin
  R := TRegExp.Create(Pattern);
  R.InputString := Subject;
  if R.Exec then
    repeat
      S := '';
      if R.Match.Count > 0 then S := R.Match.CommaText;
      Note(S);
    until not R.ExecNext
  else Note('no match');
  R.Free;
end;

procedure Walks;
var R: TRegExp;
begin
  R := TRegExp.Create('(\w)(\d)');
  Note(BoolToStr(R.ExecNext, True));
  R.InputString := 'a1 b2 c3';
  Note(BoolToStr(R.Exec, True) + ' ' + R.Match.CommaText);
  R.InputString := 'zz';
  Note(BoolToStr(R.Exec, True) + ' ' + R.Match.CommaText);
  Note(BoolToStr(R.ExecNext, True) + ' ' + R.Match.CommaText);
  Note(BoolToStr(R.ExecNext, True) + ' ' + R.Match.CommaText);
  Note(BoolToStr(R.ExecNext, True) + ' ' + R.Match.CommaText);
  Note(R.InputString);
  R.Destroy;
end;

procedure Held;
var R: TRegExp; a, b, seen: string;
begin
  R := TRegExp.Create('(\w)(\d+)');
  R.InputString := 'a333 b22 c1 d4444';
  R.Exec;
  a := R.Match[0];
  b := R.Match[2];
  seen := R.Match.CommaText;
  while R.ExecNext do seen := seen + ' ' + R.Match.CommaText;
  Note(a + ' ' + b + ' | ' + seen);
  R.Free;
end;

// Reads the match list by index, as a walk over a large text does.
procedure Indexed(Pattern, Subject: string);
var R: TRegExp; i: Integer; S: string;
begin
  R := TRegExp.Create(Pattern);
  R.InputString := Subject;
  if R.Exec then
    repeat
      S := R.Match[0];
      for i := 1 to R.Match.Count - 1 do S := S + '|' + R.Match[i];
      Note(S);
    until not R.ExecNext;
  R.Free;
end;

// Two expressions read at the same places in turn, then read at one place
// after their list or they themselves were freed.
procedure Alternate;
var R1, R2, R: TRegExp; i: Integer; S: string;
begin
  R1 := TRegExp.Create('(\d)');
  R1.InputString := '1 2 3';
  R1.Exec;
  R2 := TRegExp.Create('([a-z])');
  R2.InputString := 'x y z';
  R2.Exec;
  S := '';
  for i := 1 to 6 do begin
    if Odd(i) then R := R1 else R := R2;
    S := S + R.Match[1];
    R.ExecNext;
  end;
  Note(S);
  for i := 1 to 3 do begin
    if i = 3 then R2.Match.Free;
    try Note(R2.Match[0]); except Note('list freed'); end;
  end;
  for i := 1 to 3 do begin
    if i = 3 then R1.Free;
    try Note(R1.Match[0]); except Note('freed'); end;
  end;
  R2.Free;
end;

// What a script does to the list or the input during a walk.
procedure Meddle;
var R: TRegExp; a: string;
begin
  R := TRegExp.Create('(\w)(\d)');
  R.InputString := 'a1 b2 c3';
  R.Exec;
  R.InputString := 'z9';
  R.Match[1] := 'changed';
  R.Match.Objects[2] := R;
  a := R.Match[1];
  R.ExecNext;
  Note(a + ' ' + R.Match[1] + ' ' + IntToStr(R.Match.Count) + ' ' + BoolToStr(R.Match.Objects[2] = nil, True));
  R.Match.Sorted := True;
  R.ExecNext;
  Note(R.Match.CommaText);
  Note(BoolToStr(R.ExecNext, True) + ' ' + R.Match[0] + ' ' + R.Match[2] + ' ' + R.InputString);
  R.Free;
end;

procedure BadPattern;
var R: TRegExp;
begin
  try
    R := TRegExp.Create('a(b');
    Note('created');
  except
    Note('raised');
  end;
end;

procedure Runaway;
var R: TRegExp;
begin
  R := TRegExp.Create('(a+)+$');
  R.InputString := StringOfChar('a', 64) + 'b';
  try
    R.Exec;
    Note('ended');
  except
    Note('limit');
  end;
  R.Free;
end;

begin
end.
)";

class JsonRegExpApi : public ScriptApiTest {
protected:
    JsonRegExpApi() : ScriptApiTest(kForms, kScript) {}
};

TEST_F(JsonRegExpApi, ParseAnswersEachKindAsItsClassAndNilForInvalidText)
{
    const struct { const char* in; const char* out; } rows[] = {
        {R"({ "b": 1.50, "a": [1E3, "x"], "b": null })", R"(TJSONObject {"b":1.50,"a":[1E3,"x"],"b":null})"},
        {R"([ ])", "TJSONArray []"},
        {R"("t\u00e9xt")", "TJSONString \"téxt\""},
        {"-0.25e2", "TJSONNumber -0.25e2"},
        {"true", "TJSONTrue true"},
        {"false", "TJSONFalse false"},
        {"null", "TJSONNull null"},
        {"{", "nil"},
        {"[1,]", "nil"},
        {"", "nil"},
        {"[1] [2]", "nil"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(call(QStringLiteral("Parse"), {Variant(QString::fromUtf8(r.in))}), QString::fromUtf8(r.out)) << r.in;
}

TEST_F(JsonRegExpApi, PairsArraysAndStringValues)
{
    // Size counts both "dup" pairs, and by name the first one (1) is found. An array's Value is
    // its JSON text, and a number read as TJSONString gives its text "2".
    EXPECT_EQ(call(QStringLiteral("Walk"), {Variant(QStringLiteral(R"({"dup": 1, "list": ["é", 2], "dup": 2})"))}),
              QStringLiteral("3\n"
                             "1 TJSONNumber\n"
                             "[\"é\",2] TJSONArray\n"
                             "2 TJSONNumber\n"
                             "2 [\"é\",2] é 2\n"
                             "no pair\n"
                             "1"));
}

TEST_F(JsonRegExpApi, FreeingARootEndsTheHandlesIntoItsTree)
{
    call(QStringLiteral("Parse"), {Variant(QStringLiteral("[]"))});   // the notes list exists from here on
    // This counts the handles before KeepChild, after the notes list already exists.
    const std::size_t before = HandleTable::instance().size();
    EXPECT_EQ(call(QStringLiteral("KeepChild")), QStringLiteral(R"({"b":[1,2]})"));
    // The count is back where it was, so freeing the root also ended the handle taken to its
    // child.
    EXPECT_EQ(HandleTable::instance().size(), before);
    // the child's old handle finds nothing: a script error, not a read of freed memory
    EXPECT_THROW(run(QStringLiteral("UseKept")), std::exception);
}

TEST_F(JsonRegExpApi, AValueHasOneOwner)
{
    // V moves into "x". Giving the same V to a pair of B raises, and so does putting A inside its
    // own pair. A itself keeps "y":2.
    EXPECT_EQ(call(QStringLiteral("Assign")),
              QStringLiteral("{\"x\":[true,null],\"y\":2}\nsecond owner refused\ncycle refused"));
}

TEST_F(JsonRegExpApi, ExecCollectsEveryMatchAndExecNextWalksThem)
{
    // Each note is the CommaText of the whole match and its groups. An optional group that did not
    // take part is an empty field ("b=,b,"), and an empty match shows as "". (?i) does not equate
    // ß with SS, and \w and \d match ASCII only, so ï, é and the Arabic digit break or are
    // skipped.
    const struct { const char* pattern; const char* subject; const char* notes; } rows[] = {
        {"(\\w+)=(\\d+)?", "a=1, b=, c=33", "a=1,a,1\nb=,b,\nc=33,c,33"},
        {"x*", "", "\"\""},                              // an empty match of an empty text
        {"x", "", "no match"},
        {"x*", "ab", "\"\"\n\"\"\n\"\""},                // empty matches before a, b and at the end
        {"(?i)straße", "STRASSE Straße STRAßE", "Straße\nSTRAßE"},
        {"\\w+", "naïve café", "na\nve\ncaf"},             // ASCII \w
        {"\\d", "٣4", "4"},                               // ASCII \d
    };
    for (const auto& r : rows)
        EXPECT_EQ(call(QStringLiteral("Match"), {Variant(QString::fromUtf8(r.pattern)), Variant(QString::fromUtf8(r.subject))}),
                  QString::fromUtf8(r.notes))
            << r.pattern << " / " << r.subject;
}

TEST_F(JsonRegExpApi, AWalkReadingTheGroupsByIndexSeesEachMatch)
{
    // Groups are read one by one through Match[i]. A group that took no part reads as empty, and
    // '.' takes a surrogate pair as one character.
    const struct { const char* pattern; const char* subject; const char* notes; } rows[] = {
        {"(a)|(b)", "ab", "a|a|\nb||b"},                     // a group that took no part is empty
        {"x*(y?)", "ab", "|\n|\n|"},                        // empty matches, an empty group in each
        {"(\\S+) (\\S+)", "caf\u00e9 \U0001F600x \u00f1 \u65e5\u672c",
         "caf\u00e9 \U0001F600x|caf\u00e9|\U0001F600x\n\u00f1 \u65e5\u672c|\u00f1|\u65e5\u672c"},
        {"(.)", "\U0001F600\u00e9", "\U0001F600|\U0001F600\n\u00e9|\u00e9"},   // a pair of surrogates is one character
    };
    for (const auto& r : rows)
        EXPECT_EQ(call(QStringLiteral("Indexed"), {Variant(QString::fromUtf8(r.pattern)), Variant(QString::fromUtf8(r.subject))}),
                  QString::fromUtf8(r.notes))
            << r.pattern << " / " << r.subject;
}

TEST_F(JsonRegExpApi, EachStepOfAWalkShowsItsOwnMatchWhateverTheScriptDidToTheList)
{
    // a text the script wrote or took stays its own, an object set on a line
    // goes, a sorted list is filled sorted, a new input waits for the next
    // Exec, and after the last match the list keeps it
    EXPECT_EQ(call(QStringLiteral("Meddle")), QStringLiteral("changed b 3 True\n"
                                                             "3,c,c3\n"
                                                             "False 3 c3 z9"));
}

TEST_F(JsonRegExpApi, EachExpressionReadAtTheSamePlaceShowsItsOwnMatchUntilFreed)
{
    // Interleaved reads give 1x2y3z, so each expression keeps its own match. R2 stays at z until
    // its list is freed, and R1 stays at 3 until R1 is freed, each then raising.
    EXPECT_EQ(call(QStringLiteral("Alternate")), QStringLiteral("1x2y3z\n"
                                                                "z\nz\nlist freed\n"
                                                                "3\n3\nfreed"));
}

TEST_F(JsonRegExpApi, AFailedExecKeepsTheLastMatchesAndTheWalk)
{
    // ExecNext before any Exec is False. A failed Exec on 'zz' keeps the a1 match and its place in
    // the walk, so ExecNext goes on to b2 and c3, then fails keeping c3. InputString still reads
    // 'zz'.
    EXPECT_EQ(call(QStringLiteral("Walks")), QStringLiteral("False\n"
                                                            "True a1,a,1\n"
                                                            "False a1,a,1\n"
                                                            "True b2,b,2\n"
                                                            "True c3,c,3\n"
                                                            "False c3,c,3\n"
                                                            "zz"));
}

TEST_F(JsonRegExpApi, TextsTakenFromAMatchKeepItWhenTheWalkGoesOn)
{
    // the match list is refilled in place, longer and shorter, while the script holds earlier texts
    EXPECT_EQ(call(QStringLiteral("Held")), QStringLiteral("a333 333 | a333,a,333 b22,b,22 c1,c,1 d4444,d,4444"));
}

TEST_F(JsonRegExpApi, BadPatternsAndRunawayMatchesAreScriptErrors)
{
    // An unclosed group raises at Create, before 'created' can be noted.
    EXPECT_EQ(call(QStringLiteral("BadPattern")), QStringLiteral("raised"));
    // '(a+)+$' over 64 a's and a b backtracks without end. The engine's limit turns this into a
    // script error that the script catches.
    EXPECT_EQ(call(QStringLiteral("Runaway")), QStringLiteral("limit"));
}

} // namespace
