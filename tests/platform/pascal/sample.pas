program Sample;
{ A program that touches most of the language, for the fuzz test. }
type
  TKind = (kNone, kSmall, kLarge);
  TKinds = set of TKind;
  TPair = record
    Key: string;
    Count: Integer;
    Tags: array of string;
  end;
  TScale = function(X: Integer): Integer;
const
  Limit = 20;
  Names: array[0..2] of string = ('none', 'small', 'large');
  Vowels: set of Char = ['a', 'e', 'i', 'o', 'u'];
var
  Total: Int64;
  Text: string;
  Grid: array[1..3, 1..3] of Integer;
  List: array of Double;
  V: Variant;
  Kinds: TKinds;
  Small: Byte;
  Letters: set of Char;
  Offset: array[5..7] of Integer;
  Pair, Copied: TPair;
  Scale: TScale;
  Word2, Digits: string;
  C: Char;

function Classify(N: Integer): TKind;
begin
  case N of
    0: Result := kNone;
    1..9: Result := kSmall;
  else
    Result := kLarge;
  end;
end;

function Doubled(X: Integer): Integer;
begin
  Result := X * 2;
end;

function Describe(N: Integer): string; overload;
begin
  Result := 'n' + IntToStr(N);
end;

function Describe(const S: string): string; overload;
begin
  Result := 's' + S;
end;

procedure Accumulate(var Sum: Int64; const Values: array of Integer);
var
  I: Integer;
begin
  for I := Low(Values) to High(Values) do
    Sum := Sum + Values[I];
end;

function Join(const Parts: array of string; Sep: Char = ','): string;
var
  I: Integer;
begin
  Result := '';
  for I := 0 to High(Parts) do
  begin
    if I > 0 then Result := Result + Sep;
    Result := Result + Parts[I];
  end;
end;

var
  I, J: Integer;
begin
  Total := 0;
  Accumulate(Total, [1, 2, 3]);
  for I := 1 to 3 do
    for J := 1 to 3 do
      Grid[I, J] := I * J;
  SetLength(List, Limit);
  I := 0;
  while I < Limit do
  begin
    List[I] := I / 2;
    Inc(I);
  end;
  repeat
    Dec(I);
  until I <= 0;
  Kinds := [];
  for I := 0 to 12 do
    Include(Kinds, Classify(I));
  if (kLarge in Kinds) and not (kNone in []) then
    Text := Join(['a', 'b', Names[Ord(kSmall)]])
  else
    Text := 'x' + #13#10;
  V := Null;
  try
    V := StrToInt('12') + Grid[2, 3];
    if V > 10 then raise Exception.Create('big ' + VarToStr(V));
  except
    on E: EConvertError do Text := '';
    on E: Exception do Text := Text + E.Message;
  end;
  Small := 250;
  Inc(Small, 10);
  Letters := Vowels + ['x'..'z'];
  Exclude(Letters, 'x');
  for I := 5 to 7 do Offset[I] := I;
  if (Small <> 4) or not ('y' in Letters) or ('x' in Letters) or not (Vowels <= Letters) then Total := -1;
  Accumulate(Total, Offset);
  Total := Total - 18;
  try
    Total := Total * 2;
  finally
    Text := Text + IntToStr(Total);
  end;
  with TObject(nil) do ;
  Pair.Key := 'k';
  Pair.Count := 1;
  SetLength(Pair.Tags, 1);
  Pair.Tags[0] := 't';
  Copied := Pair;
  Inc(Copied.Count);
  with Pair do Count := Count + 10;
  Scale := Doubled;
  Word2 := '';
  for C in 'ab' do Word2 := Word2 + C;
  Str(Scale(Pair.Count):4, Digits);
  if (Pair.Count <> 11) or (Copied.Count <> 2) or (Word2 <> 'ab') or (Digits <> '  22')
    or (Describe(1) + Describe('x') <> 'n1sx') or (Copied.Tags[0] <> 't') then
    Total := -1;
end.
