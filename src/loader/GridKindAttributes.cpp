// The own attributes of the grid, the tree, the rich-text editor, the two
// picture controls, the file control and the map.

#include "loader/ControlHeaders.h"
#include "loader/KindReader.h"

#include <QAction>
#include <QHash>
#include <QIcon>
#include <QRegularExpression>
#include <QToolBar>

namespace kestro::loader {

namespace {

// The sets every grid and tree starts from, read once.
uint32_t defaultGridOptions()
{
    // The set text is parsed by StrToSetValue only on the first call, and later calls return the
    // stored bits. Every grid and tree reads this value twice, once in gridDefaults and once as
    // the empty fallback in gridOptions, so the parsing is done once for the whole run.
    static const uint32_t v = StrToSetValue(
        sets::GridOptions, u"[goDisableColumnMoving,goGrid,goHeader,goSecondClickEdit,goSelectFullRow]");
    return v;
}

uint32_t defaultAppearance()
{
    static const uint32_t v = StrToSetValue(sets::AppearanceOptions, u"[aoAlphaBlendedSelection]");
    return v;
}

// Writes the starting Options, AppearanceOptions, GridLinesStyle and HighlightedTextColor straight
// to the control right after create(), before name() and placement, so the control starts from
// these values rather than its own construction defaults. The file's attributes, read later in
// gridAppearance and gridOptions, then write over them.
void gridDefaults(KindReader& k)
{
    k.writeSet("Options", sets::GridOptions, defaultGridOptions());
    k.writeSet("AppearanceOptions", sets::AppearanceOptions, defaultAppearance());
    k.writeEnum("GridLinesStyle", enums::GridLinesStyle, StrToGridLinesStyle(u"lsActiveRows"));
    k.write("HighlightedTextColor", clWindowText);
}

// Takes a set attribute whose empty or missing text stands for a given default rather than for no
// flags. For example, Options="" writes the five flags of defaultGridOptions, while
// Options="[goGrid]" writes goGrid alone, parsed by StrToSetValue.
void setWithEmptyDefault(KindReader& k, const char* attr, const SetType& type, uint32_t emptyValue)
{
    const QString text = k.text(attr);
    k.writeSet(attr, type, text.isEmpty() ? emptyValue : StrToSetValue(type, text), attr);
}

// The pack settings the grid and the tree share, from AppearanceOptions to
// MouseWheelEnabled; only the grid reads Limit among them.
void gridAppearance(KindReader& k, bool isGrid)
{
    // An empty AppearanceOptions keeps aoAlphaBlendedSelection instead of clearing every flag.
    setWithEmptyDefault(k, "AppearanceOptions", sets::AppearanceOptions, defaultAppearance());
    k.setBool("AutoScroll", false);
    k.setText("Caption");
    k.setBool("EnableVisualStyles", true);
    k.setInt("FixedCols", 0);
    k.setScaledSize("FooterSize", 18, "FooterSize");
    k.setInt("GridLinesColor", clBtnFace);
    k.setEnum("GridLinesStyle", enums::GridLinesStyle);
    k.setEnum("GridStyle", enums::GridStyle);
    k.setScaledSize("HeaderSize", 18, "HeaderSize");
    k.setEnum("HeaderStyle", enums::HeaderStyle);
    k.setBool("HideScrollBar", true);
    k.setInt("HighlightedTextColor", clWindowText);
    k.setEnum("HomeEndBehaviour", enums::HomeEndBehaviour);
    k.setInt("InactiveSelectionColor", clBtnFace);
    k.setScaledSize("InputSize", 16, "InputSize");
    k.setBool("KeepUserSort", false);
    // In these set calls the first name is the file's attribute and the third the property
    // written, so the grid's Limit attribute lands in dbLimit. The tree passes isGrid=false and
    // never reads it.
    if (isGrid)
        k.setInt("Limit", 0, "dbLimit");
    k.setBool("MouseWheelEnabled", true);
}

void gridOptions(KindReader& k)
{
    // Runs after gridAppearance, so the empty-text fallback here writes the same default Options
    // that gridDefaults already put on the control.
    setWithEmptyDefault(k, "Options", sets::GridOptions, defaultGridOptions());
    k.setBool("ReadOnly", false);
    k.setInt("SelectionColor", clHighlight);
}

// "By name" among the first `count` names of a converter.
void setByNameAmong(KindReader& k, const char* attr, const EnumConverter& conv, int count)
{
    // A negative result, as for an unknown name, is skipped, and so is any value at count or
    // above. With count 2, as readImageDataBase uses, only the converter's first two names reach
    // the control; any other name leaves its value as it was.
    const int v = conv.convert(k.text(attr));
    if (v >= 0 && v < count)
        k.writeEnum(attr, conv, v, attr);
}

std::optional<double> parseDecimal(const QString& text)
{
    static const QRegularExpression re(QStringLiteral("^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)([eE][+-]?\\d+)?$"));
    if (!re.match(text).hasMatch())
        return std::nullopt;
    return text.toDouble();
}

// The editor's objects by name, each the one findChild would give (a
// level's own children before their descendants): 58 parts searched one by
// one through the whole editor cost more than building the editor's bars.
class PartsByName {
public:
    // The whole tree under root is indexed once in the constructor. find gives nullptr for a name
    // that was never collected, because QHash::value returns a default pointer.
    explicit PartsByName(QObject* root) { collect(root); }
    QObject* find(const char* name) const { return byName_.value(QString::fromLatin1(name)); }

private:
    // Records all of a level's named children first and only then descends into each of them,
    // which matches the order findChild searches in.
    void collect(QObject* parent)
    {
        const QObjectList& children = parent->children();
        for (QObject* c : children) {
            const QString name = c->objectName();
            // Unnamed objects are skipped because no lookup asks for an empty name. On a duplicate
            // name the first object registered wins, just as findChild returns its first hit.
            if (!name.isEmpty() && !byName_.contains(name))
                byName_.insert(name, c);
        }
        for (QObject* c : children)
            collect(c);
    }
    QHash<QString, QObject*> byName_;
};

// A rich-text part (tool bar button or list) the file shows or hides.
void setPartVisible(KindReader& k, const PartsByName& parts, const char* attr, const char* partName)
{
    // booleanOr is given true as its fallback, so a part whose attribute is absent is made
    // visible.
    const bool visible = booleanOr(k.text(attr), true);
    QObject* part = parts.find(partName);
    if (!part) {
        // A function-level static, so the warning appears once for the whole run and not once for
        // each of the 58 parts of every editor that lacks them.
        static bool said = false;
        if (!said) {
            said = true;
            warn(QStringLiteral("forms loader: the rich-text editor has no tool bar part %1 (nor, likely, the "
                                "others); their attributes are skipped")
                     .arg(QLatin1StringView(partName)));
        }
        return;
    }
    // A list inside a tool bar is shown and hidden through its tool bar action.
    if (auto* w = qobject_cast<QWidget*>(part))
        if (auto* bar = qobject_cast<QToolBar*>(w->parentWidget()))
            for (QAction* a : bar->actions())
                if (bar->widgetForAction(a) == w)
                    part = a;
    // The write goes to the part, which is the QAction for a list in a tool bar and the object
    // itself otherwise. The element path used is still the editor's, taken from k.
    ElementReader(k.node(), k.path(), part).write("visible", visible, attr);
}

} // namespace

// Follows the format's attribute order: the object is created first, the name and placement come
// next, then data and appearance, and roles, the data filter, procedures and wire() come last.
void readGrid(KindReader& k)
{
    k.create();
    gridDefaults(k);
    k.name();
    k.placement({"Left", "Top", "Width", "Height", "dbAnchors"});
    // The file's DefaultRowHeight becomes the RowSize property, scaled from a default of 18.
    k.setScaledSize("DefaultRowHeight", 18, "RowSize");
    k.setTexts({"dbGeneralTable", "dbListFields", "dbListFieldsNames", "dbListFooters", "dbListAlignment",
                "dbListAlignmentHeader", "dbListRolesColumns"});
    k.setText("dbFilter");
    k.setBool("dbAutoExecute", false);
    k.setTexts({"dbCustomOrderBy", "dbSortField"});
    k.setExactTrue("dbSortAsc");
    k.setText("dbIncremSearch");
    // isGrid=true is the one difference from the tree's call: it makes gridAppearance read Limit.
    gridAppearance(k, true);
    gridOptions(k);
    k.setEnum("SortedStyle", enums::SortedStyle);
    k.setBool("WantTabs", false);
    k.setBool("AllowCreate", false);
    k.setBool("AllowCreateEmpty", false);
    k.setBool("AllowEdit", false);
    k.setBool("AllowDelete", false);
    k.setBool("SecondClickEdit", true);
    k.roles("RoleStdBehavior", enums::RoleStdBehavior);
    k.roleDataFilter();
    k.procedures();
    k.wire();
}

// Differs from readGrid in the data attributes it reads. It reads the parent-link fields
// dbForeignKey, dbFieldParentID and dbField, and skips dbGeneralTable, dbAutoExecute,
// AllowCreateEmpty, SecondClickEdit and roleDataFilter. It also passes false to gridAppearance, so
// no Limit is read.
void readTreeView(KindReader& k)
{
    k.create();
    gridDefaults(k);
    k.name();
    k.placement({"Left", "Top", "Width", "Height", "dbAnchors"});
    k.setTexts({"dbForeignKey", "dbFieldParentID", "dbField"});
    k.setScaledSize("DefaultRowHeight", 18, "RowSize");
    k.setTexts({"dbListFields", "dbListFieldsNames", "dbListFooters", "dbListAlignment", "dbListAlignmentHeader",
                "dbListRolesColumns"});
    k.setText("dbFilter");
    k.setTexts({"dbCustomOrderBy", "dbSortField"});
    k.setExactTrue("dbSortAsc");
    k.setText("dbIncremSearch");
    gridAppearance(k, false);
    k.setBool("ExpandLock", false);
    k.setBool("FirstEmptyItem", false);
    k.setBool("ShowLines", true);
    k.setText("Form");
    gridOptions(k);
    k.setEnum("SelectionMoveDirection", enums::SelectionMoveDirection);
    k.setEnum("SortedStyle", enums::SortedStyle);
    k.setBool("WantTabs", false);
    k.setBool("AllowCreate", false);
    k.setBool("AllowEdit", false);
    k.setBool("AllowDelete", false);
    k.roles("RoleStdBehavior", enums::RoleStdBehavior);
    k.procedures();
    k.wire();
}

void readRichEdit(KindReader& k)
{
    // Each name here is both the file attribute and the object name searched for. Separators are
    // toggled like buttons. This list has 26 entries, toolBar2 has 29, and the three lists below
    // bring the total to 58 lookups.
    static const char* const toolBar1[] = {
        "tbNew", "tbOpen", "tbExport", "tbSeparator1_1", "tbPageSetup", "tbPrintPreview", "tbQuickPrint",
        "tbSeparator1_2", "tbFind", "tbReplace", "tbSeparator1_3", "tbCut", "tbCopy", "tbPaste",
        "tbSeparator1_4", "tbUndo", "tbRedo", "tbSeparator1_5", "tbInsertPicture", "tbInsertTable",
        "tbInsertHyperLink", "tbInsertSymbol", "tbInsertLine", "tbSeparator1_6", "tbStyleTemplates",
        "tbShowSpecialCharacters"};
    static const char* const toolBar2[] = {
        "tbFontBold", "tbFontItalic", "tbFontUnderline", "tbFontStrikeout", "tbFontOverline", "tbSubscript",
        "tbSuperscript", "tbSeparator2_1", "tbHide", "tbSeparator2_2", "tbFontGrowOnePoint",
        "tbFontShrinkOnePoint", "tbSeparator2_3", "tbFontColor", "tbFontBackColor", "tbSeparator2_4",
        "tbAlignLeft", "tbAlignCenter", "tbAlignRight", "tbAlignJustify", "tbAlignDistribute", "tbSeparator2_5",
        "tbParaBullets", "tbParaNumbering", "tbSeparator2_6", "tbIndentDec", "tbIndentInc", "tbSeparator2_7",
        "tbParaColor"};
    k.create();
    k.name();
    k.setTexts({"dbTable", "dbField", "dbDefaultValue"});
    k.setBool("ReadOnly", false);
    k.setBool("Ruler", true);
    // Built after create() and name(), and before the first part lookup, so that each of the 58
    // setPartVisible calls is a hash lookup.
    const PartsByName parts(k.control);
    k.setBool("ToolBar1", true);
    for (const char* b : toolBar1)
        setPartVisible(k, parts, b, b);
    k.setBool("ToolBar2", true);
    for (const char* b : toolBar2)
        setPartVisible(k, parts, b, b);
    k.setBool("ToolBar3", true);
    // For the three lists the attribute carries a "tb" prefix that the object name lacks, for
    // example tbcmbStyles versus cmbStyles.
    setPartVisible(k, parts, "tbcmbStyles", "cmbStyles");
    setPartVisible(k, parts, "tbcmbFont", "cmbFont");
    setPartVisible(k, parts, "tbcmbFontSize", "cmbFontSize");
    k.placement({"Left", "Top", "Width", "Height", "dbAnchors"});
    k.roles("RoleInputBehavior", enums::RoleInputBehavior);
    k.procedures();
    k.wire();
    // The control starts with an empty document: the new-document action of
    // the editing frame (the control itself or the frame inside it) runs once.
    QObject* frame = k.control;
    // The control itself is checked first. Otherwise the first descendant in findChildren order
    // that has a NewDocument() method is used. If none has one, nothing runs.
    if (frame->metaObject()->indexOfMethod("NewDocument()") < 0) {
        frame = nullptr;
        for (QObject* o : k.control->findChildren<QObject*>())
            if (o->metaObject()->indexOfMethod("NewDocument()") >= 0) {
                frame = o;
                break;
            }
    }
    if (frame)
        QMetaObject::invokeMethod(frame, "NewDocument");
}

void readImage(KindReader& k)
{
    k.create();
    k.name();
    k.setText("dbFileName");
    k.setExactTrue("Proportional");
    k.setExactTrue("Stretch");
    k.setExactTrue("Transparent");
    // Unlike most kinds, placement is listed with Height before Width.
    k.placement({"Left", "Top", "Height", "Width", "dbAnchors"});
    k.setBool("AutoSize", false);
    k.setBool("Center", false);
    k.roles("RoleStdBehavior", enums::RoleStdBehavior);
    k.procedures();
    k.wire();
}

void readImageDataBase(KindReader& k)
{
    k.create();
    k.name();
    k.setTexts({"dbTable", "dbField"});
    k.setExactTrue("Proportional");
    k.setExactTrue("Stretch");
    k.setExactTrue("Transparent");
    k.placement({"Left", "Top", "Height", "Width", "dbAnchors"});
    k.setText("dbCopyTo");
    // Only the first two names of TypeFileDatabase are accepted here, whereas readFileToDatabase
    // takes any name through setByName.
    setByNameAmong(k, "dbType", enums::TypeFileDatabase, 2);
    k.setBool("AutoSize", false);
    k.setBool("Center", false);
    k.setBool("EnablePreview", true);
    // The ShowButtons attribute feeds the dbShowButtons property.
    k.setBool("ShowButtons", true, "dbShowButtons");
    k.setBool("ShowButtonOpen", true);
    k.setBool("ShowButtonSave", true);
    k.setBool("ShowButtonDelete", true);
    k.roles("RoleStdBehavior", enums::RoleStdBehavior);
    k.procedures();
    k.wire();
}

void readFileToDatabase(KindReader& k)
{
    k.create();
    k.name();
    k.placement({"Left", "Top", "Width", "dbAnchors"});
    // The icons are set only when the control is a TdbFileToDatabase.
    if (auto* f = qobject_cast<TdbFileToDatabase*>(k.control)) {
        // The edit-button list: 0-3 the menu button (normal, hot, pressed,
        // disabled), 4-6 the choose button (normal, hot, pressed).
        const QList<QPixmap>& images = k.ctx.buttonEditImages();
        // Any index beyond the list is skipped. A shorter image list therefore gives icons with
        // fewer modes, and an empty list gives a null icon.
        auto icon = [&](std::initializer_list<std::pair<int, QIcon::Mode>> parts) {
            QIcon result;
            for (const auto& [index, mode] : parts)
                if (index < images.size())
                    result.addPixmap(images[index], mode);
            return result;
        };
        // The left button gets the choose images 4-6 and the right button gets the menu images
        // 0-3. Hot maps to QIcon::Active and pressed maps to QIcon::Selected.
        f->leftButton()->setIcon(icon({{4, QIcon::Normal}, {5, QIcon::Active}, {6, QIcon::Selected}}));
        f->leftButton()->setVisible(true);
        f->rightButton()->setIcon(
            icon({{0, QIcon::Normal}, {1, QIcon::Active}, {2, QIcon::Selected}, {3, QIcon::Disabled}}));
        f->rightButton()->setVisible(true);
    }
    // Text is cleared here, and the file's Text read near the end of the function then takes its
    // place.
    k.write("Text", QString(), "dbAnchors");
    k.write("ShowHint", true, "dbAnchors");
    k.setTexts({"dbTable", "dbField", "dbCopyTo"});
    k.setByName("dbType", enums::TypeFileDatabase);
    k.setBool("AutoSelect", true);
    k.setBool("AutoSize", true);
    k.setEnum("CharCase", enums::EditCharCase);
    k.setBool("HideSelection", true);
    k.setInt("MaxLength", 0);
    k.setBool("ReadOnly", true);
    k.setText("TextHint");
    k.setText("Text");
    k.roles("RoleStdBehavior", enums::RoleStdBehavior);
    k.procedures();
    k.wire();
}

void readMap(KindReader& k)
{
    k.create();
    k.name();
    k.placement({"Left", "Top", "Width", "Height", "dbAnchors"});
    k.setTexts({"dbTable", "dbFieldLatitude", "dbFieldLongitude", "APIKey"});
    // The options object is read from the control's MapOptions property. If it is null, a warning
    // is given and a child of the control, deleted with it, takes the option writes in its place.
    QObject* optionsObject = k.read("MapOptions").value<QObject*>();
    if (!optionsObject) {
        warn(QStringLiteral("forms loader: the map has no MapOptions object; its options are skipped"));
        optionsObject = new QObject(k.control); // a sink, so the reads stay in order
    }
    ElementReader options(k.node(), k.path(), optionsObject);
    // Both coordinates have to parse before either is written. With "52.5" and an empty longitude,
    // neither is written and the map keeps its current defaults.
    const auto lat = parseDecimal(k.text("DefaultLatitude"));
    const auto lon = parseDecimal(k.text("DefaultLongitude"));
    if (lat && lon) {
        options.write("DefaultLatitude", *lat, "DefaultLatitude");
        options.write("DefaultLongitude", *lon, "DefaultLongitude");
    }
    options.setBool("DefaultToCurrentLocation", false);
    options.setBool("DisableDoubleClickZoom", true);
    // The reads run in one alphabetical sequence. DisableMenu, FormMarker, MarkersDraggable,
    // MarkerIcon and MarkerInfoHTML go to the control itself, and the others go to the options
    // object.
    k.setBool("DisableMenu", false);
    options.setBool("DisablePOI", false);
    options.setBool("Draggable", true);
    options.setBool("EnableKeyboard", true);
    k.setText("FormMarker");
    options.setEnum("Language", enums::LanguageName);
    options.setEnum("MapType", enums::MapType);
    k.setBool("MarkersDraggable", false);
    k.setText("MarkerIcon");
    // The HTML text passes through lfToCrLf before it is written.
    k.write("MarkerInfoHTML", lfToCrLf(k.text("MarkerInfoHTML")), "MarkerInfoHTML");
    options.setBool("ScrollWheel", true);
    options.setBool("ShowBicycling", false);
    options.setBool("ShowTraffic", false);
    options.setInt("ZoomMap", 10);
    k.roles("RoleStdBehavior", enums::RoleStdBehavior);
    k.procedures();
    k.wire();
}

} // namespace kestro::loader
