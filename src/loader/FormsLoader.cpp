/*
 * Loads a forms.xml project into the given main window and into new forms. loadFormsXml finds the
 * file, reading it under a case-insensitive name if needed, turns a declared legacy encoding into
 * UTF-8 and parses it with pugixml. It requires a root "main" with at least one element child, and
 * refuses any form with too many controls before building anything. The first element child fills
 * the main window and each later one fills a new TAForm; every form resets the shared LoadContext,
 * then writes its attributes through an ElementReader. Any LoadFailure fills result.error and
 * deletes everything built so far except the main window itself.
 */
#include "loader/FormsLoader.h"

#include "loader/ControlCalls.h"
#include "loader/ControlKinds.h"
#include "loader/LoadContext.h"
#include "loader/ProjectSettings.h"

#include "controls/Anchors.h"
#include "controls/AssignEvents.h"
#include "controls/TAForm.h"
#include "database/Settings.h"
#include "database/ShellServices.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaProperty>
#include <QPointer>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QWidget>

namespace kestro::loader {

// The parts are joined with carriage returns, and the element and attribute lines appear only when
// not empty: file "a.xml", no element or attribute, message "M" gives the first sentence, "\r",
// then "M".
QString LoadError::text() const
{
    QString t = QStringLiteral("Cannot load the project's forms from \"%1\".").arg(file);
    if (!elementPath.isEmpty())
        t += QStringLiteral("\rElement: ") + elementPath;
    if (!attribute.isEmpty())
        t += QStringLiteral("\rAttribute: ") + attribute;
    t += u'\r' + message;
    return t;
}

namespace {

// Numbered by position: pmNone 0, pmAuto 1, pmExplicit 2, so loadForm's value 2 writes pmExplicit.
const EnumConverter PopupMode("TPopupMode", {"pmNone", "pmAuto", "pmExplicit"}, nullptr);

// Projects come from a case-insensitive file system: the exact name first,
// then the same name in any letter case in the same folder.
QString locateFile(const QString& fileName)
{
    if (QFileInfo::exists(fileName))
        return fileName;
    const QFileInfo fi(fileName);
    const QDir dir = fi.absoluteDir();
    // The first entry in the listing whose name equals the wanted one ignoring case wins.
    for (const QString& entry : dir.entryList(QDir::Files))
        if (entry.compare(fi.fileName(), Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    // No match: the name as given, so the open fails and reports a missing file.
    return fileName;
}

QString lineAndColumn(const QByteArray& data, ptrdiff_t offset)
{
    // Both count from 1 and stop at the parser's offset or the data's end, whichever comes first.
    int line = 1, column = 1;
    for (qsizetype i = 0; i < qsizetype(offset) && i < data.size(); ++i) {
        const char c = data.at(i);
        if (c == '\n') {
            ++line;
            column = 1;
        } else if ((uchar(c) & 0xC0) != 0x80) {
            ++column;
        }
    }
    return QStringLiteral("line %1, column %2").arg(line).arg(column);
}

// The parser reads only the Unicode encodings; a file saved in a legacy code
// page and declared so ("windows-1251") is turned into UTF-8 first. Files
// with a byte order mark, or declared in UTF-8 or UTF-16, are left to the
// parser. False, with the message, for an encoding this program cannot read.
bool decodeDeclaredEncoding(QByteArray& data, bool& converted, QString& error)
{
    converted = false;
    // Only a declaration at the very start is looked at; anything else is left to the parser.
    if (!data.startsWith("<?xml"))
        return true;
    const qsizetype end = data.indexOf("?>");
    static const QRegularExpression declared(QStringLiteral(R"(\sencoding\s*=\s*["']([^"']*)["'])"));
    // Without "?>" the searched text is empty, nothing matches, and the file goes to the parser
    // unchanged.
    const QRegularExpressionMatch m = declared.match(QString::fromLatin1(data.left(end < 0 ? 0 : end)));
    if (!m.hasMatch())
        return true;
    const QString name = m.captured(1).trimmed();
    const QString lower = name.toLower();
    if (lower == u"utf-8" || lower == u"utf8" || lower.startsWith(u"utf-16") || lower == u"us-ascii")
        return true;
    QStringDecoder decoder(name.toLatin1().constData(), QStringDecoder::Flag::Stateless);
    if (!decoder.isValid()) {
        error = QStringLiteral("The file is declared in the encoding \"%1\", which this program cannot read. "
                               "Save it as UTF-8 or in a Windows code page.")
                    .arg(name);
        return false;
    }
    // The declaration still names the old encoding after this, so `converted` makes the parse call
    // force UTF-8 instead of detecting.
    data = QString(decoder.decode(data)).toUtf8();
    converted = true;
    return true;
}

void setClientSize(const ElementReader& r)
{
    // Missing or non-numeric sizes give 640 by 480.
    r.setInt("Width", 640, "ClientWidth");
    r.setInt("Height", 480, "ClientHeight");
}

void setColorIfNumber(const ElementReader& r, const char* attr)
{
    // Written only when the text is an integer; otherwise the property keeps its value.
    if (const auto v = parseInteger(r.text(attr)))
        r.write(attr, *v, attr);
}

void setBorderIcons(const ElementReader& r)
{
    QString text = r.text("BorderIcons");
    // A missing or empty attribute gives system menu and minimize.
    if (text.isEmpty())
        text = QStringLiteral("[biSystemMenu,biMinimize]");
    r.writeSet("BorderIcons", sets::BorderIcons, StrToSetValue(sets::BorderIcons, text), "BorderIcons");
}

void setConstraints(const ElementReader& r)
{
    // Each limit is 0 when missing or not a number.
    for (const char* a : {"MaxHeight", "MaxWidth", "MinHeight", "MinWidth"})
        r.setInt(a, 0);
}

void applySizeable(const ElementReader& r)
{
    // Runs after BorderStyle and BorderIcons are read, so a true Sizeable overrides both; errors
    // name "Sizeable" as the attribute.
    if (booleanOr(r.text("Sizeable"), false)) {
        r.writeEnum("BorderStyle", enums::FormBorderStyle, StrToFormBorderStyle(u"bsSizeable"), "Sizeable");
        r.writeSet("BorderIcons", sets::BorderIcons,
                   StrToSetValue(sets::BorderIcons, u"[biSystemMenu,biMinimize,biMaximize]"), "Sizeable");
    } else if (r.enumKey("BorderStyle") == "bsSizeToolWin") {
        r.writeEnum("BorderStyle", enums::FormBorderStyle, StrToFormBorderStyle(u"bsSingle"), "Sizeable");
    }
}

void setTrayMenuNone(const ElementReader& r)
{
    // A class without the property is skipped without the missing-property warning that write
    // would give.
    if (!r.hasProperty("TrayPopupMenu"))
        return;
    const QMetaProperty mp = r.target()->metaObject()->property(
        r.target()->metaObject()->indexOfProperty("TrayPopupMenu"));
    // A default-constructed value of the property's own type, so the write needs no conversion.
    r.write("TrayPopupMenu", QVariant(mp.metaType(), nullptr));
}

void formProcs(const ElementReader& r)
{
    // Each procedure property gets its attribute's text, the empty text when the attribute is
    // missing.
    for (const QByteArray& p : formProcedureProperties())
        r.setText(p.constData());
}

void nameForm(const ElementReader& r, QSet<QString>& formNames, QWidget* form)
{
    // The form's name is its element name.
    const QString name = QString::fromUtf8(r.node().name());
    if (!isIdentifier(name))
        throw LoadFailure(r.path(), QString(), QStringLiteral("\"%1\" is not a valid form name").arg(name));
    // Names are compared in ASCII lower case, so "Main" and "main" clash.
    if (formNames.contains(asciiLower(name)))
        throw LoadFailure(r.path(), QString(),
                          QStringLiteral("a form named \"%1\" already exists").arg(name));
    formNames.insert(asciiLower(name));
    r.write("Name", name);
    if (form->objectName() != name)
        form->setObjectName(name);
}

void beginForm(LoadContext& ctx, QWidget* form)
{
    // Clears the previous form's names, created controls and tab lists; the created list is what
    // page activation and failure cleanup later walk.
    ctx.form = form;
    ctx.componentNames.clear();
    ctx.clearCreated();
    ctx.tabLists.clear();
}

ProjectSettings readProjectSettings(const ElementReader& r, const QString& fileName)
{
    ProjectSettings s;
    s.ScriptEnabled = booleanOr(r.text("ScriptEnabled"), false);
    // The directives are read only when scripting is on; otherwise all three flags stay at
    // ProjectSettings' defaults.
    if (s.ScriptEnabled) {
        const QString d = r.text("Directives");
        s.MySQLDisableConnectDialog = d.contains(QStringLiteral("{$MySQL disable_connectdialog}"));
        s.MySQLRunScriptBeforeConnect = d.contains(QStringLiteral("{$MySQL run_script_before_connect}"));
        s.SQLiteRunScriptBeforeConnect = d.contains(QStringLiteral("{$SQLite run_script_before_connect}"));
    }
    const QString roles = r.text("RolesEnabled");
    // Only the exact text exactTrue accepts turns roles on.
    s.RolesEnabled = exactTrue(roles);
    // Texts that read as true anywhere else ("true", "1") leave roles off here.
    if (!s.RolesEnabled && booleanOr(roles, false))
        warn(QStringLiteral("%1: %2, attribute RolesEnabled: \"%3\" is not \"True\"; roles stay off")
                 .arg(fileName, r.path(), roles));
    s.RolesEmptyPassword = exactTrue(r.text("RolesEmptyPassword"));
    s.RolesMethodInputUsername = StrToMethodInputUsername(r.text("RolesMethodInputUsername"));
    return s;
}

enum class FormKind { MainWindow, Other };

// The window attributes the main window and the other forms read alike, in
// this order; the main window is scaled by default and reads its monitor.
void readWindowAttributes(const ElementReader& r, QWidget* form, FormKind kind)
{
    const bool mainWindow = kind == FormKind::MainWindow;
    r.setBool("AlphaBlend", false);
    r.setInt("AlphaBlendValue", 255);
    r.setBool("AutoScroll", false);
    r.setEnum("BiDiMode", enums::BiDiMode);
    setBorderIcons(r);
    r.setEnum("BorderStyle", enums::FormBorderStyle);
    setConstraints(r);
    r.setEnum("Cursor", enums::Cursor);
    r.setBool("KeyPreview", false);
    r.setBool("MinimizeToTray", false);
    r.setBool("TransparentColor", false);
    setColorIfNumber(r, "TransparentColorValue");
    // The default is true for the main window and false for other forms.
    r.setBool("Scaled", mainWindow);
    if (mainWindow)
        r.setBool("ShowOnTaskbar", true);
    // After BorderIcons and BorderStyle, so its changes are the ones kept.
    applySizeable(r);
    setClientSize(r);
    r.setEnum("WindowState", enums::WindowState);
    if (mainWindow)
        r.setEnum("DefaultMonitor", enums::DefaultMonitor);
    formProcs(r);
    // Events are wired after every procedure property has its text.
    wireFormEvents(form, mainWindow);
}

// Only a form that got a page control has one to turn to its page: the
// others are not walked for it.
void activatePageControls(const LoadContext& ctx, QWidget* form)
{
    // Stops at the first page control, so ActivatePageControls runs at most once per form.
    for (const auto& c : ctx.created)
        if (c.kind->kind == Kind::PageControl) {
            ActivatePageControls(form);
            return;
        }
}

// A missing or non-boolean Scaled gives true for the main window, false otherwise.
bool isScaled(const ElementReader& r, FormKind kind) { return booleanOr(r.text("Scaled"), kind == FormKind::MainWindow); }

// A scaled form and its controls grow with the screen; the fonts follow either way.
void scaleToScreen(const LoadContext& ctx, const ElementReader& r, QWidget* form, FormKind kind)
{
    const bool scaled = isScaled(r, kind);
    // Only a scaled form grows; ApplyControlFonts is told whether it did.
    if (scaled)
        ScaleForm(form, ctx.dpi);
    ApplyControlFonts(form, ctx.dpi, scaled);
}

void loadMainWindow(LoadContext& ctx, QWidget* main, pugi::xml_node node, const QString& path,
                    QSet<QString>& formNames, LoadResult& result)
{
    // The main window reads its settings and controls before its window attributes, the reverse of
    // loadForm.
    beginForm(ctx, main);
    ElementReader r(node, path, main);
    setTrayMenuNone(r);
    r.write("InitAnchors", false);
    r.setEnum("Position", enums::Position);
    setClientSize(r);
    result.settings = readProjectSettings(r, ctx.fileName);
    // Project settings take effect before any control of the main window is created.
    applyProjectSettings(result.settings);

    ShareDefaultControlFont(main, ctx.dpi, isScaled(r, FormKind::MainWindow));
    // Controls go into the main window's client area, not the window itself; the failure cleanup
    // looks for them there.
    LoadFormControls(ctx, clientAreaOf(main), node, path);
    applyFocusChain(ctx, main);
    activatePageControls(ctx, main);

    r.setText("Caption");
    nameForm(r, formNames, main);
    setColorIfNumber(r, "Color");
    readWindowAttributes(r, main, FormKind::MainWindow);
    // Scaled only after the window attributes have set the client size.
    scaleToScreen(ctx, r, main, FormKind::MainWindow);
    takeAnchorPlaces(main);
    keepControlsFitting(main);
}

// The control elements below a form element, at any depth (walked without
// recursion: the depth is not checked yet).
qint64 controlCount(pugi::xml_node form)
{
    // A pre-order walk: descend to the first child, else climb to the nearest ancestor with a next
    // sibling.
    qint64 n = 0;
    pugi::xml_node node = form.first_child();
    while (node) {
        // Only elements of a known control kind count; other elements are still descended into. A
        // known panel holding two known buttons counts 3.
        if (node.type() == pugi::node_element && kindForElement(node.name()))
            ++n;
        if (node.first_child()) {
            node = node.first_child();
            continue;
        }
        while (node != form && !node.next_sibling())
            node = node.parent();
        // Climbing back to the form itself ends the walk.
        node = node == form ? pugi::xml_node() : node.next_sibling();
    }
    return n;
}

// Qt paints the siblings of a window recursively: a form with too many
// controls would overflow the stack at its first paint. Refused before
// anything is built.
void checkControlCounts(pugi::xml_node root, qint64 limit)
{
    // Each element child of the root is a form; text and comments are skipped.
    for (pugi::xml_node node = root.first_child(); node; node = node.next_sibling()) {
        if (node.type() != pugi::node_element)
            continue;
        const qint64 n = controlCount(node);
        // Thrown before any form is built, so nothing needs deleting.
        if (n > limit)
            throw LoadFailure(QStringLiteral("main/") + QString::fromUtf8(node.name()), QString(),
                              QStringLiteral("The form \"%1\" holds %2 controls; at most %3 can be shown (%4).")
                                  .arg(QString::fromUtf8(node.name()))
                                  .arg(n)
                                  .arg(limit)
                                  .arg(LimitPlace(Limit::FormControls)));
    }
}

QWidget* newForm()
{
    // A top-level window with no parent; the failure cleanup deletes it.
    return new TAForm(nullptr);
}

void loadForm(LoadContext& ctx, QWidget* form, pugi::xml_node node, const QString& path, QSet<QString>& formNames)
{
    beginForm(ctx, form);
    ElementReader r(node, path, form);
    r.setBool("ShowOnTaskbar", true);
    setTrayMenuNone(r);
    r.write("InitAnchors", false);
    // Every other form starts as pmExplicit, whatever its element says.
    r.writeEnum("PopupMode", PopupMode, 2);
    nameForm(r, formNames, form);
    r.setEnum("Position", enums::Position);
    setColorIfNumber(r, "Color");
    r.setText("Caption");
    setClientSize(r);
    readWindowAttributes(r, form, FormKind::Other);
    r.write("TabStop", false);

    ShareDefaultControlFont(form, ctx.dpi, isScaled(r, FormKind::Other));
    // Controls go on the form itself, unlike the main window's client area.
    LoadFormControls(ctx, form, node, path);
    applyFocusChain(ctx, form);
    scaleToScreen(ctx, r, form, FormKind::Other);
    activatePageControls(ctx, form);
    takeAnchorPlaces(form);
    keepControlsFitting(form);
}

} // namespace

LoadResult loadFormsXml(QWidget* mainForm, const QString& fileName, const LoadOptions& options)
{
    LoadResult result;
    LoadContext ctx;
    ctx.options = options;
    ctx.dpi = screenResolution(options);
    ctx.fileName = fileName;
    ctx.buttonIcons = shellServices().imageIcons(ImageListKind::ImageListButtonIcons);
    // The error names the file as given, not the name locateFile found.
    result.error.file = fileName;

    const QString path = locateFile(fileName);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // exists() tells a missing file from one that cannot be opened.
        result.error.message = file.exists() ? QStringLiteral("The file cannot be read: %1").arg(file.errorString())
                                             : QStringLiteral("The file does not exist.");
        return result;
    }
    QByteArray data = file.readAll();
    file.close();
    bool converted = false;
    if (!decodeDeclaredEncoding(data, converted, result.error.message))
        return result;

