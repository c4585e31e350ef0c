/*
 * Declares the script members of the data-aware controls through BoundClass and answers them in
 * three sets of branch functions, one per dispatcher: the …Call functions for CallMethod, …Get for
 * GetProp and …Set for SetProp. Most branch functions first cast the ApiCall's object to their
 * control type and return quietly when the cast fails, then compare the upper-case member name
 * with c.is and either write c.result or change the control. Shared helpers register and answer
 * the member groups many controls have in common (focus, edit text, selection, mouse and key
 * events), so that a group's declarations and its answers stay in step. File and picture failures
 * reach the script as pascal::ScriptError carrying the script's exception class name.
 */
#include "script/api/ApiControls.h"

#include "controls/Events.h"
#include "controls/TdbButton.h"
#include "controls/TdbComboBox.h"
#include "controls/TdbDateTimePicker.h"
#include "controls/TdbEdit.h"
#include "controls/TdbEditCount.h"
#include "controls/TdbFileToDatabase.h"
#include "controls/TdbImage.h"
#include "controls/TdbImageDataBase.h"
#include "controls/TdbMemo.h"
#include "controls/TdbMonthCalendar.h"
#include "database/PictureUtils.h"
#include "platform/pascal/binding/Binding.h"
#include "script/Canvas.h"
#include "script/Dispatch.h"
#include "script/ScriptObjects.h"
#include "shell/User.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QHoverEvent>
#include <QMouseEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextBlock>
#include <QUrl>

#include <initializer_list>

