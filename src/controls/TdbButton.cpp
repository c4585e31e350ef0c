/*
 * Wires a database-bound push button: each click fires the OnClick script event, a
 * case-insensitive icon name picks an entry from a fixed name list that indexes the button's image
 * list, and the record hooks copy a record's table and id into the button's db properties
 * according to its action type.
 */
#include "controls/TdbButton.h"

TdbButton::TdbButton(QWidget* parent) : QPushButton(parent), DbControl(this, true)
{
    connect(this, &QPushButton::clicked, this, [this] { fire(QStringLiteral("OnClick")); });
    setdbIconName(QStringLiteral("none"));
}

// Answers -1 for "none", the name's position in the list (so "Save" gives 8), or -2 for an unknown
// name.
int TdbButton::iconIndex(const QString& name)
{
    static const char* const names[] = {"new", "edit", "delete", "ok", "cancel", "search",
                                        "printer", "report", "save", "exit", "excel", "database"};
    const QString lower = name.toLower();
    if (lower == QLatin1String("none"))
        return -1;
    for (int i = 0; i < int(std::size(names)); ++i)
        if (lower == QLatin1String(names[i]))
            return i;
    return -2;
}

void TdbButton::setdbIconName(const QString& v)
{
    iconName_ = v;
    const int i = iconIndex(v);
    // An unknown name is stored but keeps the current image.
    if (i != -2)
        setImageIndex(i);
}

void TdbButton::setImages(const QList<QIcon>& images)
{
    images_ = images;
    showImage();
}

void TdbButton::setImageIndex(int v)
{
    imageIndex_ = v;
    showImage();
}

void TdbButton::showImage()
{
    // Any index outside the image list, -1 included, shows no icon; images set later still show
    // the chosen one.
    setIcon(imageIndex_ >= 0 && imageIndex_ < images_.size() ? images_.at(imageIndex_) : QIcon());
}

// --- the record ------------------------------------------------------------

// Save buttons of a new record insert it under the parent record.
void TdbButton::prepareNewRecord(const kestro::NewRecord& record)
{
    switch (dbActionType()) {
    case ctl::adbNewRecord: setdbParentTable(QString()); break;
    case ctl::adbReport:
    case ctl::adbReportNoSQL: setdbGeneralTableId(-1); break;
    case ctl::adbSaveRecord:
        setdbGeneralTableId(-1);
        setdbParentTable(record.parentTable);
        setdbParentTableId(record.parentTableId);
        break;
    default: break;
    }
}

// The buttons of a shown record act on it.
void TdbButton::loadRecord(const kestro::RecordRow& row)
{
    switch (dbActionType()) {
    case ctl::adbSaveRecord:
        // A save button takes the id only for a row of its own table, ignoring case.
        if (dbGeneralTable().compare(row.generalTable, Qt::CaseInsensitive) == 0)
            setdbGeneralTableId(row.id);
        break;
    case ctl::adbSQL:
    case ctl::adbReportNoSQL:
    case ctl::adbReport: setdbGeneralTableId(row.id); break;
    case ctl::adbNewRecord:
        setdbParentTable(row.parentTable);
        setdbParentTableId(row.parentTableId);
        break;
    default: break;
    }
}
