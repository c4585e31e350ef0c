/*
 * Implements a read-only line edit showing a table's record_count counter. prepareNewRecord draws
 * the next value from GetNextCounterValue with dbBeginValue, and addToSave draws it again for an
 * insert. loadColumn and showMarkerValue show stored values, and sqlValueFor lets only a whole
 * number reach a save.
 */
#include "controls/TdbEditCount.h"

#include "controls/detail/Layout.h"
#include "database/SqlText.h"
#include "platform/core/Format.h"

#include <QRegularExpressionValidator>

TdbEditCount::TdbEditCount(QWidget* parent) : QLineEdit(parent), DbControl(this)
{
    setReadOnly(true);
    // The validator limits typed input to digits for when ReadOnly is turned off.
    setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this));
    connect(this, &QLineEdit::textChanged, this, [this] { fire(QStringLiteral("OnChange")); });
}

void TdbEditCount::setAlignment(ctl::TAlignment v)
{
    alignment_ = v;
    QLineEdit::setAlignment(kestro::detail::horizontal(v) | Qt::AlignVCenter);
}

int TdbEditCount::Value() const
{
    bool ok = false;
    const int v = text().trimmed().toInt(&ok);
    return ok ? v : 0;
}

// --- the record ------------------------------------------------------------

void TdbEditCount::prepareNewRecord(const kestro::NewRecord&)
{
    // Without a table, the text is left as it is.
    if (!dbTable().isEmpty())
        setText(QString::number(kestro::GetNextCounterValue(dbTable(), dbBeginValue(), this)));
}

void TdbEditCount::clearRecord() { setText(QString()); }

QString TdbEditCount::saveColumn(const kestro::RecordSave&) const
{
    return dbTable().isEmpty() ? QString() : QStringLiteral("record_count");
}

// A read-only counter of a new record takes its number when it is saved.
bool TdbEditCount::addToSave(kestro::RecordSave& save, QWidget* owner)
{
    // Numbering again at save means a number shown by prepareNewRecord may be replaced. An
    // editable counter keeps what was typed.
    if (!dbTable().isEmpty() && save.insert && isReadOnly())
        setText(QString::number(kestro::GetNextCounterValue(dbTable(), dbBeginValue(), this)));
    return DbControl::addToSave(save, owner);
}

kestro::SqlValue TdbEditCount::sqlValueFor(kestro::SqlValueMode mode)
{
    // Modes other than Save pass the raw text, escaped.
    if (mode != kestro::SqlValueMode::Save)
        return {kestro::escape_special_characters(text())};
    // The counter goes in unquoted, so only a whole number may reach it.
    const QString t = text().trimmed();
    if (t.isEmpty())
        return {QStringLiteral("NULL")};
    std::int64_t n = 0;
    if (!kestro::TryStrToInt64(t, n))
        return {std::nullopt, kestro::SqlValueError::NotANumber, text()};
    return {QString::number(n)};
}

kestro::Variant TdbEditCount::recordValue() const { return kestro::Variant(text()); }

void TdbEditCount::loadColumn(const kestro::RecordRow& row, int i)
{
    // The table name matches without regard to case; the column name must match exactly.
    if (dbTable().compare(row.table, Qt::CaseInsensitive) == 0 && row.names[i] == u"record_count")
        setText(row.text(i));
}

// --- the marker form --------------------------------------------------------

QString TdbEditCount::markerField(const QString& mapTable, bool) const
{
    return dbTable().compare(mapTable, Qt::CaseInsensitive) == 0 ? QStringLiteral("record_count") : QString();
}

void TdbEditCount::showMarkerValue(const kestro::Variant& value)
{
    if (!value.isNullOrEmpty())
        setText(value.toString());
}

kestro::Variant TdbEditCount::markerValue()
{
    bool whole = false;
    const int n = text().trimmed().toInt(&whole);
    // Text that is not a whole number, empty text included, gives null.
    return whole ? kestro::Variant(n) : kestro::Variant::null();
}
