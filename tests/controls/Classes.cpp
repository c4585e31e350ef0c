/*
 * Test helper that builds any of the control classes from its class name and lists those names.
 * createControl looks the name up in a table of constructors, each of which makes the control with
 * the given parent. controlClassNames gives the same twenty names in the order they are written in
 * that table, so a test can loop over them and create each class.
 */
#include "Classes.h"

#include "controls/TdbButton.h"
#include "controls/TdbCheckBox.h"
#include "controls/TdbComboBox.h"
#include "controls/TdbDateTimePicker.h"
#include "controls/TdbEdit.h"
#include "controls/TdbEditCount.h"
#include "controls/TdbFileToDatabase.h"
#include "controls/TdbGroupBox.h"
#include "controls/TdbImage.h"
#include "controls/TdbImageDataBase.h"
#include "controls/TdbLabel.h"
#include "controls/map/TdbMap.h"
#include "controls/TdbMemo.h"
#include "controls/TdbMonthCalendar.h"
#include "controls/TdbPageControl.h"
#include "controls/TdbPanel.h"
#include "controls/TdbRichEdit.h"
#include "controls/grid/TdbStringGridEx.h"
#include "controls/TdbTabSheet.h"
#include "controls/tree/TdbTreeView.h"

#include <functional>
#include <map>

QWidget* createControl(const QString& className, QWidget* parent)
{
    // The table is built once, on the first call. Lookup is exact and letter case counts, so
    // tdbedit finds nothing.
    static const std::map<QString, std::function<QWidget*(QWidget*)>> make{
        {QStringLiteral("TdbButton"), [](QWidget* p) { return new TdbButton(p); }},
        {QStringLiteral("TdbEdit"), [](QWidget* p) { return new TdbEdit(p); }},
        {QStringLiteral("TdbEditCount"), [](QWidget* p) { return new TdbEditCount(p); }},
        {QStringLiteral("TdbMemo"), [](QWidget* p) { return new TdbMemo(p); }},
        {QStringLiteral("TdbCheckBox"), [](QWidget* p) { return new TdbCheckBox(p); }},
        {QStringLiteral("TdbDateTimePicker"), [](QWidget* p) { return new TdbDateTimePicker(p); }},
        {QStringLiteral("TdbMonthCalendar"), [](QWidget* p) { return new TdbMonthCalendar(p); }},
        {QStringLiteral("TdbStringGridEx"), [](QWidget* p) { return new TdbStringGridEx(p); }},
        {QStringLiteral("TdbTreeView"), [](QWidget* p) { return new TdbTreeView(p); }},
        {QStringLiteral("TdbRichEdit"), [](QWidget* p) { return new TdbRichEdit(p); }},
        {QStringLiteral("TdbComboBox"), [](QWidget* p) { return new TdbComboBox(p); }},
        {QStringLiteral("TdbImage"), [](QWidget* p) { return new TdbImage(p); }},
        {QStringLiteral("TdbImageDataBase"), [](QWidget* p) { return new TdbImageDataBase(p); }},
        {QStringLiteral("TdbFileToDatabase"), [](QWidget* p) { return new TdbFileToDatabase(p); }},
        {QStringLiteral("TdbLabel"), [](QWidget* p) { return new TdbLabel(p); }},
        {QStringLiteral("TdbPanel"), [](QWidget* p) { return new TdbPanel(p); }},
        {QStringLiteral("TdbGroupBox"), [](QWidget* p) { return new TdbGroupBox(p); }},
        {QStringLiteral("TdbPageControl"), [](QWidget* p) { return new TdbPageControl(p); }},
        {QStringLiteral("TdbTabSheet"), [](QWidget* p) { return new TdbTabSheet(p); }},
        {QStringLiteral("TdbMap"), [](QWidget* p) { return new TdbMap(p); }},
    };
    auto it = make.find(className);
    // An unknown name creates nothing and gives nullptr. When a parent is given, it owns the new
    // widget and deletes it with itself.
    return it == make.end() ? nullptr : it->second(parent);
}

const QStringList& controlClassNames()
{
    // These names must match the keys of the table above; a class added to only one of the two
    // makes a loop over the names get nullptr.
    static const QStringList names{
        QStringLiteral("TdbButton"), QStringLiteral("TdbEdit"), QStringLiteral("TdbEditCount"),
        QStringLiteral("TdbMemo"), QStringLiteral("TdbCheckBox"), QStringLiteral("TdbDateTimePicker"),
        QStringLiteral("TdbMonthCalendar"), QStringLiteral("TdbStringGridEx"), QStringLiteral("TdbTreeView"),
        QStringLiteral("TdbRichEdit"), QStringLiteral("TdbComboBox"), QStringLiteral("TdbImage"),
        QStringLiteral("TdbImageDataBase"), QStringLiteral("TdbFileToDatabase"), QStringLiteral("TdbLabel"),
        QStringLiteral("TdbPanel"), QStringLiteral("TdbGroupBox"), QStringLiteral("TdbPageControl"),
        QStringLiteral("TdbTabSheet"), QStringLiteral("TdbMap")};
    // A reference to the static list, valid for the rest of the program.
    return names;
}
