// The rich-text control's script members as a project script meets them:
// documents built item by item and shown at Format, files and streams
// loaded and appended (the "A" forms in the legacy code page), the font of
// InsertTextEx as another reader sees it, the search flags, the exports
// (HTML, DocX, text) and the clipboard.

#include "../../HostFixture.h"

#include "controls/TdbRichEdit.h"
#include "platform/docx/DocxFixture.h"
#include "platform/rtf/RtfDocument.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>

using namespace kestro;
using namespace kestro::test;

namespace {

// The form holds a single TdbRichEdit named "rich" that fills the 500x400 main window; the
// fixture's rich() finds it by that name.
const char* kForms = R"(<?xml version="1.0" encoding="utf-8"?>
<main><frmMain Caption="Test" Width="500" Height="400" ScriptEnabled="True">
  <TdbRichEdit Name="rich" Left="0" Top="0" Width="500" Height="400"/>
</frmMain></main>
)";

// Each procedure is run by name through call(), which returns the text passed to Note, one line
// per Note, so the tests can split on newlines. Esc turns each CRLF into '|' so paragraph breaks
// in R.Text fit on one line: 'a'#13#10'b' comes back as 'a|b'.
const char* kScript = R"(
function R: TdbRichEdit;
begin
  Result := frmMain.rich;
end;

