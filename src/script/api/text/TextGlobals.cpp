#include "script/api/GlobalFunctions.h"

namespace kestro::api {

// Text, numbers and dates.
// Rows without a handler answer 0 until their code is built.
std::span<const GlobalFunction> textGlobals()
{
    static const GlobalFunction rows[] = {
        {"function WeekOfTheYear (const AValue: TDateTime): Word", nullptr, GlobalNone, "ctDate"},
        {"function WeekOfTheYear2 (const AValue: TDateTime; var AYear: Word): Word", nullptr, GlobalNone, "ctDate"},
        {"function YearsBetween(const ANow, AThen: TDateTime): Integer", nullptr, GlobalNone, "ctDate"},
        {"function MonthsBetween(const ANow, AThen: TDateTime): Integer", nullptr, GlobalNone, "ctDate"},
        {"function WeeksBetween(const ANow, AThen: TDateTime): Integer", nullptr, GlobalNone, "ctDate"},
        {"function DaysBetween(const ANow, AThen: TDateTime): Integer", nullptr, GlobalNone, "ctDate"},
        {"function HoursBetween(const ANow, AThen: TDateTime): Int64", nullptr, GlobalNone, "ctDate"},
        {"function MinutesBetween (const ANow, AThen: TDateTime): Int64", nullptr, GlobalNone, "ctDate"},
        {"function SecondsBetween(const ANow, AThen: TDateTime): Int64", nullptr, GlobalNone, "ctDate"},
        {"function MilliSecondsBetween(const ANow, AThen: TDateTime): Int64", nullptr, GlobalNone, "ctDate"},
        {"function IncMonth(const DateTime: TDateTime; NumberOfMonths: TDateTime): TDateTime", nullptr, GlobalLibraryServed, "ctDate"},
        {"function SQLDateTimeToDateTime (const DateTime: string) : TDateTime", nullptr, GlobalNone, "ctDate"},
        {"function ReplaceStr(const AText, AFromText, AToText: string): string", nullptr, GlobalNone, "ctString"},
        {"function SplitString(const S, Delimiters: string): array of string", nullptr, GlobalNone, "ctString"},
        {"function PosEx(const SubStr, S: string; Offset: Integer = 1): Integer", nullptr, GlobalLibraryServed, "ctString"},
        {"function ToWords(value: real; currencyName: string = 'usd'; qDec: integer = 2; Fraction: boolean = false): string", nullptr, GlobalNone, "ctConv"},
        {"function ToWordsRu(value: real; currencyName: string = 'rub'; qDec: integer = 2; Fraction: boolean = false): string", nullptr, GlobalNone, "ctConv"},
        {"function StrToCurrency(s: string; DecimalSeparator: Char = '.'; ThousandSeparator: Char = ','): Currency", nullptr, GlobalNone, "ctConv"},
        {"function IntToHex(Value: Integer; Digits: Integer): string", nullptr, GlobalLibraryServed, "ctConv"},
        {"function Power(const Base: Extended; const Exponent: Extended): Extended", nullptr, GlobalLibraryServed, "ctMath"},
        {"function IntPower(const Base: Extended; const Exponent: integer): Extended", nullptr, GlobalLibraryServed, "ctMath"},
        {"function RGB(r, g, b: Byte): TColor", nullptr, GlobalNone, "ctConv"},
        {"function DecimalRoundExt(Value: extended; NDFD: integer; Ctrl: tDecimalRoundingCtrl = drHalfEven): extended", nullptr, GlobalNone, "ctMath"},
    };
    return rows;
}

} // namespace kestro::api
