/*
 * Holds a catalogue of named RTF inputs, each paired with the plain text expected once it is read.
 * all() builds the whole list anew on each call and splices the hex PNG into the two picture
 * inputs. named() finds one input by scanning that list. The inputs cover code pages, Unicode
 * escapes, fields, pictures, tables, lists, footnotes and output in the style of common editors,
 * so one list can drive both exact checks and mutation tests.
 */
#pragma once
// Small RTF texts shared by the reader, writer and fuzz tests.

#include <QByteArray>
#include <QList>

namespace rtf_fixtures {

// A 2 x 2 red PNG.
inline const char* const kPngHex =
    "89504e470d0a1a0a0000000d4948445200000002000000020802000000fdd49a73000000097048597300000ec400000ec401"
    "952b0e1b0000001649444154089963fccfc0c0c0c0c0c4c0c0c0c0c000000d1d01030cc7e7890000000049454e44ae426082";

// One case: a label used for failure messages and lookup, the raw RTF bytes, and the text expected
// after reading.
struct Fixture {
    const char* name;
    QByteArray rtf;
    QString text; // plainText() of the document read
};

inline QList<Fixture> all()
{
    // Kept as hex text because the picture case embeds it unchanged as hex \pict data. The binary
    // picture case turns it into raw bytes with fromHex and writes their count after \bin, so the
    // reader must take exactly that many bytes rather than scan for a closing brace.
    const QByteArray png(kPngHex);
    return {
        {"cp1252", "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\f0 Caf\\'e9 na\\'efve\\par}",
         QStringLiteral("Café naïve")},
        {"cp1251", "{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0\\fcharset204 Arial;}}\\f0 \\'cf\\'f0\\'e8\\'e2\\'e5\\'f2\\par}",
         QStringLiteral("Привет")},
        {"charset204 in cp1252",
         "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0\\fcharset0 Arial;}{\\f1\\fcharset204 Arial;}}"
         "\\f0 A {\\f1\\'cf\\'f0\\'e8} \\'e9\\par}",
         QStringLiteral("A При é")},
        {"cp932 pairs", "{\\rtf1\\ansi\\ansicpg932{\\fonttbl{\\f0\\fcharset128 Mincho;}}\\f0 \\'82\\'a0\\'82\\'a2\\'83\\\\x\\par}",
         QStringLiteral("あいソx")},
        // A code page Qt's converters do not know, read through iconv.
        {"cp1361 pairs", "{\\rtf1\\ansi\\ansicpg1361 \\'88\\'61.\\par}", QStringLiteral("가.")},
        {"unicode fallbacks",
         "{\\rtf1\\ansi\\uc1 x\\u1055?y{\\uc2\\u8364\\'80\\'80}z\\u-10179?\\u-8704?\\u1071 \\'df.\\par}",
         QStringLiteral("xПy€z\U0001F600Я.")},
        {"nested groups", "{\\rtf1 a{\\b b{\\i c}d}e\\par}", QStringLiteral("abcde")},
        {"link",
         "{\\rtf1 see {\\field{\\*\\fldinst{HYPERLINK \"https://example.org/a?b=1\"}}{\\fldrslt{\\ul\\cf1 site}}} now\\par}",
         QStringLiteral("see site now")},
        {"picture", "{\\rtf1 a{\\pict\\pngblip\\picw2\\pich2\\picwgoal300\\pichgoal300 " + png + "}b\\par}",
         QStringLiteral("ab")},
        {"table",
         "{\\rtf1 before\\par\\trowd\\cellx1000\\cellx2000\\pard\\intbl A\\cell B\\cell\\row"
         "\\trowd\\cellx1000\\cellx2000\\pard\\intbl C\\cell D\\cell\\row\\pard after\\par}",
         QStringLiteral("before\r\nA\r\nB\r\nC\r\nD\r\nafter")},
        {"list",
         "{\\rtf1{\\*\\listtable{\\list{\\listlevel\\levelnfc23{\\leveltext\\'01\\u8226 ?;}}\\listid7}}"
         "{\\*\\listoverridetable{\\listoverride\\listid7\\ls1}}"
         "\\pard\\ls1\\ilvl0{\\listtext\\'b7\\tab}one\\par\\pard\\ls1{\\listtext\\'b7\\tab}two\\par\\pard plain\\par}",
         QStringLiteral("one\r\ntwo\r\nplain")},
        {"old list", "{\\rtf1{\\pntext 1.\\tab}{\\*\\pn\\pnlvlbody\\pndec}first\\par}", QStringLiteral("first")},
        {"hidden text", "{\\rtf1 a{\\v secret}b\\par}", QStringLiteral("asecretb")},
        {"ignorable", "{\\rtf1{\\*\\generator Tool 1.0;}{\\*\\unknown {junk}}{\\info{\\title T}}ok\\par}",
         QStringLiteral("ok")},
        {"specials", "{\\rtf1 a\\tab b\\line c\\~d\\emdash e\\{\\}\\\\\\par}",
         QStringLiteral("a\tb\r\nc\u00A0d\u2014e{}\\")},
        {"two paragraphs", "{\\rtf1\\pard\\qc one\\par\\pard\\qr\\li720 two\\par}", QStringLiteral("one\r\ntwo")},
        {"page break", "{\\rtf1 one\\par\\page two\\par}", QStringLiteral("one\r\ntwo")},
        {"footnote", "{\\rtf1 Text{\\super\\chftn}{\\footnote\\pard\\plain{\\super\\chftn} The note.} more\\par}",
         QStringLiteral("Text1 more")},
        {"editor of the desktop",
         "{\\rtf1\\ansi\\ansicpg1251\\deff0\\nouicompat\\deflang1049{\\fonttbl{\\f0\\fnil\\fcharset204 Calibri;}}\r\n"
         "{\\*\\generator Editor 1.0;}\\viewkind4\\uc1 \r\n"
         "\\pard\\sa200\\sl276\\slmult1\\f0\\fs22\\lang9\\'cf\\'f0\\'e8\\'e2\\'e5\\'f2 world\\par\r\n}\r\n",
         QStringLiteral("Привет world")},
        {"word processor",
         "{\\rtf1\\adeflang1025\\ansi\\ansicpg1252\\uc1\\adeff31507\\deff0{\\fonttbl{\\f0\\fbidi \\froman\\fcharset0"
         "\\fprq2{\\*\\panose 02020603050405020304}Times New Roman;}{\\f31506\\fbidi \\fswiss\\fcharset0\\fprq2 Calibri;}}"
         "{\\*\\themedata 504b0304}{\\*\\rsidtbl \\rsid123}\\pard\\plain \\ltrpar\\ql \\li0\\ri0\\sa160\\sl259\\slmult1"
         "\\widctlpar\\itap0 \\rtlch\\fcs1 \\af31507\\afs22 \\ltrch\\fcs0 \\f31506\\fs22\\lang1033 {\\rtlch\\fcs1 "
         "\\af31507 \\ltrch\\fcs0 \\insrsid123 Hello }{\\rtlch\\fcs1 \\af31507 \\ltrch\\fcs0 \\b\\insrsid123 there}"
         "{\\rtlch\\fcs1 \\af31507 \\ltrch\\fcs0 \\insrsid123 \\par }}",
         QStringLiteral("Hello there")},
        {"capitals and cell colours",
         "{\\rtf1{\\colortbl;\\red255\\green255\\blue0;}{\\caps up}{\\scaps small}\\par"
         "\\trowd\\clcbpat1\\cellx1000\\cellx2000\\pard\\intbl A\\cell B\\cell\\row\\pard after\\par}",
         QStringLiteral("upsmall\r\nA\r\nB\r\nafter")},
        {"tab stops", "{\\rtf1\\pard\\tx720\\tqr\\tx4320\\tqc\\tx6000\\tqdec\\tx7000 a\\tab b\\tab c\\par}",
         QStringLiteral("a\tb\tc")},
        {"horizontal line", "{\\rtf1 a\\par\\pard\\brdrb\\brdrs\\brdrw10\\par\\pard b\\par}",
         QStringLiteral("a\r\n\r\nb")},
        {"binary picture", QByteArray("{\\rtf1 a{\\pict\\pngblip\\bin") + QByteArray::number(QByteArray::fromHex(png).size())
             + " " + QByteArray::fromHex(png) + "}b}",
         QStringLiteral("ab")},
    };
}

// Returns the RTF of the first fixture with this name, or an empty array when none matches. Each
// call rebuilds the full list, so it suits setup code rather than tight loops.
inline QByteArray named(const char* name)
{
    // Wrapping the name in QByteArray compares the contents, not the pointers.
    for (const Fixture& f : all())
        if (QByteArray(f.name) == name)
            return f.rtf;
    return {};
}

} // namespace rtf_fixtures