function Esc(const S: string): string;
begin
  Result := StringReplace(S, #13#10, '|', [rfReplaceAll]);
end;

procedure Build;
begin
  R.Clear;
  R.AddNL('Hello', 0, 0);
  R.AddNL(' world', 0, -1);
  R.AddTab(0, -1);
  R.AddNL('', 0, 0);
  R.AddNL('Second', 0, 0);
  R.AddTextNL('a'#13#10'b', 0, 0, 0, True);
  R.Format;
  Note(IntToStr(R.ItemCount) + ' ' + Esc(R.Text));
end;

procedure Delete(First, Count: Integer);
begin
  try
    R.DeleteItems(First, Count);
    Note(IntToStr(R.ItemCount) + ' ' + Esc(R.Text));
  except
    on E: Exception do Note(E.Message);
  end;
end;

procedure Styles;
var S: TFontInfos;
begin
  S := R.RichViewEdit.Style.TextStyles;
  Note(IntToStr(S.Count) + ' ' + IntToStr(S.Items[0].Size) + ' ' + IntToStr(S[0].Size));
  S[0].Size := 14;
  S.Items[0] := nil;
  Note(IntToStr(S.Count) + ' ' + IntToStr(S[0].Size));
  try
    Note(IntToStr(S[S.Count].Size));
  except
    on E: Exception do Note(E.Message);
  end;
  try
    R.AddNL('x', 99, 0);
  except
    on E: Exception do Note(E.Message);
  end;
  try
    R.AddNL('x', 0, 50);
  except
    on E: Exception do Note(E.Message);
  end;
end;

procedure Start;
begin
  R.Clear;
  R.AddNL('Start', 0, 0);
  R.Format;
end;

procedure Load(const Kind, Name: string);
var Ok: Boolean; S: TFileStream;
begin
  Ok := False;
  if Kind = 'LoadRTF' then Ok := R.LoadRTF(Name)
  else if Kind = 'AppendRTF' then Ok := R.AppendRTF(Name)
  else if Kind = 'LoadText' then Ok := R.LoadText(Name, 0, 0, False)
  else if Kind = 'AppendText' then Ok := R.AppendText(Name, 0, 0, False)
  else if Kind = 'LoadTextA' then Ok := R.LoadTextA(Name, 0, 0, False)
  else if Kind = 'AppendTextA' then Ok := R.AppendTextA(Name, 0, 0, False)
  else if Kind = 'LoadTextSingle' then Ok := R.LoadText(Name, 0, 0, True)
  else begin
    S := TFileStream.Create(Name, fmOpenRead);
    try
      if Kind = 'LoadRTFFromStream' then Ok := R.LoadRTFFromStream(S)
      else if Kind = 'AppendRTFFromStream' then Ok := R.AppendRTFFromStream(S)
      else if Kind = 'LoadTextFromStream' then Ok := R.LoadTextFromStream(S, 0, 0, False)
      else if Kind = 'AppendTextFromStream' then Ok := R.AppendTextFromStream(S, 0, 0, False)
      else if Kind = 'LoadTextFromStreamA' then Ok := R.LoadTextFromStreamA(S, 0, 0, False)
      else if Kind = 'AppendTextFromStreamA' then Ok := R.AppendTextFromStreamA(S, 0, 0, False);
    finally
      S.Free;
    end;
  end;
  Note(BoolToStr(Ok, True) + ' ' + Esc(R.Text));
end;

procedure LoadHtml(const Name: string);
begin
  try
    Note(BoolToStr(R.LoadHTML(Name), True) + ' ' + Esc(R.Text));
  except
    on E: Exception do Note(E.Message + ' [' + Esc(R.Text) + ']');
  end;
end;

procedure InsertEx(Color, Size, Styles: Integer; const Name: string);
begin
  R.Clear;
  R.Format;
  R.InsertTextEx('styled', Color, Size, Styles, Name);
end;

procedure InsertDefaults;
begin
  R.Clear;
  R.Format;
  R.InsertTextEx('plain');
  R.InsertTextA('Ж ä');
end;

procedure SaveRtf(const Name: string);
begin
  Note(BoolToStr(R.SaveRTF(Name), True));
end;

procedure Search(const S: string; MatchCase, Down, WholeWord, MultiItem, SmartStart: Boolean; At: Integer);
begin
  R.SelStart := At;
  R.SelLength := 0;
  Note(BoolToStr(R.SearchText(S, MatchCase, Down, WholeWord, MultiItem, SmartStart), True) + ' ' +
       IntToStr(R.SelStart) + ' ' + R.GetSelText);
end;

procedure SearchDefaults(const S: string; At: Integer);
begin
  R.SelStart := At;
  R.SelLength := 0;
  Note(BoolToStr(R.SearchText(S), True) + ' ' + IntToStr(R.SelStart) + ' ' + R.GetSelText);
end;

function Picture(W, H: Integer): TBitmap;
begin
  Result := TBitmap.Create;
  Result.SetSize(W, H);
  Result.Canvas.Brush.Color := clRed;
  Result.Canvas.FillRect(Rect(0, 0, W, H));
end;

procedure HtmlDocument;
begin
  R.Clear;
  R.AddNL('<b>&"x"</b>', 0, 0);
  R.AddPicture('red', Picture(8, 6), 0);
  R.AddHyperlink('site', 'http://e.org/?a=1&b="2"');
  R.Format;
end;

procedure SaveHtml(const Name: string);
begin
  Note(BoolToStr(R.SaveHTML(Name, 'T<i>tle'), True));
  Note(BoolToStr(R.SaveHTMLEx(Name + '.ex.html', 'T', 'pic', 'p { color: red } </style><script>', 'x.css"><script>'), True));
  try
    R.SaveHTML('/nonexistent/dir/x.html', 'T');
  except
    on E: Exception do Note(E.Message);
  end;
end;

procedure DocxDocument(const Name: string);
begin
  R.Clear;
  R.AddNL('Plain start', 0, 0);
  R.AddNL('Bold part', R.RichViewEdit.Style.TextStyles.Count - 1, 0);
  R.AddPicture('red', Picture(10, 10), 0);
  R.Format;
  Note(BoolToStr(R.SaveDocX(Name), True));
end;

procedure WrapText(const S, Name: string; Width: Integer);
begin
  R.Clear;
  R.AddTextNL(S, 0, 0, 0);
  R.Format;
  Note(BoolToStr(R.SaveText(Name, Width), True));
end;

procedure SaveTextForms(const Dir: string);
var S: TFileStream;
begin
  R.Clear;
  R.AddNL('Жук ä', 0, 0);
  R.AddPicture('pic', Picture(4, 4), -1);
  R.AddNL('Second', 0, 0);
  R.Format;
  R.SaveTextA(Dir + 'ansi.txt');
  R.SelStart := 0;
  R.SelLength := 3;
  S := TFileStream.Create(Dir + 'sel.txt', fmCreate);
  R.SaveTextToStream('', S, 0, True, False);
  S.Free;
  S := TFileStream.Create(Dir + 'all.txt', fmCreate);
  R.SaveTextToStream('', S, 0, False, False);
  S.Free;
  S := TFileStream.Create(Dir + 'textonly.txt', fmCreate);
  R.SaveTextToStream('', S, 0, False, True);
  S.Free;
end;

procedure ClipRtf;
begin
  R.Clear;
  R.Format;
  R.InsertTextEx('bold', -1, -1, 1, '');
  R.SelectAll;
  R.CopyRTF;
  R.Clear;
  R.AddNL('x', 0, 0);
  R.Format;
  R.SelStart := 1;
  R.PasteRTF;
  Note(Esc(R.Text));
end;

procedure ClipPicture;
var G: TGraphic;
begin
  R.Clear;
  R.AddPicture('p', Picture(7, 5), 0);
  R.Format;
  R.SelectAll;
  G := R.GetSelectedImage;
  Note(IntToStr(G.Width) + 'x' + IntToStr(G.Height));
  R.Copy;
  R.AddNL('more', 0, 0);
  R.Format;
  R.SelectAll;
  if R.GetSelectedImage = nil then Note('no single picture');
end;

procedure Properties;
begin
  R.Modified := False;
  R.ReadOnly := True;
  R.VScrollVisible := False;
  R.WheelStep := 7;
  Note(BoolToStr(R.Modified, True) + ' ' + BoolToStr(R.ReadOnly, True) + ' ' + BoolToStr(R.VScrollVisible, True) +
       ' ' + IntToStr(R.WheelStep) + ' ' + FloatToStr(R.PrintSetup.Margins.Left));
  R.ReadOnly := False;
end;

procedure AddOnly;
begin
  R.Clear;
  R.AddNL('Shown only after Format', 0, 0);
end;

procedure ClearOnly;
begin
  R.Clear;
end;

procedure FormatNow;
begin
  R.Format;
end;

begin
end.
)";

class RichTextApi : public ScriptApiTest {
protected:
    // The fixture files are written into p.dir before every test. The AnsiCodePage setting is what
    // the "A" forms use: cp1251.txt reads back as Cyrillic through LoadTextA, and SaveTextA and
    // InsertTextA turn 'ä', which windows-1251 lacks, into '?'.
    RichTextApi() : ScriptApiTest(kForms, kScript)
    {
        p.write("settings.ini", "[Options]\r\nAnsiCodePage=windows-1251\r\n");
        // one.rtf has a bold run after "RTF ", and its plain text reads "RTF one"; notrtf.rtf has
        // no RTF header, so LoadRTF on it reports False.
        p.write("one.rtf", "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 RTF \\b one\\b0\\par}");
        // UTF-8 text with a CRLF. The non-"A" loaders read it as "Zürich" and "line2".
        p.write("utf8.txt", "Z\xC3\xBCrich\r\nline2");
        p.write("cp1251.txt", "\xCF\xF0\xE8\xE2\xE5\xF2\r\n\xEC\xE8\xF0");
        p.write("notrtf.rtf", "plain words");
    }
    TdbRichEdit* rich() { return child<TdbRichEdit>("rich"); }
    // The name is appended to p.dir with nothing in between, so p.dir must already end in a
    // separator; SaveTextForms relies on the same thing with Dir + 'ansi.txt'.
    QString path(const QString& name) const { return p.dir + name; }
    QString readFile(const QString& name) const
    {
        QFile f(p.dir + name);
        // A file that cannot be opened yields "<missing>", so an export that wrote nothing fails
        // the comparison instead of matching an empty string.
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("<missing>");
    }
    // Pixels of the viewport darker than mid-grey: drawn text.
    int darkPixels()
    {
        // grab() renders what the viewport currently paints, not the document, so this count only
        // rises once the text has actually been laid out and drawn.
        QWidget* view = rich()->editor()->viewport();
        const QImage img = view->grab().toImage();
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                n += qGray(img.pixel(x, y)) < 100 ? 1 : 0;
        return n;
    }
};

TEST_F(RichTextApi, ItemsAreRunsTabsPicturesAndEmptyParagraphs)
{
    // "Hello world" | tab | empty paragraph | "Second" | "a" line break "b"
    EXPECT_EQ(call("Build"), "5 Hello world\t||Second|a|b");
    // Deleting items 1 and 2 removes the tab and the empty paragraph and leaves three items; the
    // next call then removes "Hello world".
    EXPECT_EQ(call("Delete", {Variant(1), Variant(2)}), "3 Hello world|Second|a|b");
    EXPECT_EQ(call("Delete", {Variant(0), Variant(1)}), "2 Second|a|b");
    // With two items left, a start index of 5 fails before anything is deleted, and the message
    // names that index.
    EXPECT_EQ(call("Delete", {Variant(5), Variant(1)}), "Item index out of bounds (5)");
    // A count that runs past the end names the first index that does not exist (2 of 0..1), not
    // the start. The two items survive, as the next delete of two still succeeds.
    EXPECT_EQ(call("Delete", {Variant(0), Variant(3)}), "Item index out of bounds (2)");
    EXPECT_EQ(call("Delete", {Variant(0), Variant(2)}), "1");
}

// In Styles, S[0] and S.Items[0] read the same style (both 10 points). Setting its Size to 14
// sticks, while assigning nil through Items leaves the count as it was. Reading S[S.Count] raises,
// and so do AddNL with text style 99 and with paragraph style 50, each naming the bad index.
TEST_F(RichTextApi, TextStylesAreReadAndSizedButItemsAreNotReplaced)
{
    const QString out = call("Styles");
    const QStringList lines = out.split(u'\n');
    ASSERT_EQ(lines.size(), 5) << out.toStdString();
    EXPECT_TRUE(lines[0].endsWith(" 10 10")) << out.toStdString();
    EXPECT_EQ(lines[1].section(u' ', 0, 0), lines[0].section(u' ', 0, 0));
    EXPECT_TRUE(lines[1].endsWith(" 14"));
    EXPECT_TRUE(lines[2].startsWith("Text style index out of bounds")) << out.toStdString();
    EXPECT_EQ(lines[3], "Text style index out of bounds (99)");
    EXPECT_EQ(lines[4], "Paragraph style index out of bounds (50)");
    // The new size reaches the text at Format.
    EXPECT_EQ(rich()->textStyle(0).fontPointSize(), 14);
}

// Load forms clear the document, while Append forms keep the "Start" that Start put there. A
// missing or non-RTF file returns False; a failed Load leaves no text after "False", while a
// failed Append still shows "Start".
TEST_F(RichTextApi, LoadersClearAppendersKeepAndFailuresSayFalse)
{
    struct Case {
        const char* kind;
        const char* file;
        const char* expected;
    } cases[] = {
            {"LoadRTF", "one.rtf", "True RTF one"},
            {"AppendRTF", "one.rtf", "True Start|RTF one"},
            {"LoadRTF", "missing.rtf", "False"},
            {"LoadRTF", "notrtf.rtf", "False"},
            {"AppendRTF", "missing.rtf", "False Start"},
            {"LoadRTFFromStream", "one.rtf", "True RTF one"},
            {"AppendRTFFromStream", "one.rtf", "True Start|RTF one"},
            {"LoadText", "utf8.txt", "True Zürich|line2"},
            {"AppendText", "utf8.txt", "True Start|Zürich|line2"},
            {"LoadText", "missing.txt", "False"},
            {"AppendText", "missing.txt", "False Start"},
            {"LoadTextSingle", "utf8.txt", "True Zürich|line2"},
            {"LoadTextA", "cp1251.txt", "True Привет|мир"},
            {"AppendTextA", "cp1251.txt", "True Start|Привет|мир"},
            {"AppendTextA", "missing.txt", "False Start"},
            {"LoadTextFromStream", "utf8.txt", "True Zürich|line2"},
            {"AppendTextFromStream", "utf8.txt", "True Start|Zürich|line2"},
            {"LoadTextFromStreamA", "cp1251.txt", "True Привет|мир"},
            {"AppendTextFromStreamA", "cp1251.txt", "True Start|Привет|мир"},
    };
    // Start runs before each case, so every appender begins from the same one-item document.
    for (const Case& c : cases) {
        call("Start");
        EXPECT_EQ(call("Load", {Variant(QString::fromLatin1(c.kind)), Variant(path(QString::fromLatin1(c.file)))}),
                  QString::fromUtf8(c.expected))
                << c.kind << " " << c.file;
    }
    // One paragraph with a line break: two items less than two paragraphs would be.
    call("Load", {Variant(QStringLiteral("LoadTextSingle")), Variant(path("utf8.txt"))});
    // LoadText with True as its last argument reads the CRLF as a line break inside a single
    // paragraph. The text still shows "Zürich|line2", but there is only one block.
    EXPECT_EQ(rich()->editor()->document()->blockCount(), 1);
}

TEST_F(RichTextApi, LoadHtmlReadsTheCharsetAndRaisesForAMissingFileAfterFormatting)
{
    p.write("meta.html", "<html><head><meta charset=\"utf-8\"></head><body><p>Z\xC3\xBCrich <img src=\"pics/dot.png\"></p></body></html>");
    p.write("legacy.html", "<html><body><p>\xCF\xF0\xE8\xE2\xE5\xF2</p></body></html>");
    p.write("bom.html", "\xEF\xBB\xBF<p>\xC3\xA4</p>");
    QDir(p.dir).mkpath("pics");
    QImage dot(3, 3, QImage::Format_RGB32);
    dot.fill(Qt::blue);
    ASSERT_TRUE(dot.save(path("pics/dot.png")));

    EXPECT_EQ(call("LoadHtml", {Variant(path("meta.html"))}), "True Zürich");
    // The relative picture came from the page's folder.
    QTextCursor c(rich()->editor()->document());
    c.movePosition(QTextCursor::End);
    c.movePosition(QTextCursor::PreviousCharacter, QTextCursor::KeepAnchor);
    rich()->editor()->setTextCursor(c);
    EXPECT_EQ(rich()->selectedImage().size(), QSize(3, 3));

    EXPECT_EQ(call("LoadHtml", {Variant(path("legacy.html"))}), "True Привет");
    EXPECT_EQ(call("LoadHtml", {Variant(path("bom.html"))}), "True ä");
    const QString missing = call("LoadHtml", {Variant(path("missing.html"))});
    EXPECT_TRUE(missing.startsWith("Cannot open file")) << missing.toStdString();
    EXPECT_TRUE(missing.endsWith("[]")) << missing.toStdString();
    EXPECT_FALSE(rich()->isViewFrozen());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// The RTF as pandoc reads it: which of bold, italic, underline and strike-out
// the inserted text carries.
QString pandocNative(const QString& file)
{
    // In pandoc's native output, the constructors Strong, Emph, Underline and Strikeout mark bold,
    // italic, underline and strike-out runs.
    const test::Run r = runTool(QStringLiteral("pandoc"), {"-f", "rtf", "-t", "native", file});
    return r.out;
}

// Styles is a bit set, as the cases show: 1 bold, 2 italic, 4 underline, 8 strike-out. For
// example, 5 is bold plus underline and 2|8 is italic plus strike-out. Bits above the low byte are
// dropped, so 0x101 is bold only. -1 for colour or size and an empty name keep the current font.
TEST_F(RichTextApi, InsertTextExChangesOnlyTheGivenProperties)
{
    struct Case {
        int color, size, styles;
        const char* name;
        bool bold, italic, underline, strike;
    } cases[] = {
            {-1, -1, 5, "", true, false, true, false},
            {-1, -1, 2 | 8, "", false, true, false, true},
            {-1, -1, 0x100 | 1, "", true, false, false, false}, // only the low byte counts
            {-1, -1, 0, "", false, false, false, false},
    };
    // Each case clears the document, inserts "styled", overwrites ex.rtf and reads it back through
    // pandoc, so earlier cases cannot leak into later ones.
    for (const Case& k : cases) {
        call("InsertEx", {Variant(k.color), Variant(k.size), Variant(k.styles), Variant(QString::fromLatin1(k.name))});
        const QString file = path("ex.rtf");
        ASSERT_EQ(call("SaveRtf", {Variant(file)}), "True");
        const QString native = pandocNative(file);
        SCOPED_TRACE(native.toStdString());
        EXPECT_TRUE(native.contains("styled"));
        EXPECT_EQ(native.contains("Strong"), k.bold);
        EXPECT_EQ(native.contains("Emph"), k.italic);
        EXPECT_EQ(native.contains("Underline"), k.underline);
        EXPECT_EQ(native.contains("Strikeout"), k.strike);
    }
    // Colour, size and name, each alone; the others keep the current font.
    auto inserted = [&] {
        // A cursor's charFormat is that of the character before it, so position 1 gives the format
        // of the first inserted character.
        QTextCursor c(rich()->editor()->document());
        c.setPosition(1);
        return c.charFormat();
    };
    // The colour's low byte is red: 0x0000FF comes out as QColor(255, 0, 0).
    call("InsertEx", {Variant(0x0000FF), Variant(-1), Variant(-1), Variant(QString())});
    EXPECT_EQ(inserted().foreground().color(), QColor(255, 0, 0));
    EXPECT_EQ(inserted().fontPointSize(), 10);
    call("InsertEx", {Variant(-1), Variant(18), Variant(-1), Variant(QString())});
    EXPECT_EQ(inserted().fontPointSize(), 18);
    call("InsertEx", {Variant(-1), Variant(-1), Variant(-1), Variant(QStringLiteral("Courier New"))});
    EXPECT_EQ(inserted().fontFamilies().toStringList().value(0), "Courier New");
    EXPECT_EQ(inserted().fontPointSize(), 10);
    EXPECT_FALSE(inserted().fontItalic());
    // All defaults insert in the current font; the "A" form loses what the code page lacks.
    call("InsertDefaults");
    // InsertTextEx with no arguments after the text adds "plain" in the current font. InsertTextA
    // keeps "Ж", which windows-1251 has, and replaces "ä" with '?'.
    EXPECT_EQ(rich()->text(), "plainЖ ?");
}

// The document reads "Alpha beta ALPHA gam" (Alpha at 0, ALPHA at 11, gam at 17) followed by the
// link item "ma", 22 characters in all. "gamma" spans both items, so it is found at 17 only with
// MultiItem. A downward search from 15 fails because ALPHA starts before the caret. Upward
// searches from 22 and from 10 find the nearest earlier match, at 11 and at 0. A failed search
// leaves SelStart where it was and selects nothing.
TEST_F(RichTextApi, SearchFlags)
{
    // "gam" in the normal style and "ma" in the link style after it: two items.
    rich()->clearDocument();
    rich()->addText(QStringLiteral("Alpha beta ALPHA gam"), 0, 0);
    rich()->AddHyperlink(QStringLiteral("ma"), QStringLiteral("http://x"));
    rich()->format();
    struct Case {
        const char* s;
        bool matchCase, down, wholeWord, multiItem, smartStart;
        int at;
        const char* expected;
    } cases[] = {
            {"alpha", false, true, false, true, false, 0, "True 0 Alpha"},
            {"alpha", true, true, false, true, false, 0, "False 0"},
            {"ALPHA", true, true, false, true, false, 0, "True 11 ALPHA"},
            {"alpha", false, true, false, true, false, 3, "True 11 ALPHA"},
            {"alpha", false, false, false, true, false, 22, "True 11 ALPHA"},
            {"alpha", false, false, false, true, false, 10, "True 0 Alpha"},
            {"alpha", false, true, false, true, false, 15, "False 15"},
            {"alph", false, true, true, true, false, 0, "False 0"},
            {"alph", false, true, false, true, false, 0, "True 0 Alph"},
            {"gamma", false, true, false, true, false, 0, "True 17 gamma"},
            {"gamma", false, true, false, false, false, 0, "False 0"},
    };
    // Each case sets the caret with SelLength 0 first, so a match left over from the previous case
    // cannot affect the next one.
    for (const Case& c : cases)
        EXPECT_EQ(call("Search", {Variant(QString::fromLatin1(c.s)), Variant(c.matchCase), Variant(c.down),
                                  Variant(c.wholeWord), Variant(c.multiItem), Variant(c.smartStart), Variant(c.at)}),
                  QString::fromLatin1(c.expected))
                << c.s << " at " << c.at;
    // Defaults: downwards, any case, across items.
    EXPECT_EQ(call("SearchDefaults", {Variant(QStringLiteral("ALPHA")), Variant(1)}), "True 11 ALPHA");
    EXPECT_EQ(call("SearchDefaults", {Variant(QStringLiteral("GAMMA")), Variant(0)}), "True 17 gamma");
}

// The paragraph text, the title, the link URL and the SaveHTMLEx style-sheet link are all escaped.
// The picture is written as a PNG beside the page: "1.png" without a prefix and "pic1.png" with
// the prefix 'pic', both 8x6. Saving into a directory that does not exist raises "Cannot create
// file…", which makes the third line.
TEST_F(RichTextApi, HtmlExportEscapesEveryTextAndWritesPicturesBeside)
{
    call("HtmlDocument");
    const QString out = call("SaveHtml", {Variant(path("page.html"))});
    const QStringList lines = out.split(u'\n');
    ASSERT_EQ(lines.size(), 3) << out.toStdString();
    EXPECT_EQ(lines[0], "True");
    EXPECT_EQ(lines[1], "True");
    EXPECT_TRUE(lines[2].startsWith("Cannot create file")) << out.toStdString();

    const QString page = readFile("page.html");
    EXPECT_TRUE(page.contains("<title>T&lt;i&gt;tle</title>"));
    EXPECT_TRUE(page.contains("&lt;b&gt;&amp;&quot;x&quot;&lt;/b&gt;"));
    EXPECT_FALSE(page.contains("<b>"));
    EXPECT_TRUE(page.contains("href=\"http://e.org/?a=1&amp;b=&quot;2&quot;\""));
    // Without a prefix the picture is "1.png" beside the page.
    EXPECT_TRUE(page.contains("src=\"1.png\""));
    EXPECT_EQ(QImage(path("1.png")).size(), QSize(8, 6));

    const QString ex = readFile("page.html.ex.html");
    EXPECT_TRUE(ex.contains("src=\"pic1.png\""));
    EXPECT_EQ(QImage(path("pic1.png")).size(), QSize(8, 6));
    EXPECT_TRUE(ex.contains("href=\"x.css&quot;&gt;&lt;script&gt;\""));
    // The CSS text is written into the page's style element, and it is kept.
    EXPECT_TRUE(ex.contains("p { color: red }"));
    // The style sheet cannot be closed from inside.
    EXPECT_FALSE(ex.contains("</style><script>"));
    // Only the exporter's own closing tag remains. The "</style>" inside the CSS argument does not
    // come through as markup.
    EXPECT_EQ(ex.count("</style>"), 1);
}

// The last text style is made bold after GetHypertextStyleNo(0) has run, and the count is read
// only after that call. The script's Count - 1 in DocxDocument therefore names this bold style for
// "Bold part".
TEST_F(RichTextApi, DocxIsReadByOtherReaders)
{
    // A bold text style to add in.
    QTextCharFormat bold = rich()->textStyle(0);
    bold.setFontWeight(QFont::Bold);
    rich()->GetHypertextStyleNo(0);
    const int styles = rich()->textStyleCount();
    rich()->setTextStyle(styles - 1, bold);
    const QString file = path("doc.docx");
    ASSERT_EQ(call("DocxDocument", {Variant(file)}), "True");

    // For each paragraph, python-docx prints its runs joined by '|', with '*' after bold runs, and
    // then the number of inline pictures. The picture's paragraph has no text runs, so it prints
    // as an empty line.
    const test::Run py = python(QStringLiteral("import docx, sys\n"
                                         "d = docx.Document(sys.argv[1])\n"
                                         "for p in d.paragraphs:\n"
                                         "    print('|'.join(r.text + ('*' if r.bold else '') for r in p.runs))\n"
                                         "print(len(d.inline_shapes))\n"),
                          {file});
    ASSERT_EQ(py.exitCode, 0) << py.err.toStdString();
    EXPECT_EQ(py.out, "Plain start\nBold part*\n\n1\n");
    // pandoc is a second, independent reader; the test only checks that both texts survive, not
    // their formatting.
    const test::Run pandoc = runTool(QStringLiteral("pandoc"), {"-f", "docx", "-t", "plain", file});
    ASSERT_EQ(pandoc.exitCode, 0) << pandoc.err.toStdString();
    EXPECT_TRUE(pandoc.out.contains("Plain start")) << pandoc.out.toStdString();
    EXPECT_TRUE(pandoc.out.contains("Bold part")) << pandoc.out.toStdString();
}

// Width 0 means no wrapping. A line is broken at the last space that keeps it within the width:
// "aaa bbb ccc" at 7 gives "aaa bbb" and then "ccc", and at 11 it fits whole. A word longer than
// the width is cut every width characters ("abcdefg" at 3 gives abc, def, g). Existing paragraph
// breaks stay, and each paragraph is wrapped on its own.
TEST_F(RichTextApi, TextExportWrapsAtTheLineWidth)
{
    struct Case {
        const char* text;
        int width;
        const char* expected;
    } cases[] = {
            {"aaa bbb ccc", 0, "aaa bbb ccc"},
            {"aaa bbb ccc", 7, "aaa bbb\r\nccc"},
            {"aaa bbb ccc", 11, "aaa bbb ccc"},
            {"aaa bbb ccc", 5, "aaa\r\nbbb\r\nccc"},
            {"abcdefg", 3, "abc\r\ndef\r\ng"},
            {"aaa bbb\r\ncc dd", 4, "aaa\r\nbbb\r\ncc\r\ndd"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(call("WrapText", {Variant(QString::fromLatin1(c.text)), Variant(path("wrap.txt")), Variant(c.width)}),
                  "True");
        EXPECT_EQ(readFile("wrap.txt"), QString::fromLatin1(c.expected)) << c.text << " / " << c.width;
    }
}

TEST_F(RichTextApi, TextSaversOfTheCodePageTheSelectionAndWithoutPictures)
{
    // "Жук ä", a picture named "pic" in the same paragraph (AddPicture with -1), and then
    // "Second".
    call("SaveTextForms", {Variant(p.dir)});
    QFile ansi(path("ansi.txt"));
    ASSERT_TRUE(ansi.open(QIODevice::ReadOnly));
    // SaveTextA writes windows-1251 bytes: three bytes for "Жук", '?' for 'ä', and the picture
    // written as its name "pic".
    EXPECT_EQ(ansi.readAll(), QByteArray("\xC6\xF3\xEA ?pic\r\nSecond"));
    // SelStart 0 and SelLength 3 select "Жук". The first boolean of SaveTextToStream writes only
    // the selection, and the output is UTF-8.
    EXPECT_EQ(readFile("sel.txt"), "Жук");
    EXPECT_EQ(readFile("all.txt"), "Жук äpic\r\nSecond");
    // The last boolean of SaveTextToStream leaves pictures out, so "pic" disappears and the
    // paragraph break stays.
    EXPECT_EQ(readFile("textonly.txt"), "Жук ä\r\nSecond");
}

TEST_F(RichTextApi, ClipboardRoundTripAndTheSelectedPicture)
{
    // "bold" is inserted with style bit 1, copied as RTF and pasted at position 1, after the 'x'
    // in a fresh document.
    EXPECT_EQ(call("ClipRtf"), "xbold");
    // The bold went through the clipboard's RTF.
    QTextCursor c(rich()->editor()->document());
    // Position 3 reads the format of the 'o' in "bold", and position 1 reads that of 'x'.
    // Comparing against DemiBold accepts any heavy weight the RTF round trip produces.
    c.setPosition(3);
    EXPECT_GE(c.charFormat().fontWeight(), QFont::DemiBold);
    c.setPosition(1);
    EXPECT_LT(c.charFormat().fontWeight(), QFont::DemiBold);

    // GetSelectedImage returns the picture while it is the only thing selected (7x5). It returns
    // nil once text is selected too. The later AddNL and Format do not touch the clipboard, so it
    // still holds what R.Copy put there: an image and RTF.
    EXPECT_EQ(call("ClipPicture"), "7x5\nno single picture");
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(mime, nullptr);
    EXPECT_TRUE(mime->hasImage());
    EXPECT_TRUE(mime->data("text/rtf").startsWith("{\\rtf"));
    EXPECT_EQ(qvariant_cast<QImage>(mime->imageData()).size(), QSize(7, 5));
}

TEST_F(RichTextApi, PropertiesReachTheEditor)
{
    // ReadOnly is set back to False at the end of the script, so later calls can still edit. The
    // 20 is the left print margin the control reports when nothing has set it.
    EXPECT_EQ(call("Properties"), "False True False 7 20");
    EXPECT_EQ(rich()->editor()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
}

// Adding or clearing text changes the document at once, but the view is repainted only at Format
// or when the user edits. darkPixels tells which one has happened.
TEST_F(RichTextApi, AddedTextShowsAtFormatOrTheUsersNextEdit)
{
    call("AddOnly");
    EXPECT_EQ(rich()->text(), "Shown only after Format");
    EXPECT_EQ(darkPixels(), 0);
    call("FormatNow");
    const QImage shown = rich()->editor()->viewport()->grab().toImage();
    EXPECT_GT(darkPixels(), 20);

    // Clear empties the document, the view keeps the text until Format.
    call("ClearOnly");
    EXPECT_EQ(rich()->text(), "");
    // After Clear, the viewport still paints exactly the image grabbed after Format.
    EXPECT_EQ(rich()->editor()->viewport()->grab().toImage(), shown);
    call("FormatNow");
    EXPECT_EQ(darkPixels(), 0);

    call("AddOnly");
    EXPECT_EQ(darkPixels(), 0);
    rich()->editor()->setFocus();
    // Ctrl+End moves the caret to the end of the document, so the typed '!' lands after the added
    // text, and that edit makes the text show.
    QTest::keyClick(rich()->editor(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(rich()->editor(), "!");
    EXPECT_GT(darkPixels(), 20);
    EXPECT_EQ(rich()->text(), "Shown only after Format!");
}

} // namespace
