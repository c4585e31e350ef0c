// TWord's script members, each with the code that serves it.

#include "platform/pascal/Engine.h"
#include "script/api/Members.h"
#include "script/api/word/TWord.h"

namespace kestro::api {

namespace {

// Null when the call's object is missing or is not a TWord.
TWord* word(ApiCall& c) { return qobject_cast<TWord*>(c.object); }

// Every failure of a document reaches the script as its run-time error.
template <class F> void guarded(ApiCall& c, F&& f)
{
    TWord* w = word(c);
    // Without a TWord the call does nothing, and the result is left as it was.
    if (!w) return;
    try {
        f(*w);
    } catch (const docx::DocxError& e) {
        // Only document errors become the script's "Exception"; other exceptions pass through
        // unchanged.
        throw pascal::ScriptError(QStringLiteral("Exception"), e.text);
    }
}

QString text(ApiCall& c, int i) { return c.arg(i).toString(); }
// Integer arguments left out take the registered default.
int integer(ApiCall& c, int i, int missing) { return i < c.params.size() ? c.arg(i).toInt() : missing; }
// Booleans left out take the registered default.
bool boolean(ApiCall& c, int i, bool missing) { return i < c.params.size() ? c.arg(i).toBool() : missing; }

// The script receives the handle from HandleTable as its object reference; destroy deletes the
// TWord.
void create(ApiCall& c) { c.result = Variant(int(HandleTable::instance().add(new TWord))); }

void destroy(ApiCall& c)
{
    // closes nothing: a hand-over already asked for still happens
    delete word(c);
    // Clearing the object makes later calls fail the check in guarded, so they do nothing.
    c.object = nullptr;
}

void open(ApiCall& c) { guarded(c, [&](TWord& w) { w.Open(text(c, 0), boolean(c, 1, false)); }); }
void findAndReplace(ApiCall& c)
{
    // The default true matches ReplaceAll's registered default.
    guarded(c, [&](TWord& w) { c.result = Variant(w.FindAndReplace(text(c, 0), text(c, 1), boolean(c, 2, true))); });
}
void findAndInsertPicture(ApiCall& c)
{
    guarded(c, [&](TWord& w) {
        // The defaults -1 match the registered Width and Height.
        c.result = Variant(w.FindAndInsertPicture(text(c, 0), text(c, 1), boolean(c, 2, true), integer(c, 3, -1), integer(c, 4, -1)));
    });
}
void addDocument(ApiCall& c) { guarded(c, [&](TWord& w) { w.AddDocument(); }); }
void addTemplate(ApiCall& c) { guarded(c, [&](TWord& w) { w.AddTemplate(text(c, 0)); }); }
void documentsCount(ApiCall& c) { guarded(c, [&](TWord& w) { c.result = Variant(w.DocumentsCount()); }); }
// The index has no default; a bad one fails in byIndex.
void getDocumentName(ApiCall& c) { guarded(c, [&](TWord& w) { c.result = Variant(w.GetDocumentName(c.arg(0).toInt())); }); }
void activateDocument(ApiCall& c) { guarded(c, [&](TWord& w) { w.ActivateDocument(c.arg(0).toInt()); }); }
void activeDocumentText(ApiCall& c) { guarded(c, [&](TWord& w) { c.result = Variant(w.ActiveDocumentText()); }); }
void insert(ApiCall& c) { guarded(c, [&](TWord& w) { w.Insert(text(c, 0), c.arg(1).toInt()); }); }
void insertBefore(ApiCall& c) { guarded(c, [&](TWord& w) { w.InsertBefore(text(c, 0)); }); }
void insertAfter(ApiCall& c) { guarded(c, [&](TWord& w) { w.InsertAfter(text(c, 0)); }); }
void insertFile(ApiCall& c) { guarded(c, [&](TWord& w) { w.InsertFile(text(c, 0)); }); }
void setRange(ApiCall& c) { guarded(c, [&](TWord& w) { w.SetRange(c.arg(0).toInt(), c.arg(1).toInt()); }); }
void rangeInsertBefore(ApiCall& c) { guarded(c, [&](TWord& w) { w.RangeInsertBefore(text(c, 0)); }); }
void rangeInsertAfter(ApiCall& c) { guarded(c, [&](TWord& w) { w.RangeInsertAfter(text(c, 0)); }); }
void saveAs(ApiCall& c) { guarded(c, [&](TWord& w) { w.SaveAs(text(c, 0)); }); }
void activeDocumentClose(ApiCall& c) { guarded(c, [&](TWord& w) { w.ActiveDocumentClose(); }); }
void quit(ApiCall& c) { guarded(c, [&](TWord& w) { w.Quit(); }); }

} // namespace

// Each signature's defaults must match the missing values its handler passes, or the two would
// disagree.
void wordMembers(Members& c)
{
    c.constructor("constructor Create", create);
    c.method("procedure Destroy", destroy);
    // Free and Destroy share one handler, so either one deletes the TWord.
    c.method("procedure Free", destroy);
    c.method("procedure Open(FileName: string; ReadOnly: boolean = False)", open);
    c.method("function FindAndReplace(const FindText, ReplaceText: string; ReplaceAll: boolean = true): boolean", findAndReplace);
    c.method("function FindAndInsertPicture(const FindText, PictureFilename: string; ReplaceAll: boolean = true; Width: integer = -1; Height: integer = -1): boolean",
             findAndInsertPicture);
    c.method("procedure AddDocument", addDocument);
    c.method("procedure AddTemplate(FileName: string)", addTemplate);
    c.method("function DocumentsCount: integer", documentsCount);
    c.method("function GetDocumentName(index: integer): string", getDocumentName);
    c.method("procedure ActivateDocument(index: integer)", activateDocument);
    c.method("function ActiveDocumentText: string", activeDocumentText);
    c.method("procedure Insert(text: string; pos: integer)", insert);
    c.method("procedure InsertBefore(text: string)", insertBefore);
    c.method("procedure InsertAfter(text: string)", insertAfter);
    c.method("procedure InsertFile(FileName: string)", insertFile);
    c.method("procedure SetRange(AStart, AEnd: integer)", setRange);
    c.method("procedure RangeInsertBefore(text: string)", rangeInsertBefore);
    c.method("procedure RangeInsertAfter(text: string)", rangeInsertAfter);
    c.method("procedure SaveAs(FileName: string)", saveAs);
    c.method("procedure ActiveDocumentClose", activeDocumentClose);
    c.method("procedure Quit", quit);
}

} // namespace kestro::api
