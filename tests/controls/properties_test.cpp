// Every class reports its own name and publishes, by name, the properties
// project files set on it and the procedure names of its events.

#include "Classes.h"
#include "Printers.h"

#include "controls/DbControl.h"
#include "controls/TdbButton.h"
#include "controls/tree/TdbTreeView.h"
#include "platform/grid/GridView.h"

#include <gtest/gtest.h>

#include <QMetaEnum>
#include <QMetaProperty>
#include <QWidget>
#include <memory>

namespace {

// Properties every control class must publish on top of its own list.
const char* const common = "Name Left Top Width Height Enabled Visible Hint ShowHint Cursor BiDiMode Anchors "
                           "MaxHeight MinHeight MaxWidth MinWidth TagString TabOrder";
// Font properties, expected only for classes in fontKinds; all other classes must lack FontName.
const char* const fonts = "FontName FontColor FontHeight FontSize FontStyle";
const char* const tabs = "TabStop";
const char* const bevels = "BevelInner BevelOuter BevelKind";

// One control class: its name, its own property names and its event names, each given as a
// space-separated list.
struct ClassCase {
    const char* className;
    const char* properties;
    const char* events; // dbOn names without "dbOn"
};

// Property lists are minimums, checked one name at a time; event lists must match the published
// dbOn properties exactly.
const ClassCase cases[] = {
    {"TdbButton",
     "Style Caption dbIconName dbActionType Cancel Default dbReportOpenIn dbExportTo dbGeneralTable dbListControls "
     "dbListFields dbListFieldsNames dbListFooters dbListAlignment dbListAlignmentHeader dbListRolesColumns "
     "dbResultControl dbFormName dbSQL dbCustomOrderBy dbSortField dbSortAsc dbConfirmDelete dbCloseFormAfterSave "
     "dbCheckNotNull dbReportFile ImageAlignment CommandLinkHint WordWrap RoleBtnBehavior RoleMessage "
     "dbGeneralTableId dbParentTable dbParentTableId dbDoCloseForm dbDontResetID dbReportResultFile "
     "dbGetSqlStatement dbFilter",
     "Click AfterClick Enter Exit KeyDown KeyPress KeyUp MouseDown MouseEnter MouseLeave MouseMove MouseUp DropFiles"},
    {"TdbEdit",
     "Text ReadOnly NumbersOnly dbCurrency dbAccuracy dbPrefix dbSuffix dbThousandSeparator dbDefaultValue EditMask "
     "dbIncremSearch dbFilter dbTable dbField AutoSelect AutoSize CharCase MaxLength PasswordChar TextHint "
     "RoleInputBehavior dbDefaultFontColor dbDefaultFontStyle dbDefaultCursor Alignment BorderStyle Color IsEmpty "
     "sqlValue DecimalSeparator Value",
     "Change Click DoubleClick Enter Exit KeyDown KeyPress KeyUp MouseDown MouseEnter MouseLeave MouseMove MouseUp "
     "DropFiles"},
    {"TdbEditCount", "ReadOnly dbTable dbBeginValue Text AutoSelect AutoSize RoleInputBehavior Alignment BorderStyle "
                     "Color Value",
     "Change Click DoubleClick Enter Exit KeyDown KeyPress KeyUp MouseDown MouseEnter MouseLeave MouseMove MouseUp "
     "DropFiles"},
    {"TdbMemo", "ReadOnly dbDefaultValue Text dbTable dbField CharCase HideSelection MaxLength ScrollBars WantReturns "
                "WantTabs WordWrap RoleInputBehavior Alignment BorderStyle Color sqlValue",
     "Change Click DoubleClick Enter Exit KeyDown KeyPress KeyUp MouseDown MouseEnter MouseLeave MouseMove MouseUp "
     "DropFiles"},
    {"TdbCheckBox", "Caption dbIncremSearch dbTable dbField AllowGrayed dbDefaultState State WordWrap Alignment "
                    "RoleStdBehavior sqlValue",
     "Click Enter Exit KeyDown KeyPress KeyUp MouseDown MouseEnter MouseLeave MouseMove MouseUp"},
    {"TdbDateTimePicker", "dbKind Kind DateMode Format dbFilter DateFormat dbTable dbField dbCalendarControl "
                          "dbIncremSearch ShowCheckbox dbDefaultChecked Checked CalAlignment RoleStdBehavior "
                          "dbSQLDateTime dbStringDateTime sqlDateTime sqlDate sqlTime",
     "Change Click CloseUp DropDown Enter Exit KeyDown KeyPress KeyUp MouseEnter MouseLeave"},
    {"TdbMonthCalendar", "dbFilter dbTable dbField dbIncremSearch AutoSize BorderWidth MaxSelectRange MultiSelect "
                         "ShowToday ShowTodayCircle WeekNumbers RoleStdBehavior dbSQLDateTime dbStringDateTime sqlValue",
     "Click DoubleClick Enter Exit KeyDown KeyPress KeyUp MouseEnter MouseLeave GetMonthBoldInfo"},
    {"TdbStringGridEx",
     "RowSize dbGeneralTable dbListFields dbListFieldsNames dbListFooters dbListAlignment dbListAlignmentHeader "
     "dbListRolesColumns dbFilter dbAutoExecute dbCustomOrderBy dbSortField dbSortAsc dbIncremSearch "
     "AppearanceOptions AutoScroll Caption EnableVisualStyles FixedCols FooterSize GridLinesColor GridLinesStyle "
     "GridStyle HeaderSize HeaderStyle HideScrollBar HighlightedTextColor HomeEndBehaviour InactiveSelectionColor "
     "InputSize KeepUserSort dbLimit MouseWheelEnabled Options ReadOnly SelectionColor SortedStyle WantTabs "
     "AllowCreate AllowCreateEmpty AllowEdit AllowDelete SecondClickEdit RoleStdBehavior Color sqlValue dbItemID",
     "AfterSort CellClick CellDoubleClick Change Click ColumnResize DoubleClick Enter Exit FooterClick HeaderClick "
     "HeaderDoubleClick KeyDown KeyPress KeyUp LoadProgress MouseDown MouseEnter MouseLeave MouseMove MouseUp "
     "ApplyEditText AfterEdit BeforeEdit EditAccept InputAccept InputSelectCell AfterRowMove RowMove Resize "
     "SortColumn DropFiles"},
    {"TdbTreeView",
     "dbForeignKey dbFieldParentID dbField RowSize dbListFields dbListFieldsNames dbFilter dbCustomOrderBy "
     "dbSortField dbSortAsc dbIncremSearch AppearanceOptions ExpandLock FirstEmptyItem ShowLines Form Options "
     "ReadOnly SelectionColor SelectionMoveDirection SortedStyle WantTabs AllowCreate AllowEdit AllowDelete "
     "RoleStdBehavior sqlValue dbItemID dbGetTableName",
     // the grid's procedure names and Expand
     "AfterSort CellClick CellDoubleClick Change Click ColumnResize DoubleClick Enter Exit FooterClick HeaderClick "
     "HeaderDoubleClick KeyDown KeyPress KeyUp LoadProgress MouseDown MouseEnter MouseLeave MouseMove MouseUp "
     "ApplyEditText AfterEdit BeforeEdit EditAccept InputAccept InputSelectCell AfterRowMove RowMove Resize "
     "SortColumn DropFiles Expand"},
    {"TdbRichEdit", "dbTable dbField dbDefaultValue ReadOnly Ruler ToolBar1 ToolBar2 ToolBar3 RoleInputBehavior sqlValue",
     "Change Click DoubleClick Enter Exit KeyDown KeyPress KeyUp MouseMove Resize"},
    {"TdbComboBox",
     "dbForeignKey dbField dbDefaultID DropDownCount dbParentCombo dbFilter dbSort dbSortField dbSortAsc "
     "dbIncremSearch AutoComplete AutoWidth CharCase MaxLength Style MultiSelect FirstEmptyItem TextHint Searchable "
     "SearchableType RoleStdBehavior dbGetTableName dbForeignKeyShort dbItemID sqlValue dbSQL Caption SelectedCount "
     "HideTextIfNotExists Color",
     "Change Click CloseUp DoubleClick DropDown Enter Exit KeyDown KeyPress KeyUp MouseEnter MouseLeave DropFiles"},
    {"TdbImage", "dbFileName Proportional Stretch Transparent AutoSize Center RoleStdBehavior",
     "Click DoubleClick MouseDown MouseEnter MouseLeave MouseMove MouseUp"},
    {"TdbImageDataBase", "dbTable dbField Proportional Stretch Transparent dbCopyTo dbType AutoSize Center "
                         "EnablePreview dbShowButtons ShowButtonOpen ShowButtonSave ShowButtonDelete RoleStdBehavior "
                         "dbFileName dbImageIsChanged dbInitialDir OpenDialogFilter isEmpty",
     "Click DoubleClick MouseDown MouseEnter MouseLeave MouseMove MouseUp"},
    {"TdbFileToDatabase", "dbTable dbField dbCopyTo dbType AutoSelect AutoSize CharCase HideSelection MaxLength "
                          "ReadOnly TextHint Text RoleStdBehavior dbFileName dbID dbFileIsChanged dbInitialDir "
                          "Alignment BorderStyle Color",
     "Change Click DoubleClick Enter Exit KeyDown KeyPress KeyUp LeftButtonClick MouseDown MouseEnter MouseLeave "
     "MouseMove MouseUp RightButtonClick DropFiles"},
    {"TdbLabel", "AutoSize WordWrap Caption Layout Transparent RoleStdBehavior Alignment Color",
     "Click DoubleClick MouseDown MouseEnter MouseLeave MouseMove MouseUp"},
    {"TdbPanel", "AutoSize BevelWidth BorderWidth Caption ShowCaption VerticalAlignment RoleStdBehavior Alignment "
                 "BorderStyle Color",
     "Click DoubleClick Enter Exit MouseDown MouseEnter MouseLeave MouseMove MouseUp Resize DropFiles"},
    {"TdbGroupBox", "Caption RoleStdBehavior",
     "Click DoubleClick Enter Exit MouseDown MouseEnter MouseLeave MouseMove MouseUp DropFiles"},
    {"TdbPageControl", "Style TabPosition HotTrack MultiLine RaggedRight ScrollOpposite dbTabIndex RoleStdBehavior",
     "Change Changing Enter Exit MouseDown MouseEnter MouseLeave MouseMove MouseUp Resize DropFiles"},
    {"TdbTabSheet", "Caption PageIndex TabVisible RoleStdBehavior",
     "Enter Exit MouseDown MouseEnter MouseLeave MouseMove MouseUp Resize DropFiles"},
    {"TdbMap", "dbTable dbFieldLatitude dbFieldLongitude APIKey DisableMenu FormMarker MarkersDraggable MarkerIcon "
               "MarkerInfoHTML RoleStdBehavior MapOptions ManyMarkers dbVisible",
     "MapClick MapDblClick MapMouseEnter MapMouseExit MapMouseMove MapMove MapMoveEnd MapMoveStart MapTypeChange "
     "MapZoomChange MarkerClick MarkerDblClick MarkerDrag MarkerDragEnd MarkerDragStart MarkerInfoWindowCloseClick "
     "MarkerMouseDown MarkerMouseEnter MarkerMouseExit MarkerMouseUp MarkerZoomIn MarkerZoomOut StreetViewChange "
     "StreetViewMove WebGMapsError PolylineClick PolylineDblClick PolylineMouseDown PolylineMouseEnter "
     "PolylineMouseExit PolylineMouseUp PolylineChanged PolygonClick PolygonDblClick PolygonMouseDown "
     "PolygonMouseEnter PolygonMouseExit PolygonMouseUp PolygonChanged AfterAddMarker BeforeDeleteMarker"},
};

// Classes that also publish the font properties; the test also checks that the others have no
// FontName.
const QStringList fontKinds{"TdbButton", "TdbComboBox", "TdbEdit", "TdbEditCount", "TdbMemo", "TdbCheckBox",
                            "TdbDateTimePicker", "TdbStringGridEx", "TdbTreeView", "TdbLabel", "TdbPanel",
                            "TdbGroupBox", "TdbPageControl", "TdbFileToDatabase"};
// Classes that also publish TabStop.
const QStringList tabKinds{"TdbButton", "TdbEdit", "TdbEditCount", "TdbMemo", "TdbComboBox", "TdbCheckBox",
                           "TdbDateTimePicker", "TdbMonthCalendar", "TdbStringGridEx", "TdbTreeView", "TdbRichEdit",
                           "TdbPanel", "TdbGroupBox", "TdbPageControl", "TdbFileToDatabase", "TdbMap"};
// Classes that also publish the three bevel properties.
const QStringList bevelKinds{"TdbEdit", "TdbEditCount", "TdbMemo", "TdbComboBox", "TdbDateTimePicker", "TdbPanel",
                             "TdbFileToDatabase"};

// Splits a space-separated list into names; skipping empty parts makes doubled or trailing spaces
// harmless.
QStringList words(const char* s) { return QString::fromLatin1(s).split(u' ', Qt::SkipEmptyParts); }

// Gathers the names of all properties starting with dbOn, stripped of that prefix and sorted, so
// dbOnClick gives Click; propertyCount includes inherited properties, so events declared on a base
// class count too.
QStringList dbOnProperties(const QMetaObject* mo)
{
    QStringList out;
    for (int i = 0; i < mo->propertyCount(); ++i) {
        const QString n = QString::fromLatin1(mo->property(i).name());
        if (n.startsWith(QLatin1String("dbOn")))
            out << n.mid(4);
    }
    out.sort();
    return out;
}

} // namespace

