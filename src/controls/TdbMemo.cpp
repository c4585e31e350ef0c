/*
 * Implements a plain-text editor bound to one text field, which scripts can also reach as a string
 * list. Text edits rebuild that list through linesFromText, and script changes to the list come
 * back into the text through the watch callback and textFromLines. The syncingLines_ flag and
 * shownLines_ keep each side from echoing the other. Key handling adds WantReturns, MaxLength and
 * CharCase on top of QPlainTextEdit. The record methods turn the text into SQL, and empty text is
 * saved as NULL.
 */
#include "controls/TdbMemo.h"

#include "database/SqlText.h"

#include <QKeyEvent>

TdbMemo::TdbMemo(QWidget* parent) : QPlainTextEdit(parent), DbControl(this)
{
    // Tab moves focus by default; WantTabs is the inverse of this flag.
    setTabChangesFocus(true);
    // Goes through the setter so that the stored field and both scroll-bar policies start in step.
    setScrollBars(ctl::ssNone);
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        // The list is only rebuilt once a script has taken it, and never while the list itself is
        // writing the text; OnChange fires in both cases.
        if (!syncingLines_ && lines_.alive()) linesFromText();
        fire(QStringLiteral("OnChange"));
    });
    // Each change a script makes to the list is pushed back into the text.
    lines_.watch([this](const QStringList& lines) { textFromLines(lines); });
}

kestro::HandleRef TdbMemo::linesRef()
{
    // A list that is not yet alive is filled from the text right after the reference is taken, so
    // the first reader sees the current lines.
    const bool fresh = !lines_.alive();
    const kestro::HandleRef ref = lines_.ref();
    if (fresh) linesFromText();
    return ref;
}

void TdbMemo::setLinesRef(kestro::HandleRef lines)
{
    // assigning a list copies its lines, as Assign does
    const kestro::ScriptStringLists& s = kestro::ScriptStringLists::installed();
    // Assigning the memo's own list to itself, or having no string-list support installed, changes
    // nothing.
    if (lines.handle == lines_.ref().handle || !s.lines) return;
    // Replacing the text lets textChanged rebuild lines_ from it, so the two lists are not shared.
    setPlainText(s.lines(lines.handle).join(u'\n'));
}

void TdbMemo::linesFromText()
{
    QStringList lines = toPlainText().split(u'\n');
    // Example: "a\nb\n" splits into a, b and an empty item, and dropping that last item gives two
    // lines. An empty text splits into one empty item, so it gives no lines.
    if (lines.last().isEmpty()) lines.removeLast();
    // Raised so that textFromLines, if it is called while the list is being set, returns at once
    // instead of rewriting the text.
    syncingLines_ = true;
    lines_.setLines(lines);
    shownLines_ = lines_.lines();
    syncingLines_ = false;
}

void TdbMemo::textFromLines(const QStringList& lines)
{
    // asked after every call on the list: a list left as it was costs nothing
    if (syncingLines_ || lines == shownLines_) return;
    // Recorded first; the flag then stops the textChanged handler from rebuilding the list out of
    // the text being written.
    shownLines_ = lines;
    syncingLines_ = true;
    setPlainText(lines.join(u'\n'));
    syncingLines_ = false;
}

void TdbMemo::setScrollBars(ctl::TScrollStyle v)
{
    scrollBars_ = v;
    // ssBoth turns on both bars and ssNone turns both off. A bar is always either on or off, never
    // shown only as needed.
    const bool h = v == ctl::ssHorizontal || v == ctl::ssBoth;
    const bool vert = v == ctl::ssVertical || v == ctl::ssBoth;
    setHorizontalScrollBarPolicy(h ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(vert ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

QString TdbMemo::sqlValue() const
{
    const QString t = toPlainText();
    // Empty text gives the bare SQL word NULL, not an empty string literal.
    if (t.isEmpty())
        return QStringLiteral("NULL");
    return u'\'' + kestro::escape_special_characters(t) + u'\'';
}

void TdbMemo::keyPressEvent(QKeyEvent* e)
{
    const bool isReturn = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    // With WantReturns off, a plain Return is ignored and passed on to the parent, while
    // Ctrl+Return still inserts a line.
    if (isReturn && !wantReturns_ && !(e->modifiers() & Qt::ControlModifier)) {
        e->ignore();
        return;
    }
    // A key reaches the editor unless MaxLength is positive and already reached. Read-only mode,
    // control characters, empty key text and a selection still pass. Example: with MaxLength 5,
    // five characters and no selection, a typed letter is dropped but Backspace still works.
    if (isReadOnly() || maxLength_ <= 0 || e->text().isEmpty() || e->text().at(0) < u' '
        || toPlainText().size() < maxLength_ || textCursor().hasSelection()) {
        QString t = e->text();
        // CharCase converts printable input and inserts it directly, so the base handler never
        // sees the original key.
        if (charCase_ != ctl::ecNormal && !t.isEmpty() && t.at(0) >= u' ') {
            insertPlainText(charCase_ == ctl::ecUpperCase ? t.toUpper() : t.toLower());
            e->accept();
        } else {
            QPlainTextEdit::keyPressEvent(e);
        }
    }
    // Ctrl+A selects the whole text.
    if (e->key() == Qt::Key_A && (e->modifiers() & Qt::ControlModifier))
        selectAll();
}

// --- the record ------------------------------------------------------------

void TdbMemo::prepareNewRecord(const kestro::NewRecord&) { setText(dbDefaultValue()); }

// Clearing leaves empty text, which a save writes as NULL.
void TdbMemo::clearRecord() { setText(QString()); }

kestro::RequiredValue TdbMemo::requiredValue() const
{
    // Passes whether the text is empty; how that combines with the field's rules is left to
    // requiredOf.
    return kestro::requiredOf(dbTable(), dbField(), Text().isEmpty());
}

QString TdbMemo::saveColumn(const kestro::RecordSave&) const
{
    // An unbound memo adds no column, so a save leaves it out.
    return isBound(*this) ? kestro::QuoteIdentifier(dbField()) : QString();
}

kestro::SqlValue TdbMemo::sqlValueFor(kestro::SqlValueMode mode)
{
    const QString t = Text();
    // Outside a save, the text is escaped but not quoted, and empty stays empty. A save quotes the
    // text and turns empty text into NULL.
    if (mode != kestro::SqlValueMode::Save)
        return {kestro::escape_special_characters(t)};
    return {t.isEmpty() ? QStringLiteral("NULL") : kestro::QuotedSqlString(t)};
}

kestro::Variant TdbMemo::recordValue() const { return kestro::Variant(Text()); }

QStringList TdbMemo::loadFields() const { return {dbField()}; }

void TdbMemo::loadColumn(const kestro::RecordRow& row, int i)
{
    // Only a column matching this control's table and field is taken.
    if (row.matches(dbTable(), dbField(), i))
        setText(row.text(i));
}

// --- the marker form --------------------------------------------------------

QString TdbMemo::markerField(const QString& mapTable, bool fieldList) const
{
    return kestro::boundMarkerField(*this, mapTable, fieldList);
}

void TdbMemo::showMarkerValue(const kestro::Variant& value)
{
    // A null or empty marker value leaves the current text as it is.
    if (!value.isNullOrEmpty())
        setText(value.toString());
}

kestro::Variant TdbMemo::markerValue()
{
    const QString t = Text();
    // Empty text is returned as null rather than as an empty string.
    return t.isEmpty() ? kestro::Variant::null() : kestro::Variant(t);
}