namespace kestro::api {

namespace {

QString s(const char* t) { return QString::fromLatin1(t); }

// A null object reaches the script as 0; any other object is entered in the handle table and its
// handle is returned as an integer.
Variant objectResult(QObject* o) { return o ? Variant(int(HandleTable::instance().add(o))) : Variant(0); }

// Qt's winId() gives the widget a native window when it has none yet; the id is cut to its low 32
// bits and then widened to int64, so the script always sees a non-negative number.
Variant handleResult(QWidget* w) { return Variant(std::int64_t(std::uint32_t(w->winId()))); }

// Null for any object that is not a widget; the branch functions use this to skip calls that are
// not theirs.
QWidget* widget(ApiCall& c) { return qobject_cast<QWidget*>(c.object); }

template <class T> T* as(ApiCall& c) { return qobject_cast<T*>(c.object); }

// A parameter the script left out reads as one shared default Variant instead of indexing past the
// list, so branches may read optional arguments without checking the count.
const Variant& arg(const ApiCall& c, int i)
{
    static const Variant none;
    return i < c.params.size() ? c.params[i] : none;
}

// Registration helpers for the member groups many controls share.
void focusMembers(pascal::BoundClass& c)
{
    c.addMethod(s("procedure SetFocus"));
    c.addMethod(s("function CanFocus: boolean"));
    c.addMethod(s("function Focused: boolean"));
}

// The edits' text members; `clearing`: members that empty the control
// besides Clear.
void editMembers(pascal::BoundClass& c, std::initializer_list<const char*> clearing = {}, bool repaint = true)
{
    c.addMethod(s("procedure Clear"));
    // Extra clearing members, such as ClearEx of the file field, are declared right after Clear;
    // their answers live in the control's own Call function, not in lineEditCall.
    for (const char* m : clearing) c.addMethod(s(m));
    c.addMethod(s("procedure CopyToClipboard"));
    c.addMethod(s("procedure CutToClipboard"));
    c.addMethod(s("procedure PasteFromClipboard"));
    focusMembers(c);
    c.addMethod(s("function GetTextLen: Integer"));
    c.addMethod(s("procedure SelectAll"));
    // Left out when repaint is false, as dbFileToDatabaseMembers asks.
    if (repaint) c.addMethod(s("procedure Repaint"));
}

void mouseEvents(pascal::BoundClass& c)
{
    c.addEvent(s("OnMouseEnter"), s("TfsNotifyEvent"));
    c.addEvent(s("OnMouseLeave"), s("TfsNotifyEvent"));
}

void selectionMembers(pascal::BoundClass& c)
{
    c.addProperty(s("SelLength"), s("Integer"));
    c.addProperty(s("SelStart"), s("Integer"));
    c.addProperty(s("SelText"), s("string"));
}

// The picture controls: Clear, the members that fill the picture, copying.
void pictureMembers(pascal::BoundClass& c, std::initializer_list<const char*> filling)
{
    c.addMethod(s("procedure Clear"));
    for (const char* m : filling) c.addMethod(s(m));
    c.addMethod(s("function CopyToClipboard: boolean"));
    mouseEvents(c);
}

void editEvents(pascal::BoundClass& c, bool mouse)
{
    c.addEvent(s("OnChange"), s("TfsNotifyEvent"));
    c.addEvent(s("OnEnter"), s("TfsNotifyEvent"));
    c.addEvent(s("OnExit"), s("TfsNotifyEvent"));
    if (mouse) mouseEvents(c);
}

void keyEvents(pascal::BoundClass& c)
{
    c.addEvent(s("OnKeyPress"), s("TfsKeyPressEvent"));
    c.addEvent(s("OnKeyUp"), s("TfsKeyEvent"));
    c.addEvent(s("OnKeyDown"), s("TfsKeyEvent"));
}

// The focus members every focusable control forwards.
void focusCall(ApiCall& c, QWidget* w)
{
    // Each test is independent and a name matches at most one of them, so callers can run this
    // before or after their own branches.
    if (c.is("SETFOCUS")) w->setFocus(Qt::OtherFocusReason);
    // CanFocus is judged from the state at the time of the call: a hidden or disabled control
    // answers false.
    if (c.is("CANFOCUS")) c.result = Variant(w->isVisible() && w->isEnabled());
    if (c.is("FOCUSED")) c.result = Variant(w->hasFocus());
}

void lineEditCall(ApiCall& c, QLineEdit* e)
{
    // The edits' members run in sequence; since each name matches only one test, running all of
    // them costs only the comparisons.
    focusCall(c, e);
    if (c.is("CLEAR")) e->clear();
    if (c.is("COPYTOCLIPBOARD")) e->copy();
    if (c.is("CUTTOCLIPBOARD")) e->cut();
    if (c.is("PASTEFROMCLIPBOARD")) e->paste();
    // QString::size counts UTF-16 code units, so a character outside the Basic Multilingual Plane
    // counts as two.
    if (c.is("GETTEXTLEN")) c.result = Variant(int(e->text().size()));
    if (c.is("SELECTALL")) e->selectAll();
    // repaint paints at once rather than queueing an update for the event loop.
    if (c.is("REPAINT")) e->repaint();
}

// The selection as the scripts count it: the start is the caret when
// nothing is selected.
int selStart(const QLineEdit* e) { return e->hasSelectedText() ? e->selectionStart() : e->cursorPosition(); }

bool lineEditGet(ApiCall& c, const QLineEdit* e)
{
    // True when the name was one of the three selection reads; callers may ignore it.
    if (c.is("SELSTART")) c.result = Variant(selStart(e));
    else if (c.is("SELLENGTH")) c.result = Variant(int(e->selectedText().size()));
    else if (c.is("SELTEXT")) c.result = Variant(e->selectedText());
    else return false;
    return true;
}

void lineEditSet(ApiCall& c, QLineEdit* e)
{
    // SetProp passes the new value as the first parameter.
    const Variant& v = arg(c, 0);
    // Moving the caret this way drops any selection, so setting SelStart and then SelLength
    // selects from the new caret.
    if (c.is("SELSTART")) e->setCursorPosition(v.toInt());
    // Example: caret at 2 and SelLength := 3 selects characters 2 to 4; when text is already
    // selected, the count starts at the selection's start instead.
    if (c.is("SELLENGTH")) e->setSelection(selStart(e), v.toInt());
    // QLineEdit::insert replaces the selected text, or inserts at the caret when nothing is
    // selected.
    if (c.is("SELTEXT")) e->insert(v.toString());
}

QWidget* parentControl(QWidget* w)
{
    // Climbs past unnamed helper widgets to the first named ancestor or the top-level window; null
    // when no ancestor qualifies or the edit has no parent.
    for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
        if (!p->objectName().isEmpty() || p->isWindow()) return p;
    return nullptr;
}

HelpOpener& helpOpener()
{
    // An empty function here means the desktop opens the file; tests put their own opener in.
    static HelpOpener opener;
    return opener;
}

// The help file opened with the desktop's default program; the program
// is the desktop's choice, the file name is only a URL, never a command.
bool openHelp()
{
    const QString file = applicationObject()->HelpFile;
    // An empty HelpFile or a file that does not exist opens nothing and reports false.
    if (file.isEmpty() || !QFileInfo::exists(file)) return false;
    const QUrl url = QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath());
    // The opener set for tests, when there is one, takes the place of QDesktopServices.
    return helpOpener() ? helpOpener()(url) : QDesktopServices::openUrl(url);
}

} // namespace