TEST(ControlClasses, PublishTheirPropertiesAndExactlyTheirEventProcedures)
{
    // Guards the table size at twenty classes so an entry cannot be removed unnoticed.
    ASSERT_EQ(std::size(cases), size_t(20));
    for (const ClassCase& c : cases) {
        SCOPED_TRACE(c.className);
        // createControl builds the widget from its class name; unique_ptr deletes it at the end of
        // each round.
        std::unique_ptr<QWidget> w(createControl(QString::fromLatin1(c.className)));
        ASSERT_TRUE(w);
        const QMetaObject* mo = w->metaObject();
        // Exact name match: a control built as some subclass would report the subclass name and
        // fail here.
        EXPECT_STREQ(mo->className(), c.className);
        // Expected properties are the class's own list plus the common ones, plus the font, tab
        // and bevel groups for classes named in those lists.
        QStringList expected = words(c.properties) + words(common);
        if (fontKinds.contains(QLatin1String(c.className)))
            expected += words(fonts);
        if (tabKinds.contains(QLatin1String(c.className)))
            expected += words(tabs);
        if (bevelKinds.contains(QLatin1String(c.className)))
            expected += words(bevels);
        for (const QString& p : expected)
            EXPECT_GE(mo->indexOfProperty(p.toLatin1().constData()), 0) << p.toStdString();
        if (!fontKinds.contains(QLatin1String(c.className)))
            EXPECT_LT(mo->indexOfProperty("FontName"), 0);
        // Both sides are sorted, so only the set of events matters, not their declaration order;
        // any extra or missing dbOn property fails.
        QStringList events = words(c.events);
        events.sort();
        EXPECT_EQ(dbOnProperties(mo), events);
    }
}

