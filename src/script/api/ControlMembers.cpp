#include "script/api/ControlMembers.h"

#include "controls/Events.h"
#include "controls/FormComponents.h"
#include "controls/TAForm.h"
#include "controls/TdbButton.h"
#include "controls/TdbComboBox.h"
#include "controls/TdbDateTimePicker.h"
#include "controls/TdbEdit.h"
#include "controls/TdbEditCount.h"
#include "controls/TdbFileToDatabase.h"
#include "controls/TdbImage.h"
#include "controls/TdbImageDataBase.h"
#include "controls/TdbMemo.h"
#include "platform/graphics/HeldPicture.h"
#include "platform/pascal/Engine.h"
#include "script/api/CanvasMembers.h"
#include "script/api/Members.h"
#include "script/api/system/WindowMessages.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QFile>
#include <QHoverEvent>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTabWidget>

namespace kestro::api {

namespace {

Variant objectResult(QObject* o) { return o ? Variant(int(HandleTable::instance().add(o))) : Variant(0); }

// A window handle is the control's own handle-table id: asking for it never
// makes the widget native, and the window functions look it up.
Variant handleResult(QWidget* w) { return Variant(std::int64_t(windowHandle(w))); }

QWidget* widget(ApiCall& c) { return qobject_cast<QWidget*>(c.object); }

template <class T> T* as(ApiCall& c) { return qobject_cast<T*>(c.object); }

// ---------------------------------------------------------------- shared groups

void setFocus(ApiCall& c)
{
    if (QWidget* w = widget(c)) w->setFocus(Qt::OtherFocusReason);
}
void canFocus(ApiCall& c)
{
    if (QWidget* w = widget(c)) c.result = Variant(w->isVisible() && w->isEnabled());
}
void focused(ApiCall& c)
{
    if (QWidget* w = widget(c)) c.result = Variant(w->hasFocus());
}

void focusMembers(Members& c)
{
    c.method("procedure SetFocus", setFocus);
    c.method("function CanFocus: boolean", canFocus);
    c.method("function Focused: boolean", focused);
}

void handle(ApiCall& c)
{
    if (QWidget* w = widget(c)) c.result = handleResult(w);
}

// The line edits' text members (edits, counter edit, file field).
template <class E> void lineClear(ApiCall& c) { if (QLineEdit* e = as<E>(c)) e->clear(); }
template <class E> void lineCopy(ApiCall& c) { if (QLineEdit* e = as<E>(c)) e->copy(); }
template <class E> void lineCut(ApiCall& c) { if (QLineEdit* e = as<E>(c)) e->cut(); }
template <class E> void linePaste(ApiCall& c) { if (QLineEdit* e = as<E>(c)) e->paste(); }
template <class E> void lineTextLen(ApiCall& c) { if (QLineEdit* e = as<E>(c)) c.result = Variant(int(e->text().size())); }
template <class E> void lineSelectAll(ApiCall& c) { if (QLineEdit* e = as<E>(c)) e->selectAll(); }
template <class E> void lineRepaint(ApiCall& c) { if (QLineEdit* e = as<E>(c)) e->repaint(); }

// `clearEx`: the file field's ClearEx, which also forgets the stored file.
template <class E> void lineEditMembers(Members& c, Serve clearEx = nullptr)
{
    c.method("procedure Clear", lineClear<E>);
    if (clearEx) c.method("procedure ClearEx", clearEx);
    c.method("procedure CopyToClipboard", lineCopy<E>);
    c.method("procedure CutToClipboard", lineCut<E>);
    c.method("procedure PasteFromClipboard", linePaste<E>);
    focusMembers(c);
    c.method("function GetTextLen: Integer", lineTextLen<E>);
    c.method("procedure SelectAll", lineSelectAll<E>);
    if (!clearEx) c.method("procedure Repaint", lineRepaint<E>);
}

// The selection as the scripts count it: the start is the caret when
// nothing is selected.
int selStart(const QLineEdit* e) { return e->hasSelectedText() ? e->selectionStart() : e->cursorPosition(); }

// A line edit of its own or inside a combo box (none for a fixed list).
template <class E> QLineEdit* lineEditOf(ApiCall& c) { return as<E>(c); }
template <> QLineEdit* lineEditOf<TdbComboBox>(ApiCall& c)
{
    auto* b = as<TdbComboBox>(c);
    return b ? b->lineEdit() : nullptr;
}

template <class E> void getSelStart(ApiCall& c) { if (QLineEdit* e = lineEditOf<E>(c)) c.result = Variant(selStart(e)); }
template <class E> void getSelLength(ApiCall& c) { if (QLineEdit* e = lineEditOf<E>(c)) c.result = Variant(int(e->selectedText().size())); }
template <class E> void getSelText(ApiCall& c) { if (QLineEdit* e = lineEditOf<E>(c)) c.result = Variant(e->selectedText()); }
template <class E> void setSelStart(ApiCall& c) { if (QLineEdit* e = lineEditOf<E>(c)) e->setCursorPosition(c.arg(0).toInt()); }
template <class E> void setSelLength(ApiCall& c) { if (QLineEdit* e = lineEditOf<E>(c)) e->setSelection(selStart(e), c.arg(0).toInt()); }
template <class E> void setSelText(ApiCall& c) { if (QLineEdit* e = lineEditOf<E>(c)) e->insert(c.arg(0).toString()); }

template <class E> void selectionMembers(Members& c)
{
    c.property("SelLength", "Integer", getSelLength<E>, setSelLength<E>);
    c.property("SelStart", "Integer", getSelStart<E>, setSelStart<E>);
    c.property("SelText", "string", getSelText<E>, setSelText<E>);
}

void mouseEvents(Members& c)
{
    c.event("OnMouseEnter", "TfsNotifyEvent");
    c.event("OnMouseLeave", "TfsNotifyEvent");
}

void editEvents(Members& c, bool mouse)
{
    c.event("OnChange", "TfsNotifyEvent");
    c.event("OnEnter", "TfsNotifyEvent");
    c.event("OnExit", "TfsNotifyEvent");
    if (mouse) mouseEvents(c);
}

void keyEvents(Members& c)
{
    c.event("OnKeyPress", "TfsKeyPressEvent");
    c.event("OnKeyUp", "TfsKeyEvent");
    c.event("OnKeyDown", "TfsKeyEvent");
}

QWidget* parentControl(QWidget* w)
{
    for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
        if (!p->objectName().isEmpty() || p->isWindow()) return p;
    return nullptr;
}

// ---------------------------------------------------------------- button

void click(ApiCall& c)
{
    auto* b = as<TdbButton>(c);
    if (!b) return;
    // raised directly, not through the widget's click (which a disabled
    // button ignores), so the handler runs and an error of the button's
    // procedures or action reaches the calling script
    if (EventSource* src = eventSource(b)) src->fire(QStringLiteral("OnClick"));
    else b->click();
}

// ---------------------------------------------------------------- edit

void createEdit(ApiCall& c)
{
    // no parent until the script sets one
    auto* edit = new TdbEdit(nullptr);
    setComponentOwner(edit, HandleTable::instance().object(c.arg(0).toHandle()));
    c.result = objectResult(edit);
}

void freeEdit(ApiCall& c)
{
    delete as<TdbEdit>(c);
    c.object = nullptr;
}

void editParent(ApiCall& c)
{
    if (auto* e = as<TdbEdit>(c)) c.result = objectResult(parentControl(e));
}

void setEditParent(ApiCall& c)
{
    auto* e = as<TdbEdit>(c);
    if (!e) return;
    auto* p = qobject_cast<QWidget*>(HandleTable::instance().object(c.arg(0).toHandle()));
    const QPoint at = e->pos();
    e->setParent(p ? clientAreaOf(p) : nullptr);
    e->move(at);
    if (p) e->show();
}

// ---------------------------------------------------------------- memo

void memoClear(ApiCall& c) { if (auto* m = as<TdbMemo>(c)) m->clear(); }
void memoCopy(ApiCall& c) { if (auto* m = as<TdbMemo>(c)) m->copy(); }
void memoCut(ApiCall& c) { if (auto* m = as<TdbMemo>(c)) m->cut(); }
void memoPaste(ApiCall& c) { if (auto* m = as<TdbMemo>(c)) m->paste(); }
void memoTextLen(ApiCall& c) { if (auto* m = as<TdbMemo>(c)) c.result = Variant(int(m->toPlainText().size())); }
void memoSelectAll(ApiCall& c) { if (auto* m = as<TdbMemo>(c)) m->selectAll(); }
void memoRepaint(ApiCall& c) { if (auto* m = as<TdbMemo>(c)) m->viewport()->repaint(); }

void memoSaveUtf8(ApiCall& c)
{
    auto* m = as<TdbMemo>(c);
    if (!m) return;
    const QString name = c.arg(0).toString();
    QFile f(name);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw pascal::ScriptError(QStringLiteral("EFCreateError"), QStringLiteral("Cannot create file \"%1\". %2").arg(name, f.errorString()));
    QString text = m->toPlainText();
    text.replace(u'\n', QStringLiteral("\r\n"));
    if (!text.isEmpty()) text += QStringLiteral("\r\n");
    f.write("\xEF\xBB\xBF");
    f.write(text.toUtf8());
    if (!f.flush())
        throw pascal::ScriptError(QStringLiteral("EWriteError"), QStringLiteral("Cannot write file \"%1\". %2").arg(name, f.errorString()));
}

void memoText(ApiCall& c) { if (auto* m = as<TdbMemo>(c)) c.result = Variant(m->toPlainText()); }
void setMemoText(ApiCall& c) { if (auto* m = as<TdbMemo>(c)) m->setPlainText(c.arg(0).toString()); }

void memoSelStart(ApiCall& c) { if (auto* m = as<TdbMemo>(c)) c.result = Variant(m->textCursor().selectionStart()); }
void memoSelLength(ApiCall& c)
{
    if (auto* m = as<TdbMemo>(c)) c.result = Variant(m->textCursor().selectionEnd() - m->textCursor().selectionStart());
}
void memoSelText(ApiCall& c)
{
    if (auto* m = as<TdbMemo>(c)) c.result = Variant(m->textCursor().selectedText().replace(QChar(0x2029), u'\n'));
}
void memoCaretY(ApiCall& c) { if (auto* m = as<TdbMemo>(c)) c.result = Variant(m->textCursor().blockNumber()); }
void memoCaretX(ApiCall& c) { if (auto* m = as<TdbMemo>(c)) c.result = Variant(m->textCursor().positionInBlock()); }

void setMemoSelStart(ApiCall& c)
{
    auto* m = as<TdbMemo>(c);
    if (!m) return;
    QTextCursor cur = m->textCursor();
    cur.setPosition(qBound(0, c.arg(0).toInt(), int(m->document()->characterCount()) - 1));
    m->setTextCursor(cur);
}

void setMemoSelLength(ApiCall& c)
{
    auto* m = as<TdbMemo>(c);
    if (!m) return;
    QTextCursor cur = m->textCursor();
    const int start = cur.selectionStart();
    cur.setPosition(start);
    cur.setPosition(qBound(start, start + c.arg(0).toInt(), int(m->document()->characterCount()) - 1), QTextCursor::KeepAnchor);
    m->setTextCursor(cur);
}

void setMemoSelText(ApiCall& c)
{
    auto* m = as<TdbMemo>(c);
    if (!m) return;
    QTextCursor cur = m->textCursor();
    cur.insertText(c.arg(0).toString());
    m->setTextCursor(cur);
}

// ---------------------------------------------------------------- pickers

void openCalendar(ApiCall& c)
{
    auto* p = as<TdbDateTimePicker>(c);
    if (!p || !p->calendarPopup()) return;
    // the picker's drop-down opens from its arrow button: a press there
    // (after a move, so the picker knows the arrow is under the mouse)
    const QPoint arrow(p->width() - 4, p->height() / 2);
    QMouseEvent move(QEvent::MouseMove, arrow, p->mapToGlobal(arrow), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(p, &move);
    QHoverEvent hover(QEvent::HoverMove, arrow, p->mapToGlobal(arrow), arrow);
    QCoreApplication::sendEvent(p, &hover);
    QMouseEvent press(QEvent::MouseButtonPress, arrow, p->mapToGlobal(arrow), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(p, &press);
}

void boldDays(ApiCall& c)
{
    if (c.params.size() < 2) return;
    std::uint32_t mask = 0;
    for (const Variant& d : c.arg(0).toArray()) {
        const int day = d.toInt();
        if (day >= 1 && day <= 31) mask |= 1u << (day - 1);
    }
    c.params[1] = Variant(std::int64_t(mask));
}

// ---------------------------------------------------------------- lookup combo box

TdbComboBox* combo(ApiCall& c) { return as<TdbComboBox>(c); }

void comboCount(ApiCall& c) { if (auto* b = combo(c)) c.result = Variant(b->itemCount()); }
void comboDoOnChange(ApiCall& c) { if (auto* b = combo(c)) b->DoOnChange(); }
void comboClear(ApiCall& c) { if (auto* b = combo(c)) b->Clear(); }
void comboCheckAll(ApiCall& c) { if (auto* b = combo(c)) b->SetAllCheckBoxes(c.arg(0).toBool()); }
void comboAdd(ApiCall& c) { if (auto* b = combo(c)) b->dbAddRecord(c.arg(0).toInt(), c.arg(1).toString()); }
void comboEdit(ApiCall& c) { if (auto* b = combo(c)) b->dbEditRecord(c.arg(0).toInt(), c.arg(1).toString()); }
void comboDelete(ApiCall& c) { if (auto* b = combo(c)) b->dbDeleteRecord(c.arg(0).toInt()); }
void comboSql(ApiCall& c) { if (auto* b = combo(c)) b->dbSQLExecute(c.arg(0).toString()); }
void comboIndexToId(ApiCall& c) { if (auto* b = combo(c)) c.result = Variant(b->dbIndexToID(c.arg(0).toInt())); }
void comboFieldValue(ApiCall& c) { if (auto* b = combo(c)) c.result = b->dbGetFieldValue(c.arg(0).toString()); }
void comboUpdate(ApiCall& c) { if (auto* b = combo(c)) b->dbUpdate(); }
void comboChecked(ApiCall& c) { if (auto* b = combo(c)) c.result = Variant(b->GetChecked(c.arg(0).toInt())); }
void setComboChecked(ApiCall& c) { if (auto* b = combo(c)) b->SetChecked(c.arg(0).toInt(), c.arg(1).toBool()); }

// A fixed list has no text to select in: its selection reads 0.
void comboSelStart(ApiCall& c)
{
    if (auto* b = combo(c)) c.result = b->lineEdit() ? Variant(selStart(b->lineEdit())) : Variant(0);
}
void comboSelLength(ApiCall& c)
{
    if (auto* b = combo(c)) c.result = b->lineEdit() ? Variant(int(b->lineEdit()->selectedText().size())) : Variant(0);
}

// ---------------------------------------------------------------- file field

void fileClearEx(ApiCall& c) { if (auto* e = as<TdbFileToDatabase>(c)) e->ClearEx(); }

// ---------------------------------------------------------------- pictures

bool copyPixmap(const QLabel* l)
{
    if (l->pixmap().isNull()) return false;
    QApplication::clipboard()->setPixmap(l->pixmap());
    return true;
}

void imageClear(ApiCall& c) { if (auto* i = as<TdbImage>(c)) i->setPicture({}); }
void imageCopy(ApiCall& c) { if (auto* i = as<TdbImage>(c)) c.result = Variant(copyPixmap(i)); }
void imageCanPaste(ApiCall& c) { if (as<TdbImage>(c)) c.result = Variant(!QApplication::clipboard()->image().isNull()); }
void imagePaste(ApiCall& c)
{
    auto* i = as<TdbImage>(c);
    if (!i) return;
    const QImage img = QApplication::clipboard()->image();
    if (!img.isNull()) i->setPicture({QByteArray(), QByteArray(), img});
    c.result = Variant(!img.isNull());
}

TdbImageDataBase* dbImage(ApiCall& c) { return as<TdbImageDataBase>(c); }

void dbImageClear(ApiCall& c)
{
    auto* i = dbImage(c);
    if (!i) return;
    i->Clear();
    i->setdbImageIsChanged(true);
}

// A picture that does not decode stops the script with the picture's error.
template <class F> void pictureLoad(F&& load)
{
    try {
        load();
    } catch (const EPictureError& e) {
        throw pascal::ScriptError(QStringLiteral("EInvalidGraphic"), e.message());
    }
}

void dbImageLoadPicture(ApiCall& c)
{
    if (auto* i = dbImage(c)) pictureLoad([&] { i->LoadPicture(c.arg(0).toString()); });
}
void dbImageLoadFromDatabase(ApiCall& c)
{
    if (auto* i = dbImage(c))
        pictureLoad([&] { c.result = Variant(i->LoadFromDatabase(c.arg(0).toString(), c.arg(1).toString(), c.arg(2).toInt())); });
}
void dbImageCopy(ApiCall& c) { if (auto* i = dbImage(c)) c.result = Variant(copyPixmap(i)); }

// ---------------------------------------------------------------- containers

// What the control owns, not what it draws: the controls it holds belong
// to their form.
void findOwnedComponent(ApiCall& c)
{
    QWidget* w = widget(c);
    if (!w) return;
    const QString name = c.arg(0).toString();
    QObject* found = nullptr;
    if (!name.isEmpty())
        for (QObject* o : ScriptOwnedComponents(w))
            if (o->objectName() == name) { found = o; break; }
    c.result = objectResult(found);
}

void activePageIndex(ApiCall& c) { if (QWidget* w = widget(c)) c.result = Variant(w->property("ActivePageIndex").toInt()); }
void setActivePageIndex(ApiCall& c) { if (QWidget* w = widget(c)) w->setProperty("ActivePageIndex", c.arg(0).toInt()); }

// ---------------------------------------------------------------- tab sheets

// The index among the visible tabs of its page control.
void tabIndex(ApiCall& c)
{
    QWidget* w = widget(c);
    int index = 0;
    for (QWidget* p = w ? w->parentWidget() : nullptr; p; p = p->parentWidget()) {
        if (auto* tabs = qobject_cast<QTabWidget*>(p)) {
            int visible = 0;
            for (int i = 0; i < tabs->count(); ++i) {
                if (tabs->widget(i) == w) { index = visible; break; }
                if (tabs->isTabVisible(i)) ++visible;
            }
            break;
        }
    }
    c.result = Variant(index);
}

} // namespace

// ---------------------------------------------------------------- members

void dbButtonMembers(Members& c)
{
    c.method("procedure Click", click);
    focusMembers(c);
    c.readOnly("dbGetSqlStatement", "string");
    mouseEvents(c);
}

void dbEditMembers(Members& c)
{
    c.constructor("constructor Create(AOwner:TComponent)", createEdit);
    c.method("procedure Free", freeEdit);
    c.property("Parent", "TWinControl", editParent, setEditParent);
    lineEditMembers<TdbEdit>(c);
    selectionMembers<TdbEdit>(c);
    editEvents(c, true);
    keyEvents(c);
}

void dbEditCountMembers(Members& c)
{
    lineEditMembers<TdbEditCount>(c);
    c.property("BiDiMode", "TBiDiMode");
    selectionMembers<TdbEditCount>(c);
    editEvents(c, false);
    keyEvents(c);
}

void dbMemoMembers(Members& c)
{
    c.method("procedure Clear", memoClear);
    c.method("procedure CopyToClipboard", memoCopy);
    c.method("procedure CutToClipboard", memoCut);
    c.method("procedure PasteFromClipboard", memoPaste);
    focusMembers(c);
    c.method("function GetTextLen: Integer", memoTextLen);
    c.method("procedure SelectAll", memoSelectAll);
    c.method("procedure Repaint", memoRepaint);
    c.method("procedure SaveToFileUTF8(const FileName: string)", memoSaveUtf8);
    c.property("Text", "string", memoText, setMemoText);
    c.property("SelStart", "Integer", memoSelStart, setMemoSelStart);
    c.property("SelLength", "Integer", memoSelLength, setMemoSelLength);
    c.property("SelText", "string", memoSelText, setMemoSelText);
    c.property("Lines", "TStrings");
    c.readOnly("CaretPosY", "Integer", memoCaretY);
    c.readOnly("CaretPosX", "Integer", memoCaretX);
    editEvents(c, true);
}

void dbCheckBoxMembers(Members& c)
{
    focusMembers(c);
    mouseEvents(c);
}

void dbDateTimePickerMembers(Members& c)
{
    focusMembers(c);
    c.method("procedure OpenCalendar", openCalendar);
    c.property("DateTime", "TDateTime");
    mouseEvents(c);
}

void dbMonthCalendarMembers(Members& c)
{
    focusMembers(c);
    c.method("procedure BoldDays(Days: array; var MonthBoldInfo: Cardinal)", boldDays);
    c.event("OnGetMonthInfo", "TfsMonthCalendarGetMonthInfo");
    mouseEvents(c);
}

void dbComboBoxMembers(Members& c)
{
    focusMembers(c);
    c.method("function GetCount: integer", comboCount);
    c.method("procedure DoOnChange", comboDoOnChange);
    c.method("procedure Clear", comboClear);
    c.method("procedure SetAllCheckBoxes(const Checked: boolean)", comboCheckAll);
    c.method("procedure dbAddRecord(id: integer; s: string)", comboAdd);
    c.method("procedure dbEditRecord(id: integer; s: string)", comboEdit);
    c.method("procedure dbDeleteRecord(id: integer)", comboDelete);
    c.method("procedure dbSQLExecute (s: string);", comboSql);
    c.method("function dbIndexToID (index: integer): integer", comboIndexToId);
    c.method("function dbGetFieldValue (FieldName: string): variant", comboFieldValue);
    c.method("procedure dbUpdate", comboUpdate);
    c.property("SelStart", "Integer", comboSelStart, setSelStart<TdbComboBox>);
    c.property("SelLength", "Integer", comboSelLength, setSelLength<TdbComboBox>);
    c.readOnly("Handle", "Integer", handle);
    c.indexProperty("ItemsChecked", "Integer", "Boolean", comboChecked, setComboChecked);
    mouseEvents(c);
}

void dbImageMembers(Members& c)
{
    c.method("procedure Clear", imageClear);
    c.method("function PasteBitmapFromClipboard: boolean", imagePaste);
    c.method("function CanPasteBitmapFromClipboard: boolean", imageCanPaste);
    c.method("function CopyToClipboard: boolean", imageCopy);
    mouseEvents(c);
}

void dbImageDataBaseMembers(Members& c)
{
    c.method("procedure Clear", dbImageClear);
    c.method("function LoadFromDatabase (TableName, FieldName: string; id: integer): boolean)", dbImageLoadFromDatabase);
    c.method("procedure LoadPicture (FileName: string)", dbImageLoadPicture);
    c.method("function CopyToClipboard: boolean", dbImageCopy);
    mouseEvents(c);
}

void dbFileToDatabaseMembers(Members& c)
{
    lineEditMembers<TdbFileToDatabase>(c, fileClearEx);
    mouseEvents(c);
}

void dbLabelMembers(Members& c) { mouseEvents(c); }

void dbPanelMembers(Members& c)
{
    focusMembers(c);
    c.readOnly("Handle", "Integer", handle);
    c.readOnly("Canvas", "TCanvas", canvas);
    mouseEvents(c);
}

void dbGroupBoxMembers(Members& c)
{
    focusMembers(c);
    c.method("function FindComponent(const AName: string): TComponent", findOwnedComponent);
    mouseEvents(c);
}

void dbPageControlMembers(Members& c)
{
    focusMembers(c);
    c.property("ActivePageIndex", "integer", activePageIndex, setActivePageIndex);
    mouseEvents(c);
}

void tabSheetMembers(Members& c) { c.readOnly("TabIndex", "integer"); }

void dbTabSheetMembers(Members& c)
{
    focusMembers(c);
    c.readOnly("Handle", "Integer");
    mouseEvents(c);
    // the tab's place is registered on the page class, served here
    c.serves(Access::Get, "TabIndex", tabIndex);
}

} // namespace kestro::api