// The opener stays in place for the rest of the run; passing an empty function brings back the
// desktop's default.
void setHelpOpenerForTests(HelpOpener opener) { helpOpener() = std::move(opener); }

// ---------------------------------------------------------------- registration

void dbButtonMembers(pascal::BoundClass& c)
{
    c.addMethod(s("procedure Click"));
    focusMembers(c);
    // The false argument declares the property read-only.
    c.addProperty(s("dbGetSqlStatement"), s("string"), false);
    mouseEvents(c);
}

void dbEditMembers(pascal::BoundClass& c)
{
    // The script's AOwner comes in as the first parameter, as a handle in the handle table.
    c.addConstructor(s("constructor Create(AOwner:TComponent)"),
                     [](Handle, const QString&, const QString&, VariantArray& params) {
                         // The edit starts without a parent. When the owner handle names a live
                         // object, the edit is deleted together with it; the QPointer, and the
                         // edit as the connection's context, keep an edit already freed through
                         // Free from being deleted a second time.
                         auto* edit = new TdbEdit(nullptr);
                         // no parent until the script sets one; the owner frees it
                         if (QObject* owner = HandleTable::instance().object(params.value(0).toHandle()))
                             QObject::connect(owner, &QObject::destroyed, edit, [p = QPointer<TdbEdit>(edit)] { delete p.data(); });
                         // The script gets the handle of the new edit, or 0 if none was made.
                         return objectResult(edit);
                     });
    // Answered by dbEditCall, which deletes the edit.
    c.addMethod(s("procedure Free"));
    c.addProperty(s("Parent"), s("TWinControl"));
    editMembers(c);
    selectionMembers(c);
    editEvents(c, true);
    keyEvents(c);
}

void dbEditCountMembers(pascal::BoundClass& c)
{
    editMembers(c);
    c.addProperty(s("BiDiMode"), s("TBiDiMode"));
    selectionMembers(c);
    editEvents(c, false);
    keyEvents(c);
}

void dbMemoMembers(pascal::BoundClass& c)
{
    editMembers(c);
    // Answered by dbMemoCall, which writes the memo's text to the named file.
    c.addMethod(s("procedure SaveToFileUTF8(const FileName: string)"));
    c.addProperty(s("Text"), s("string"));
    c.addProperty(s("SelStart"), s("Integer"));
    c.addProperty(s("SelLength"), s("Integer"));
    c.addProperty(s("SelText"), s("string"));
    c.addProperty(s("Lines"), s("TStrings"));
    // Both read-only; the values are the caret's block number and its position within that block,
    // each counted from zero.
    c.addProperty(s("CaretPosY"), s("Integer"), false);
    c.addProperty(s("CaretPosX"), s("Integer"), false);
    editEvents(c, true);
}

void dbCheckBoxMembers(pascal::BoundClass& c)
{
    focusMembers(c);
    mouseEvents(c);
}

void dbDateTimePickerMembers(pascal::BoundClass& c)
{
    focusMembers(c);
    c.addMethod(s("procedure OpenCalendar"));
    c.addProperty(s("DateTime"), s("TDateTime"));
    mouseEvents(c);
}