// The tree derives from the grid, yet its meta-object keeps its own class name and its AllowEdit
// property is separate from the grid's.
TEST(ControlClasses, TreeIsAGridAndKeepsItsOwnClassName)
{
    TdbTreeView tree;
    EXPECT_TRUE(tree.inherits("TdbStringGridEx"));
    EXPECT_STREQ(tree.metaObject()->className(), "TdbTreeView");
    // setProperty returns true only when a declared property of that name accepted the value; here
    // the tree's own declaration takes it.
    EXPECT_TRUE(tree.setProperty("AllowEdit", true));
    EXPECT_TRUE(tree.TreeAllowEdit());
    // The qualified call reaches the grid's own accessor, which must still be false.
    EXPECT_FALSE(tree.TdbStringGridEx::AllowEdit()); // the grid's switch of the same name stays apart
}

TEST(ControlClasses, EnumerationsAndSetsAreSetByTheirValueNames)
{
    TdbButton b;
    const QMetaObject* mo = b.metaObject();
    struct Case { const char* property; const char* value; int expected; };
    // Each case pairs a property with a value name; the name must convert through the property's
    // enumerator to the enum constant, and writing that number must read back unchanged.
    const Case enums[] = {
        {"dbActionType", "adbGridToExcel", ctl::adbGridToExcel},
        {"dbReportOpenIn", "rpoDesigner", ctl::rpoDesigner},
        {"dbExportTo", "exptAuto", ctl::exptAuto},
        {"RoleBtnBehavior", "rbbHide", ctl::rbbHide},
        {"BiDiMode", "bdRightToLeft", ctl::bdRightToLeft},
        {"ImageAlignment", "iaCenter", ctl::iaCenter},
    };
    for (const Case& c : enums) {
        SCOPED_TRACE(c.property);
        const QMetaProperty p = mo->property(mo->indexOfProperty(c.property));
        // Fails when the property is declared as a plain int, since keyToValue would then have no
        // enumerator to use.
        ASSERT_TRUE(p.isEnumType());
        bool ok = false;
        const int v = p.enumerator().keyToValue(c.value, &ok);
        ASSERT_TRUE(ok);
        EXPECT_EQ(v, c.expected);
        ASSERT_TRUE(p.write(&b, v));
        EXPECT_EQ(p.read(&b).toInt(), c.expected);
    }
    // FontStyle is a set, so its enumerator is a flag type and several names joined with | combine
    // into one value.
    const QMetaProperty style = mo->property(mo->indexOfProperty("FontStyle"));
    ASSERT_TRUE(style.isFlagType());
    bool ok = false;
    const int bits = style.enumerator().keysToValue("fsBold|fsUnderline", &ok);
    ASSERT_TRUE(ok);
    // With set elements as bits in declaration order (fsBold 1, fsItalic 2, fsUnderline 4),
    // fsBold|fsUnderline gives 1 + 4 = 5.
    EXPECT_EQ(bits, 5);
    ASSERT_TRUE(style.write(&b, bits));
    EXPECT_EQ(b.FontStyle(), ctl::TFontStyles(ctl::fsBold | ctl::fsUnderline));
}