    // No DTD is read and no entity but the XML's own is expanded.
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_buffer(data.constData(), size_t(data.size()), pugi::parse_default,
                                                          converted ? pugi::encoding_utf8 : pugi::encoding_auto);
    if (!parsed) {
        result.error.message = QStringLiteral("The file is not well-formed XML (%1): %2")
                                   .arg(lineAndColumn(data, parsed.offset), QString::fromUtf8(parsed.description()));
        return result;
    }
    // The root is the first child element named "main".
    const pugi::xml_node root = doc.child("main");
    if (!root) {
        result.error.message = QStringLiteral("The file has no root element \"main\".");
        return result;
    }
    // The first form is the main window: without one there is no program.
    if (!root.find_child([](const pugi::xml_node& n) { return n.type() == pugi::node_element; })) {
        result.error.elementPath = QStringLiteral("main");
        result.error.message = QStringLiteral("The file holds no form.");
        return result;
    }

    // Guarded pointers: a widget already deleted, for instance with its parent, becomes null, and
    // deleting null does nothing.
    QList<QPointer<QWidget>> newForms;
    QList<QPointer<QWidget>> mainControls;
    QSet<QString> formNames;
    try {
        checkControlCounts(root, ReadLimit(Limit::FormControls));
        int index = 0;
        for (pugi::xml_node node = root.first_child(); node; node = node.next_sibling()) {
            if (node.type() != pugi::node_element)
                continue;
            const QString formPath = QStringLiteral("main/") + QString::fromUtf8(node.name());
            // The caller's main window is filled, never replaced, and survives a failure.
            if (index++ == 0) {
                result.forms.append(mainForm);
                loadMainWindow(ctx, mainForm, node, formPath, formNames, result);
                // Only top-level controls of the client area are kept; their children are deleted
                // with them by Qt's parent ownership.
                for (const auto& c : ctx.created)
                    if (c.container == clientAreaOf(mainForm))
                        mainControls.append(c.control);
            } else {
                QWidget* form = newForm();
                newForms.append(form);
                result.forms.append(form);
                loadForm(ctx, form, node, formPath, formNames);
            }
            // With the option set, the polish requests every object has posted are dropped after
            // each form.
            if (options.polishWhenShown)
                QCoreApplication::removePostedEvents(nullptr, QEvent::PolishRequest);
        }
    } catch (const LoadFailure& f) {
        result.error.elementPath = f.path;
        result.error.attribute = f.attribute;
        result.error.message = f.message;
        // Nothing half built stays behind: the new forms go, and so do the
        // controls already put on the main window.
        for (const QPointer<QWidget>& form : newForms)
            delete form.data();
        // A failure inside the main window comes before its controls were collected, so they are
        // gathered here; a later failure finds ctx.form on another form and the list already
        // filled.
        if (ctx.form == mainForm) {
            for (const auto& c : ctx.created)
                if (c.container == clientAreaOf(mainForm))
                    mainControls.append(c.control);
        }
        for (const QPointer<QWidget>& control : mainControls)
            delete control.data();
        // A failed load returns no forms, only the error.
        result.forms.clear();
        return result;
    }
    result.ok = true;
    return result;
}

} // namespace kestro::loader