void dbMonthCalendarMembers(pascal::BoundClass& c)
{
    focusMembers(c);
    // The var parameter MonthBoldInfo receives the bit mask that dbMonthCalendarCall builds from
    // Days.
    c.addMethod(s("procedure BoldDays(Days: array; var MonthBoldInfo: Cardinal)"));
    c.addEvent(s("OnGetMonthInfo"), s("TfsMonthCalendarGetMonthInfo"));
    mouseEvents(c);
}

void dbComboBoxMembers(pascal::BoundClass& c)
{
    focusMembers(c);
    c.addMethod(s("function GetCount: integer"));
    c.addMethod(s("procedure DoOnChange"));
    c.addMethod(s("procedure Clear"));
    c.addMethod(s("procedure SetAllCheckBoxes(const Checked: boolean)"));
    c.addMethod(s("procedure dbAddRecord(id: integer; s: string)"));
    c.addMethod(s("procedure dbEditRecord(id: integer; s: string)"));
    c.addMethod(s("procedure dbDeleteRecord(id: integer)"));
    c.addMethod(s("procedure dbSQLExecute (s: string);"));
    c.addMethod(s("function dbIndexToID (index: integer): integer"));
    c.addMethod(s("function dbGetFieldValue (FieldName: string): variant"));
    c.addMethod(s("procedure dbUpdate"));
    c.addProperty(s("SelStart"), s("Integer"));
    c.addProperty(s("SelLength"), s("Integer"));
    c.addProperty(s("Handle"), s("Integer"), false);
    // Reads and writes of ItemsChecked[i] reach the dispatcher as ITEMSCHECKED.GET and
    // ITEMSCHECKED.SET, with the index as the first parameter.
    c.addIndexProperty(s("ItemsChecked"), s("Integer"), s("Boolean"));
    mouseEvents(c);
}

void dbImageMembers(pascal::BoundClass& c)
{
    pictureMembers(c, {"function PasteBitmapFromClipboard: boolean", "function CanPasteBitmapFromClipboard: boolean"});
}

void dbImageDataBaseMembers(pascal::BoundClass& c)
{
    // LoadFromDatabase and LoadPicture turn picture failures into EInvalidGraphic script errors in
    // dbImageDataBaseCall.
    pictureMembers(c, {"function LoadFromDatabase (TableName, FieldName: string; id: integer): boolean)",
                       "procedure LoadPicture (FileName: string)"});
}

void dbFileToDatabaseMembers(pascal::BoundClass& c)
{
    // The file field has ClearEx besides Clear and no Repaint member.
    editMembers(c, {"procedure ClearEx"}, false);
    mouseEvents(c);
}

void dbLabelMembers(pascal::BoundClass& c) { mouseEvents(c); }

void dbPanelMembers(pascal::BoundClass& c)
{
    focusMembers(c);
    c.addProperty(s("Handle"), s("Integer"), false);
    // Read-only; its reads are answered through canvasGet in dbPanelGet.
    c.addProperty(s("Canvas"), s("TCanvas"), false);
    mouseEvents(c);
}

void dbGroupBoxMembers(pascal::BoundClass& c)
{
    focusMembers(c);
    c.addMethod(s("function FindComponent(const AName: string): TComponent"));
    mouseEvents(c);
}

void dbPageControlMembers(pascal::BoundClass& c)
{
    focusMembers(c);
    c.addProperty(s("ActivePageIndex"), s("integer"));
    mouseEvents(c);
}

void dbTabSheetMembers(pascal::BoundClass& c)
{
    focusMembers(c);
    c.addProperty(s("Handle"), s("Integer"), false);
    mouseEvents(c);
}

// ---------------------------------------------------------------- CallMethod

void dbButtonCall(ApiCall& c)
{
    auto* b = as<TdbButton>(c);
    if (!b) return;
    if (c.is("CLICK")) {
        // raised directly, not through the widget's click (which a disabled
        // button ignores), so the handler runs and an error of the button's
        // procedures or action reaches the calling script
        if (EventSource* src = eventSource(b)) src->fire(QStringLiteral("OnClick"));
        else b->click();
    }
    // The focus members follow the click branch; since the names differ, only one of them acts on
    // any call.
    focusCall(c, b);
}