TEST(ControlClasses, ButtonStartsWithItsActionDefaults)
{
    // Values a freshly built button reports before any property is set.
    TdbButton b;
    EXPECT_EQ(b.dbActionType(), ctl::adbSearch);
    EXPECT_EQ(b.dbGeneralTableId(), 0);
    EXPECT_EQ(b.dbParentTableId(), -1);
    EXPECT_TRUE(b.dbSortAsc());
    EXPECT_TRUE(b.dbDoCloseForm());
    EXPECT_TRUE(b.dbCloseFormAfterSave());
    EXPECT_FALSE(b.dbCheckNotNull());
    EXPECT_EQ(b.dbExportTo(), ctl::exptExcel);
    EXPECT_EQ(b.dbReportOpenIn(), ctl::rpoPreview);
    EXPECT_EQ(b.dbIconName(), QStringLiteral("none"));
    // ImageIndex -1 goes with the icon name none.
    EXPECT_EQ(b.ImageIndex(), -1);
    EXPECT_EQ(b.RoleBtnBehavior(), ctl::rbbDisabled);
}

TEST(ControlClasses, IconNameSelectsTheImageByItsLowerCaseName)
{
    // Each case sets ImageIndex to before, then dbIconName to name, and expects ImageIndex to
    // become after.
    struct Case { const char* name; int before; int after; };
    const Case cases[] = {
        {"Printer", -1, 6}, {"new", 3, 0}, {"DATABASE", -1, 11}, {"printers", 4, 4}, {"none", 5, -1}, {"", 2, 2},
    };
    // Printer and DATABASE are matched whatever their case; an unknown name such as printers, and
    // the empty name, leave the index as it was; none clears it to -1; the text itself is kept
    // exactly as given.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TdbButton b;
        b.setImageIndex(c.before);
        b.setProperty("dbIconName", QString::fromLatin1(c.name));
        EXPECT_EQ(b.dbIconName(), QString::fromLatin1(c.name));
        EXPECT_EQ(b.ImageIndex(), c.after);
    }
}

