// The own attributes of buttons, text, check, date and choice controls, the
// label and the containers, in the order the project format reads them.

#include "loader/ControlHeaders.h"
#include "loader/KindReader.h"

namespace kestro::loader {

namespace {

// Writes only when the control has the property, so kinds without it are left alone instead of
// producing a write to a property they lack.
void writeIfPresent(const ElementReader& r, const char* prop, const QVariant& v)
{
    if (r.hasProperty(prop))
        r.write(prop, v);
}

} // namespace

void readButton(KindReader& k)
{
    k.create();
    k.name();
    k.setEnum("Style", enums::ButtonStyle);
    k.setText("Caption");
    k.setText("dbIconName");
    // The shared button icons are handed over before placement, and only when the control is a
    // TdbButton.
    if (auto* b = qobject_cast<TdbButton*>(k.control))
        b->setImages(k.ctx.buttonIcons);
    k.placement({"dbAnchors", "Left", "Top", "Width", "Height"});
    k.setByName("dbActionType", enums::ActionDbType);
    // Tests the raw file text. For adbReport and adbReportNoSQL, dbGeneralTableId is set to -1.
    if (const QString a = k.text("dbActionType"); a == u"adbReportNoSQL" || a == u"adbReport")
        k.write("dbGeneralTableId", -1, "dbActionType");
    k.setBool("Cancel", false);
    k.setBool("Default", false);
    // Tests the key of the action type as stored, read back through enumKey, rather than the file
    // text.
    if (k.enumKey("dbActionType") == "adbSaveRecord")
        k.write("dbGeneralTableId", -1, "Default");
    {
        const int v = enums::ReportOpenIn.convert(k.text("dbReportOpenIn"));
        // An unknown or missing name (convert < 0) becomes 0, the converter's first value.
        k.writeEnum("dbReportOpenIn", enums::ReportOpenIn, v < 0 ? 0 : v, "dbReportOpenIn");
    }
    // dbExportTo is reset to 0 first, so the control ends at 0 unless setByName on the next line
    // writes a named value.
    k.writeEnum("dbExportTo", enums::ExportToExcel, 0, "dbExportTo");
    k.setByName("dbExportTo", enums::ExportToExcel);
    k.setTexts({"dbGeneralTable", "dbListControls", "dbListFields", "dbListFieldsNames", "dbListFooters",
                "dbListAlignment", "dbListAlignmentHeader", "dbListRolesColumns", "dbResultControl", "dbFormName"});
    // The SQL text passes through unescapeLineBreaks before it is written.
    k.write("dbSQL", unescapeLineBreaks(k.text("dbSQL")), "dbSQL");
    k.setTexts({"dbCustomOrderBy", "dbSortField"});
    k.setExactTrue("dbSortAsc");
    k.setExactTrue("dbConfirmDelete");
    k.setBool("dbCloseFormAfterSave", true);
    k.setBool("dbCheckNotNull", true);
    k.setText("dbReportFile");
    // Here wire() runs in the middle of the attributes, before ImageAlignment and the roles, and
    // procedures are read last. Other kinds call wire() at the end.
    k.wire();
    k.setEnum("ImageAlignment", enums::ImageAlignment);
    k.setText("CommandLinkHint");
    k.setBool("WordWrap", false);
    k.roles("RoleBtnBehavior", enums::RoleBtnBehavior);
    k.setText("RoleMessage");
    k.procedures();
}

void readEdit(KindReader& k)
{
    k.create();
    k.name();
    k.placement({"Left", "Top", "Width", "Height", "dbAnchors"});
    // Setting the text a new edit already shows runs a whole text change
    // (signals, cursor, accessibility) for nothing.
    auto writeText = [&k](const QString& text) {
        // Compares against the control's current Text, so an edit that already shows the same text
        // gets no write.
        if (text != k.read("Text").toString())
            k.write("Text", text, "Text");
    };
    // Clears any text the control starts with. For a new, empty edit this does nothing.
    writeText(QString());
    k.setBool("ReadOnly", false);
    k.setBool("NumbersOnly", false);
    k.setBool("dbCurrency", false);
    k.setInt("dbAccuracy", 2);
    k.setTexts({"dbPrefix", "dbSuffix"});
    k.setBool("dbThousandSeparator", false);
    k.setText("dbDefaultValue");
    k.setText("dbEditMask", "EditMask");
    if (auto* e = qobject_cast<TdbEdit*>(k.control))
        e->rememberEmptyMaskText();
    k.setText("dbIncremSearch");
    // Edits pass true to operatorFilter. The date and calendar controls pass false.
    k.write("dbFilter", operatorFilter(k.text("dbFilter"), true), "dbFilter");
    k.setTexts({"dbTable", "dbField"});
    k.setBool("AutoSelect", true);
    k.setBool("AutoSize", true);
    k.setEnum("CharCase", enums::EditCharCase);
    k.setInt("MaxLength", 0);
    // Only the first character is kept: "ab" gives "a", and an empty text stays empty.
    k.write("PasswordChar", k.text("PasswordChar").left(1), "PasswordChar");
    k.setText("TextHint");
    // The file's Text is written last, after the mask and the hint, and is skipped when it equals
    // what the edit already shows.
    writeText(k.text("Text"));
    k.roles("RoleInputBehavior", enums::RoleInputBehavior);
    k.procedures();
    k.wire();
}

void readEditCount(KindReader& k)
{
    k.create();
    k.name();
    k.placement({"Left", "Top", "Width", "Height", "dbAnchors"});
    k.setBool("ReadOnly", true);
    k.setText("dbTable");
    k.setInt("dbBeginValue", 0);
    // Text is cleared once dbBeginValue has been read, so the count shows no text after loading.
    k.write("Text", QString(), "dbBeginValue");
    k.setBool("AutoSelect", true);
    k.setBool("AutoSize", true);
    k.roles("RoleInputBehavior", enums::RoleInputBehavior);
    k.procedures();
    k.wire();
}

void readMemo(KindReader& k)
{
    k.create();
    k.name();
    k.placement({"Left", "Top", "Width", "Height", "dbAnchors"});
    k.setBool("ReadOnly", false);
    k.setText("dbDefaultValue");
    k.setTexts({"dbTable", "dbField"});
    k.setEnum("CharCase", enums::EditCharCase);
    k.setBool("HideSelection", true);
    k.setInt("MaxLength", 0);
    k.setEnum("ScrollBars", enums::ScrollStyle);
    // A new memo is empty: rebuilding its document for no text costs more
    // than the rest of the element.
    if (const QString text = lfToCrLf(k.text("Text")); !text.isEmpty())
        k.write("Text", text, "Text");
    k.setBool("WantReturns", true);
    k.setBool("WantTabs", false);
    k.setBool("WordWrap", true);
    k.roles("RoleInputBehavior", enums::RoleInputBehavior);
    k.procedures();
    k.wire();
}

void readCheckBox(KindReader& k)
{
    k.create();
    k.name();
    k.placement({"Left", "Top", "Width", "Height", "dbAnchors"});
    k.setText("Caption");
    k.setTexts({"dbIncremSearch", "dbTable", "dbField"});
    k.setExactTrue("AllowGrayed");
    k.setEnum("dbDefaultState", enums::CheckBoxState);
    k.setEnum("State", enums::CheckBoxState);
    k.setBool("WordWrap", false);
    k.setEnum("Alignment", enums::LeftRight);
    k.roles("RoleStdBehavior", enums::RoleStdBehavior);
    k.procedures();
    k.wire();
}

void readDateTimePicker(KindReader& k)
{
    k.create();
    k.write("ShowCheckbox", true);
    k.name();
    k.placement({"Left", "Top", "Width", "Height", "dbAnchors"});
    const QString kind = k.text("Kind");
    // The raw Kind text is kept in dbKind before it is mapped onto the picker's own Kind.
    k.write("dbKind", kind, "Kind");
    // Built once. Its indexes 0, 1 and 2 stand for dkDate, dkTime and dkDateTime.
    static const EnumConverter pickerKind("TDateTimeKind", {"dkDate", "dkTime", "dkDateTime"}, nullptr);
    if (kind == u"dtkTime") {
        k.writeEnum("Kind", pickerKind, 1, "Kind");
    } else if (kind == u"dtkDate") {
        k.writeEnum("Kind", pickerKind, 0, "Kind");
    } else if (kind == u"dtkDateTime") {
        k.writeEnum("Kind", pickerKind, 2, "Kind");
    } else if (kind == u"dtkMonthYear" || kind == u"dtkYear") {
        k.writeEnum("Kind", pickerKind, 0, "Kind");
        k.writeEnum("DateMode", enums::DTDateMode, 1, "Kind");
        // Now is called only when the control has a Now() method.
        if (k.control->metaObject()->indexOfMethod("Now()") >= 0)
            QMetaObject::invokeMethod(k.control, "Now");
    }
    // Tests the key stored after the mapping above. A dtkDateTime picker therefore never reads
    // Format.
    if (k.enumKey("Kind") != "dkDateTime")
        k.setText("Format");
    k.write("dbFilter", operatorFilter(k.text("dbFilter"), false), "dbFilter");
    k.setByName("DateFormat", enums::DTDateFormat);
    // Runs after the month/year branch, so a DateMode named in the file can replace the 1 written
    // there.
    k.setByName("DateMode", enums::DTDateMode);
    k.setTexts({"dbTable", "dbField", "dbCalendarControl", "dbIncremSearch"});
    k.setBool("ShowCheckbox", true);
    k.setBool("dbDefaultChecked", false);
    k.setBool("Checked", false);
    k.setEnum("CalAlignment", enums::DTCalAlignment);
    k.roles("RoleStdBehavior", enums::RoleStdBehavior);
    k.procedures();
    k.wire();
}

void readMonthCalendar(KindReader& k)
{
    k.create();
    k.name();
    k.placement({"Left", "Top", "Width", "Height", "dbAnchors"});
    k.write("dbFilter", operatorFilter(k.text("dbFilter"), false), "dbFilter");
    k.setTexts({"dbTable", "dbField", "dbIncremSearch"});
    k.setBool("AutoSize", false);
    k.setInt("BorderWidth", 0);
    k.setInt("MaxSelectRange", 31);
    k.setBool("MultiSelect", false);
    k.setBool("ShowToday", true);
    k.setBool("ShowTodayCircle", true);
    k.setBool("WeekNumbers", false);
    k.roles("RoleStdBehavior", enums::RoleStdBehavior);
    k.procedures();
    k.wire();
}

void readComboBox(KindReader& k)
{
    k.create();
    // The text is cleared only when the control has a Text property.
    writeIfPresent(k, "Text", QString());
    k.name();
    k.placement({"Left", "Top", "Width", "Height", "dbAnchors"});
    k.setTexts({"dbForeignKey", "dbField"});
    k.setInt("dbDefaultID", 0);
    k.setInt("DropDownCount", 8);
    k.setText("dbParentCombo");
    k.setText("dbFilter");
    k.setBool("dbSort", false);
    k.setText("dbSortField");
    k.setBool("dbSortAsc", true);
    k.setText("dbIncremSearch");
    k.setBool("AutoComplete", true);
    k.setBool("AutoWidth", false);
    k.setEnum("CharCase", enums::EditCharCase);
    k.setInt("MaxLength", 0);
    k.setEnum("Style", enums::ComboBoxStyle);
    k.setBool("MultiSelect", false);
    k.setBool("FirstEmptyItem", true);
    k.setText("TextHint");
    k.setBool("Searchable", false);
    // Searchable is read after Style and AutoComplete, so when it is true it overrides them: Style
    // becomes csDropDown and AutoComplete is turned off, whatever the file gave for those two.
    if (booleanOr(k.text("Searchable"), false)) {
        k.writeEnum("Style", enums::ComboBoxStyle, enums::ComboBoxStyle.convert(u"csDropDown"), "Searchable");
        k.write("AutoComplete", false, "Searchable");
    }
    k.roles("RoleStdBehavior", enums::RoleStdBehavior);
    k.roleDataFilter();
    k.procedures();
    k.wire();
}

void readLabel(KindReader& k)
{
    // Made in its container at once: made alone and put there after its
    // sizing flags, it ended the same, the long way round.
    k.create();
    // AutoSize and WordWrap are set before the name, caption and placement are read.
    k.setBool("AutoSize", false);
    k.setBool("WordWrap", false);
    k.name();
    // The caption passes through lfToCrLf before it is written.
    k.write("Caption", lfToCrLf(k.text("Caption")), "Caption");
    k.placement({"Left", "Top", "Width", "Height", "dbAnchors"});
    k.setEnum("Layout", enums::TextLayout);
    k.setBool("Transparent", true);
    k.roles("RoleStdBehavior", enums::RoleStdBehavior);
    k.procedures();
    k.wire();
}

void readPanel(KindReader& k)
{
    k.create();
    k.name();
    k.placement({"Left", "Top", "Width", "Height", "dbAnchors"});
    k.write("TabStop", false);
    k.write("Caption", QString());
    k.setBool("AutoSize", false);
    k.setInt("BevelWidth", 0);
    k.setInt("BorderWidth", 0);
    k.setText("Caption");
    k.setBool("ShowCaption", false);
    k.setEnum("VerticalAlignment", enums::VerticalAlignment);
    k.roles("RoleStdBehavior", enums::RoleStdBehavior);
    k.procedures();
    k.wire();
}

void readGroupBox(KindReader& k)
{
    k.create();
    k.name();
    k.setText("Caption");
    k.placement({"Left", "Top", "Width", "Height", "dbAnchors"});
    k.write("TabStop", false);
    k.roles("RoleStdBehavior", enums::RoleStdBehavior);
    k.procedures();
    k.wire();
}

void readPageControl(KindReader& k)
{
    k.create();
    k.name();
    // The placement here has no dbAnchors. anchors() runs separately, once Style and TabPosition
    // have been read.
    k.placement({"Left", "Top", "Width", "Height"});
    k.setByName("Style", enums::TabStyle);
    k.setByName("TabPosition", enums::TabPosition);
    k.anchors();
    k.setBool("HotTrack", false);
    // The file's Multiline attribute feeds the MultiLine property.
    k.setBool("Multiline", false, "MultiLine");
    k.setBool("RaggedRight", false);
    k.setBool("ScrollOpposite", false);
    // The file's TabIndex is kept in dbTabIndex.
    k.setInt("TabIndex", 0, "dbTabIndex");
    k.roles("RoleStdBehavior", enums::RoleStdBehavior);
    k.procedures();
    k.wire();
}

namespace {

// Pages follow their sheets' wanted positions (kept in Tag) whatever the
// file order; the last page visited stays active until the stored page is
// selected after loading.
void reorderPages(QWidget* pageControl)
{
    // Does nothing when the container is not a TdbPageControl.
    auto* pc = qobject_cast<TdbPageControl*>(pageControl);
    if (!pc)
        return;
    // n is fixed before the loops, and pages() is read again on each step because movePage changes
    // it. For each target position p, every page is checked, and the one whose Tag equals p is
    // passed to movePage with p. A Tag of n or more is not acted on until that many pages exist.
    const int n = int(pc->pages().size());
    for (int p = 0; p < n; ++p)
        for (int j = 0; j < n; ++j) {
            TdbTabSheet* page = pc->pages().at(j);
            if (page->property("Tag").toInt() == p)
                pc->movePage(page, p);
            pc->setActivePageIndex(j);
        }
}

} // namespace

void readTabSheet(KindReader& k)
{
    k.create();
    // The sheet is linked to its page control before its name and attributes are read.
    if (auto* sheet = qobject_cast<TdbTabSheet*>(k.control))
        sheet->setPageControl(qobject_cast<TdbPageControl*>(k.container));
    k.name();
    k.setText("Caption");
    // The file's PageIndex lands in the sheet's Tag property, which reorderPages reads.
    k.setInt("PageIndex", 0, "Tag");
    // The file's dbEnabled attribute feeds the Enabled property.
    k.setBool("dbEnabled", true, "Enabled");
    // Runs once for each sheet as it arrives, after its Tag is set, so the order is rebuilt from
    // all the sheets loaded so far.
    reorderPages(k.container);
    k.setBool("TabVisible", true);
    k.roles("RoleStdBehavior", enums::RoleStdBehavior);
    k.procedures();
    k.wire();
}

} // namespace kestro::loader
