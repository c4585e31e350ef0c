/*
 * Binds the rich-text frame to a record. The inner editor forwards its events with itself as
 * sender. Saving writes the document as quoted RTF, and loading fills it from a column that holds
 * either RTF or plain text.
 */
#include "controls/TdbRichEdit.h"

#include "database/SqlText.h"

#include "platform/rtf/RichViewStyles.h"
#include "platform/rtf/RtfReader.h"
#include "platform/rtf/RtfWriter.h"

#include <QTextCursor>

TdbRichInnerEdit::TdbRichInnerEdit(TdbRichEdit* owner) : QTextEdit(owner), owner_(owner)
{
    setObjectName(QStringLiteral("RichViewEdit"));
    new kestro::EventTranslator(this, this, false);
    // Fires on every text change, including clearing and loading a record.
    connect(this, &QTextEdit::textChanged, this, [this] { fire(QStringLiteral("OnChange")); });
}

QObject* TdbRichInnerEdit::style() const
{
    return owner_->rvStyle();
}

void TdbRichInnerEdit::eventWired(const QString& event)
{
    // Key events handed to the project take over from the frame's own link typing.
    if (event == QLatin1String("OnKeyDown") || event == QLatin1String("OnKeyPress"))
        owner_->setAutoLinks(false);
    if (event == QLatin1String("OnMouseMove")) {
        setMouseTracking(true);
        viewport()->setMouseTracking(true);
    }
}

TdbRichEdit::TdbRichEdit(QWidget* parent)
    : TframeRichView(parent, [this](QWidget*) { return new TdbRichInnerEdit(this); }),
      DbControl(this),
      editor_(static_cast<TdbRichInnerEdit*>(editor()))
{
}

QStringList TdbRichEdit::partNames(int toolBar)
{
    // Built once on first call, only to read entry names. toolBar is clamped to 0..2 and shifted
    // by one, so 5 asks for 3 and -1 asks for 1.
    static TframeRichView names;
    return names.entryNames(qBound(0, toolBar, 2) + 1);
}

QString TdbRichEdit::sqlValue() const
{
    // An empty document saves as unquoted NULL.
    if (editor_->document()->isEmpty())
        return QStringLiteral("NULL");
    const QString rtf = QString::fromLatin1(kestro::rtf::writeRtf(editor_->document()));
    return u'\'' + kestro::escape_special_characters(rtf) + u'\'';
}

// --- the record ------------------------------------------------------------

void TdbRichEdit::prepareNewRecord(const kestro::NewRecord&) { setText(dbDefaultValue()); }

void TdbRichEdit::clearRecord()
{
    if (auto* editor = findChild<QTextEdit*>())
        editor->clear();
}

QString TdbRichEdit::saveColumn(const kestro::RecordSave&) const
{
    // An unbound control adds no column to the save.
    return isBound(*this) ? kestro::QuoteIdentifier(dbField()) : QString();
}

// Takes no placeholder: a statement cannot hold a document.
kestro::SqlValue TdbRichEdit::sqlValueFor(kestro::SqlValueMode mode)
{
    // Every mode but Save gets an empty value.
    if (mode != kestro::SqlValueMode::Save)
        return {};
    return {sqlValue()};
}

kestro::Variant TdbRichEdit::recordValue() const { return kestro::Variant(sqlValue()); }

QStringList TdbRichEdit::loadFields() const { return {dbField()}; }

void TdbRichEdit::loadColumn(const kestro::RecordRow& row, int i)
{
    // Columns of another table or field are ignored.
    if (!row.matches(dbTable(), dbField(), i))
        return;
    auto* editor = findChild<QTextEdit*>();
    if (!editor)
        return;
    editor->clear();
    const QString content = row.text(i);
    // Content recognised as RTF goes in through a cursor; anything else is taken as plain text.
    if (kestro::rtf::isRtf(content)) {
        QTextCursor cursor(editor->document());
        kestro::rtf::insertRtf(cursor, content);
    } else {
        editor->setPlainText(content);
    }
    editor->document()->setModified(true);
    // After loading, the cursor returns to the start so the view opens at the top.
    editor->moveCursor(QTextCursor::Start);
}