TEST(ControlClasses, CommonPropertiesShareOneImplementation)
{
    // Every registered class must handle the shared properties the same way, checked through both
    // the widget and its DbControl interface.
    for (const QString& name : controlClassNames()) {
        SCOPED_TRACE(name.toStdString());
        std::unique_ptr<QWidget> w(createControl(name));
        // Each setProperty must succeed, so each class declares these properties.
        ASSERT_TRUE(w->setProperty("TagString", QStringLiteral("note")));
        ASSERT_TRUE(w->setProperty("Hint", QStringLiteral("two\r\nlines")));
        ASSERT_TRUE(w->setProperty("ShowHint", true));
        ASSERT_TRUE(w->setProperty("Left", 7));
        ASSERT_TRUE(w->setProperty("Name", QStringLiteral("ctl1")));
        // dbControl gives the widget's common control interface; a class without one stops here.
        kestro::DbControl* c = kestro::dbControl(w.get());
        ASSERT_TRUE(c);
        EXPECT_EQ(c->TagString(), QStringLiteral("note"));
        // Hint becomes the tool tip with its CRLF kept, Left moves the widget, and Name sets its
        // object name.
        EXPECT_EQ(w->toolTip(), QStringLiteral("two\r\nlines"));
        EXPECT_EQ(w->x(), 7);
        EXPECT_EQ(w->objectName(), QStringLiteral("ctl1"));
        // Roles go through the interface only and must read back unchanged.
        c->setRoles({QStringLiteral("manager")});
        EXPECT_EQ(c->Roles(), QStringList{QStringLiteral("manager")});
    }
}