void dbEditCall(ApiCall& c)
{
    auto* e = as<TdbEdit>(c);
    if (!e) return;
    // Free deletes the edit immediately.
    if (c.is("FREE")) {
        delete e;
        // c.object is cleared and the function returns, so no later branch touches the deleted
        // edit.
        c.object = nullptr;
        return;
    }
    lineEditCall(c, e);
}

void dbEditCountCall(ApiCall& c)
{
    // The counting edit answers only the shared line-edit members; it has no Free or Parent.
    if (auto* e = as<TdbEditCount>(c)) lineEditCall(c, e);
}

void dbMemoCall(ApiCall& c)
{
    auto* m = as<TdbMemo>(c);
    if (!m) return;
    focusCall(c, m);
    if (c.is("CLEAR")) m->clear();
    if (c.is("COPYTOCLIPBOARD")) m->copy();
    if (c.is("CUTTOCLIPBOARD")) m->cut();
    if (c.is("PASTEFROMCLIPBOARD")) m->paste();
    // The length of the plain text, counted in UTF-16 code units.
    if (c.is("GETTEXTLEN")) c.result = Variant(int(m->toPlainText().size()));
    if (c.is("SELECTALL")) m->selectAll();
    // A QPlainTextEdit draws its text on its viewport, so it is the viewport that is repainted.
    if (c.is("REPAINT")) m->viewport()->repaint();
    if (c.is("SAVETOFILEUTF8")) {
        const QString name = arg(c, 0).toString();
        QFile f(name);
        // The file is created or emptied; if it cannot be opened, EFCreateError carries Qt's
        // reason.
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw pascal::ScriptError(QStringLiteral("EFCreateError"), QStringLiteral("Cannot create file \"%1\". %2").arg(name, f.errorString()));
        QString text = m->toPlainText();
        // Every line break becomes CR LF and a non-empty text gets one more at its end: "a\nb" is
        // written as "a\r\nb\r\n", while an empty memo writes no line break at all.
        text.replace(u'\n', QStringLiteral("\r\n"));
        if (!text.isEmpty()) text += QStringLiteral("\r\n");
        f.write("\xEF\xBB\xBF");
        f.write(text.toUtf8());
        // A flush that fails is reported as EWriteError; the QFile closes the file when it goes
        // out of scope.
        if (!f.flush())
            throw pascal::ScriptError(QStringLiteral("EWriteError"), QStringLiteral("Cannot write file \"%1\". %2").arg(name, f.errorString()));
    }
}

void focusOnlyCall(ApiCall& c)
{
    // Answers only SetFocus, CanFocus and Focused; for objects that are not widgets it does
    // nothing.
    if (QWidget* w = widget(c)) focusCall(c, w);
}