TEST(ControlClasses, EnumerationValueNamesAreThoseOfTheProjectFiles)
{
    struct Case { const QMetaObject* mo; const char* type; const char* names; };
    // Each enumeration's value names must appear in exactly this order, and their values must
    // follow that order.
    const Case cases[] = {
        {&ctl::staticMetaObject, "TActionDbType", "adbNone adbSearch adbNewRecord adbSaveRecord adbShowRecord adbDelete "
                                                  "adbSQL adbReportNoSQL adbReport adbShowForm adbCloseForm adbGridToExcel"},
        {&ctl::staticMetaObject, "TReportOpenIn", "rpoPreview rpoPrint rpoPrintQuick rpoExcel rpoWord rpoPDF rpoHTML "
                                                  "rpoODT rpoODS rpoJPEG rpoTIFF rpoDesigner"},
        {&ctl::staticMetaObject, "TExportToExcel", "exptExcel exptOpenOfficeCalc exptAuto"},
        {&ctl::staticMetaObject, "TRoleBtnBehavior", "rbbDisabled rbbHide rbbShowMessage"},
        {&ctl::staticMetaObject, "TRoleInputBehavior", "ribDisabled ribHide ribReadOnly"},
        {&ctl::staticMetaObject, "TRoleStdBehavior", "rsbDisabled rsbHide"},
        {&ctl::staticMetaObject, "TCheckBoxState", "cbUnchecked cbChecked cbGrayed"},
        {&ctl::staticMetaObject, "TSearchType", "stExact stContain"},
        {&ctl::staticMetaObject, "TTypeFileDatabase", "tflStore tflLinkFile tflLinkFolder"},
        {&ctl::staticMetaObject, "TFontStyles", "fsBold fsItalic fsUnderline fsStrikeOut"},
        {&ctl::staticMetaObject, "TAnchors", "akLeft akTop akRight akBottom"},
        {&ctl::staticMetaObject, "TBorderIcons", "biSystemMenu biMinimize biMaximize biHelp"},
        {&ctl::staticMetaObject, "TComboBoxStyle", "csDropDown csSimple csDropDownList csOwnerDrawFixed "
                                                   "csOwnerDrawVariable"},
        {&ctl::staticMetaObject, "TMapType", "mtDefault mtSatellite mtHybrid mtTerrain"},
        {&gridpack::staticMetaObject, "TGridOptions",
         "goArrowKeyExitEditing goCanHideColumn goDisableColumnMoving goDisableKeys goEscClearEdit goFooter goGrid "
         "goHeader goIndicator goInput goLockFixedCols goMultiSelect goRowResizing goRowMoving goSecondClickEdit "
         "goSelectFullRow goUseDefaultValues goInplaceEditEvents"},
        {&gridpack::staticMetaObject, "TAppearanceOptions",
         "ao3DGridLines aoAlphaBlendedSelection aoBoldTextSelection aoDontFillCells aoHideFocus aoHideSelection "
         "aoHighlightSlideCells aoHintMarks aoIndicateSelectedCell aoIndicateSortedColumn"},
        {&gridpack::staticMetaObject, "TGridLinesStyle",
         "lsNormal lsActiveHorzOnly lsActiveRows lsFramed lsHorizontalOnly lsVerticalOnly"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // Looks up each enumeration in the given namespace's meta-object; -1 means it is not
        // registered there.
        const int i = c.mo->indexOfEnumerator(c.type);
        ASSERT_GE(i, 0);
        const QMetaEnum e = c.mo->enumerator(i);
        QStringList keys;
        for (int k = 0; k < e.keyCount(); ++k)
            keys << QString::fromLatin1(e.key(k));
        // The key list must match in content and order, so any renamed, added or reordered name
        // fails.
        EXPECT_EQ(keys, words(c.names));
        if (e.isFlag()) // set elements are bits in element order
            for (int k = 0; k < e.keyCount(); ++k)
                EXPECT_EQ(e.value(k), 1 << k) << e.key(k);
        else if (qstrcmp(c.type, "TImageAlignment") != 0)
            for (int k = 0; k < e.keyCount(); ++k)
                EXPECT_EQ(e.value(k), k) << e.key(k);
    }
    // The language list is checked only by its size, one name's value and the spelling of its last
    // name.
    const QMetaEnum lang = ctl::staticMetaObject.enumerator(ctl::staticMetaObject.indexOfEnumerator("TLanguageName"));
    EXPECT_EQ(lang.keyCount(), 54);
    EXPECT_EQ(lang.keyToValue("lnRussian"), 40);
    EXPECT_STREQ(lang.key(53), "lnChinese_Tradtional");
}