void dbDateTimePickerCall(ApiCall& c)
{
    auto* p = as<TdbDateTimePicker>(c);
    if (!p) return;
    focusCall(c, p);
    // OpenCalendar does nothing for a picker without a calendar popup.
    if (c.is("OPENCALENDAR") && p->calendarPopup()) {
        // the picker's drop-down opens from its arrow button: a press there
        // (after a move, so the picker knows the arrow is under the mouse)
        const QPoint arrow(p->width() - 4, p->height() / 2);
        // For a picker 120 pixels wide and 24 high the events hit the point (116, 12), four pixels
        // in from the right edge and halfway down.
        QMouseEvent move(QEvent::MouseMove, arrow, p->mapToGlobal(arrow), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(p, &move);
        QHoverEvent hover(QEvent::HoverMove, arrow, p->mapToGlobal(arrow), arrow);
        QCoreApplication::sendEvent(p, &hover);
        QMouseEvent press(QEvent::MouseButtonPress, arrow, p->mapToGlobal(arrow), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(p, &press);
    }
}

void dbMonthCalendarCall(ApiCall& c)
{
    // The focus members need a widget, but BoldDays works from its parameters alone, so it runs
    // even when the object is not a widget.
    if (QWidget* w = widget(c)) focusCall(c, w);
    // Both parameters must be present, since the mask is written into the second one.
    if (c.is("BOLDDAYS") && c.params.size() >= 2) {
        std::uint32_t mask = 0;
        for (const Variant& d : arg(c, 0).toArray()) {
            const int day = d.toInt();
            // Days outside 1 to 31 are skipped; day n sets bit n-1. Example: Days [1, 3, 40] sets
            // bits 0 and 2, giving a mask of 5.
            if (day >= 1 && day <= 31) mask |= 1u << (day - 1);
        }
        // Written back into the var parameter as int64, so a mask with day 31's bit set stays
        // positive.
        c.params[1] = Variant(std::int64_t(mask));
    }
}

void dbComboBoxCall(ApiCall& c)
{
    auto* b = as<TdbComboBox>(c);
    if (!b) return;
    focusCall(c, b);
    if (c.is("GETCOUNT")) c.result = Variant(b->count());
    if (c.is("DOONCHANGE")) b->DoOnChange();
    if (c.is("CLEAR")) b->Clear();
    if (c.is("SETALLCHECKBOXES")) b->SetAllCheckBoxes(arg(c, 0).toBool());
    if (c.is("DBADDRECORD")) b->dbAddRecord(arg(c, 0).toInt(), arg(c, 1).toString());
    if (c.is("DBEDITRECORD")) b->dbEditRecord(arg(c, 0).toInt(), arg(c, 1).toString());
    if (c.is("DBDELETERECORD")) b->dbDeleteRecord(arg(c, 0).toInt());
    if (c.is("DBSQLEXECUTE")) b->dbSQLExecute(arg(c, 0).toString());
    // Converts a list index into the record id the control keeps for that item.
    if (c.is("DBINDEXTOID")) c.result = Variant(b->dbIndexToID(arg(c, 0).toInt()));
    if (c.is("DBGETFIELDVALUE")) c.result = b->dbGetFieldValue(arg(c, 0).toString());
    if (c.is("DBUPDATE")) b->dbUpdate();
    // ItemsChecked[i]: the first parameter is the item index and, for the write, the second is the
    // new state.
    if (c.is("ITEMSCHECKED.GET")) c.result = Variant(b->GetChecked(arg(c, 0).toInt()));
    if (c.is("ITEMSCHECKED.SET")) b->SetChecked(arg(c, 0).toInt(), arg(c, 1).toBool());
}

void dbFileToDatabaseCall(ApiCall& c)
{
    auto* e = as<TdbFileToDatabase>(c);
    if (!e) return;
    // ClearEx also forgets the stored file name and sets the record id to -1.
    if (c.is("CLEAREX")) {
        e->clear();
        e->setdbFileName(QString());
        e->setdbID(-1);
    }
    // Runs after ClearEx for the shared members; CLEAREX itself is not among the names
    // lineEditCall answers.
    lineEditCall(c, e);
}

namespace {
bool copyPixmap(const QLabel* l)
{
    // An empty label copies nothing and leaves the clipboard as it was.
    if (l->pixmap().isNull()) return false;
    QApplication::clipboard()->setPixmap(l->pixmap());
    return true;
}
} // namespace

void dbImageCall(ApiCall& c)
{
    auto* i = as<TdbImage>(c);
    if (!i) return;
    if (c.is("CLEAR")) i->clear();
    // True when the clipboard currently holds an image.
    if (c.is("CANPASTEBITMAPFROMCLIPBOARD")) c.result = Variant(!QApplication::clipboard()->image().isNull());
    if (c.is("PASTEBITMAPFROMCLIPBOARD")) {
        const QImage img = QApplication::clipboard()->image();
        // With no image on the clipboard the picture stays as it was and the result is false.
        if (!img.isNull()) i->setPixmap(QPixmap::fromImage(img));
        c.result = Variant(!img.isNull());
    }
    if (c.is("COPYTOCLIPBOARD")) c.result = Variant(copyPixmap(i));
}

void dbImageDataBaseCall(ApiCall& c)
{
    auto* i = as<TdbImageDataBase>(c);
    if (!i) return;
    if (c.is("CLEAR")) {
        i->clear();
        i->setdbFileName(QString());
        // Clear marks the picture as changed, so the cleared picture counts as an edit.
        i->setdbImageIsChanged(true);
    }
    // Only picture errors are translated here; any other exception passes to the caller unchanged.
    try {
        if (c.is("LOADPICTURE")) i->LoadPicture(arg(c, 0).toString());
        if (c.is("LOADFROMDATABASE"))
            c.result = Variant(i->LoadFromDatabase(arg(c, 0).toString(), arg(c, 1).toString(), arg(c, 2).toInt()));
    } catch (const EPictureError& e) {
        // The script sees EInvalidGraphic, with the picture error's message as its text.
        throw pascal::ScriptError(QStringLiteral("EInvalidGraphic"), e.message());
    }
    if (c.is("COPYTOCLIPBOARD")) c.result = Variant(copyPixmap(i));
}

void dbGroupBoxCall(ApiCall& c)
{
    QWidget* w = widget(c);
    if (!w) return;
    focusCall(c, w);
    if (c.is("FINDCOMPONENT")) {
        const QString name = arg(c, 0).toString();
        QObject* found = nullptr;
        // The search covers every descendant, widgets and other objects alike, and returns the
        // first match in the order findChildren gives; an empty name finds nothing.
        if (!name.isEmpty())
            for (QObject* o : w->findChildren<QObject*>())
                if (o->objectName() == name) { found = o; break; }
        // The script gets 0 when no descendant has that name.
        c.result = objectResult(found);
    }
}

void applicationHelpCall(ApiCall& c)
{
    // The Application members of applicationCall are answered first; the help names follow.
    applicationCall(c);
    // HelpContext and HelpKeyword answer with a boolean that says whether the file was opened.
    if (c.is("HELPCONTEXT") || c.is("HELPKEYWORD")) c.result = Variant(openHelp());
    // no window of ours shows the help: a non-zero result says it opened
    if (c.is("HELPCONTENTS") || c.is("HELPSEARCH") || c.is("HELPINDEX"))
        c.result = Variant(std::int64_t(openHelp() ? 1 : 0));
}

// ---------------------------------------------------------------- GetProp

void applicationUserGet(ApiCall& c)
{
    applicationGet(c);
    // User reads as the handle of the current user object.
    if (c.is("USER")) c.result = objectResult(&TUser::current());
}

void dbEditGet(ApiCall& c)
{
    auto* e = as<TdbEdit>(c);
    if (!e) return;
    // Parent reads as the nearest named ancestor or window, which may differ from the direct
    // parent widget.
    if (c.is("PARENT")) c.result = objectResult(parentControl(e));
    lineEditGet(c, e);
}

void dbEditCountGet(ApiCall& c)
{
    if (auto* e = as<TdbEditCount>(c)) lineEditGet(c, e);
}

void dbComboBoxGet(ApiCall& c)
{
    auto* b = as<TdbComboBox>(c);
    if (!b) return;
    if (c.is("HANDLE")) c.result = handleResult(b);
    // Only an editable combo box has a line edit to carry a selection.
    if (QLineEdit* e = b->lineEdit()) {
        if (c.is("SELSTART") || c.is("SELLENGTH")) lineEditGet(c, e);
    } else if (c.is("SELSTART") || c.is("SELLENGTH")) {
        // A combo box that cannot be edited reads SelStart and SelLength as 0.
        c.result = Variant(0);
    }
}

void dbMemoGet(ApiCall& c)
{
    auto* m = as<TdbMemo>(c);
    if (!m) return;
    // A copy of the cursor: reading never moves the memo's caret.
    const QTextCursor cur = m->textCursor();
    if (c.is("TEXT")) c.result = Variant(m->toPlainText());
    if (c.is("SELSTART")) c.result = Variant(cur.selectionStart());
    if (c.is("SELLENGTH")) c.result = Variant(cur.selectionEnd() - cur.selectionStart());
    // Qt puts U+2029 between blocks in selectedText; it is turned back into '\n' so a selection
    // across lines reads as the memo's text does.
    if (c.is("SELTEXT")) c.result = Variant(cur.selectedText().replace(QChar(0x2029), u'\n'));
    // A block is one line of the plain text; a wrapped line still counts as a single block.
    if (c.is("CARETPOSY")) c.result = Variant(cur.blockNumber());
    if (c.is("CARETPOSX")) c.result = Variant(cur.positionInBlock());
}

void dbPanelGet(ApiCall& c)
{
    QWidget* w = widget(c);
    if (!w) return;
    if (c.is("HANDLE")) c.result = handleResult(w);
    // Canvas is answered by canvasGet, next to Handle.
    canvasGet(c);
}

void dbPageControlGet(ApiCall& c)
{
    // ActivePageIndex is read through the widget's Qt property; a property that is not set reads
    // as 0.
    if (QWidget* w = widget(c); w && c.is("ACTIVEPAGEINDEX")) c.result = Variant(w->property("ActivePageIndex").toInt());
}

// ---------------------------------------------------------------- SetProp

void dbEditSet(ApiCall& c)
{
    auto* e = as<TdbEdit>(c);
    if (!e) return;
    if (c.is("PARENT")) {
        // The first parameter is the new parent's handle; an unknown handle or 0 gives a null
        // parent.
        auto* p = qobject_cast<QWidget*>(HandleTable::instance().object(arg(c, 0).toHandle()));
        // The position is saved before the parent changes and restored afterwards, so the edit
        // keeps its coordinates in the new parent.
        const QPoint at = e->pos();
        e->setParent(p);
        e->move(at);
        // Qt hides a widget when its parent changes, so it is shown again, but only when it has a
        // new parent.
        if (p) e->show();
    }
    lineEditSet(c, e);
}

void dbEditCountSet(ApiCall& c)
{
    if (auto* e = as<TdbEditCount>(c)) lineEditSet(c, e);
}

void dbComboBoxSet(ApiCall& c)
{
    auto* b = as<TdbComboBox>(c);
    if (!b) return;
    // Only an editable combo box accepts SelStart and SelLength; otherwise a write is dropped.
    if (QLineEdit* e = b->lineEdit(); e && (c.is("SELSTART") || c.is("SELLENGTH"))) lineEditSet(c, e);
}

void dbMemoSet(ApiCall& c)
{
    auto* m = as<TdbMemo>(c);
    if (!m) return;
    const Variant& v = arg(c, 0);
    QTextCursor cur = m->textCursor();
    if (c.is("TEXT")) m->setPlainText(v.toString());
    if (c.is("SELSTART")) {
        // characterCount includes the final paragraph separator, so the last valid caret position
        // is one less. Example: for "abc" the count is 4, so SelStart := 10 puts the caret at 3.
        cur.setPosition(qBound(0, v.toInt(), int(m->document()->characterCount()) - 1));
        m->setTextCursor(cur);
    }
    if (c.is("SELLENGTH")) {
        // SelLength measures from the current selection's start: the selection collapses to that
        // point and is then extended.
        const int start = cur.selectionStart();
        cur.setPosition(start);
        // The end is kept between the start and the last position. Example: in "abc" with start 1,
        // SelLength := 10 selects "bc", and a negative length selects nothing.
        cur.setPosition(qBound(start, start + v.toInt(), int(m->document()->characterCount()) - 1), QTextCursor::KeepAnchor);
        m->setTextCursor(cur);
    }
    if (c.is("SELTEXT")) {
        // insertText replaces the selected text; the cursor is then handed back to the memo so the
        // caret follows the insert.
        cur.insertText(v.toString());
        m->setTextCursor(cur);
    }
}

void dbPageControlSet(ApiCall& c)
{
    // The page index is written through the widget's Qt property.
    if (QWidget* w = widget(c); w && c.is("ACTIVEPAGEINDEX")) w->setProperty("ActivePageIndex", arg(c, 0).toInt());
}

} // namespace kestro::api
