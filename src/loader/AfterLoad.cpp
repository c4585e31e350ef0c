// Finishing a loaded form: scaling, stored fonts, active pages.

#include "controls/DbControl.h"
#include "controls/TAForm.h"
#include "loader/ControlKinds.h"
#include "loader/ElementReader.h"
#include "loader/FormsLoader.h"
#include "loader/KindReader.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHash>
#include <QPalette>
#include <QScreen>
#include <QToolButton>
#include <QWidget>

namespace kestro::loader {

namespace {

// Depth first, each before what it holds. A form holds thousands of inner
// widgets (tool bars, calendars, scroll bars): the walk asks each object
// whether it is a widget by its flag rather than by a cast through its
// class's bases.
void collectControls(const QObject* parent, QList<QWidget*>& list)
{
    for (QObject* o : parent->children()) {
        if (o->isWidgetType() && kindOf(o))
            list.append(static_cast<QWidget*>(o));
        collectControls(o, list);
    }
}

QList<QWidget*> formControls(QWidget* form)
{
    QList<QWidget*> list;
    collectControls(form, list);
    return list;
}

QColor colorFromTColor(int c)
{
    if (c >= 0)
        return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
    const QPalette p = QApplication::palette();
    switch (c & 0xFF) {
    case 5: return p.color(QPalette::Base);             // clWindow
    case 8: return p.color(QPalette::Text);             // clWindowText
    case 13: return p.color(QPalette::Highlight);       // clHighlight
    case 14: return p.color(QPalette::HighlightedText); // clHighlightText
    case 15: return p.color(QPalette::Button);          // clBtnFace
    case 18: return p.color(QPalette::ButtonText);      // clBtnText
    case 16: return p.color(QPalette::Dark);            // clBtnShadow
    case 17: return p.color(QPalette::PlaceholderText); // clGrayText
    case 23: return p.color(QPalette::ToolTipText);     // clInfoText
    case 24: return p.color(QPalette::ToolTipBase);     // clInfoBk
    default: return p.color(QPalette::WindowText);
    }
}

// Read through the loader's lookup kept per class: thousands of controls ask
// for the same few names.
QVariant prop(QObject* o, const char* name)
{
    return ElementReader(pugi::xml_node(), QString(), o).read(name);
}

int propInt(QObject* o, const char* name, int def)
{
    const QVariant v = prop(o, name);
    return v.isValid() ? v.toInt() : def;
}

// The font's height in pixels as a negative character height.
int fontHeightPixels(const QFont& f, int dpi)
{
    if (f.pixelSize() > 0)
        return -f.pixelSize();
    return -qRound(f.pointSizeF() * dpi / 72.0);
}

} // namespace

int screenResolution(const LoadOptions& options)
{
    if (options.screenDpi)
        return *options.screenDpi;
    if (QScreen* s = QGuiApplication::primaryScreen())
        return qRound(s->logicalDotsPerInch());
    return 96;
}

int DpiFontCorrection(int height, int dpi)
{
    double factor = 0;
    if (dpi > 130)
        factor = 0.32;
    else if (dpi >= 105)
        factor = 0.17;
    return roundHalfEven(height * factor);
}

void ApplyControlFonts(QWidget* form, int dpi)
{
    ApplyControlFonts(form, dpi, form->property("Scaled").toBool());
}

namespace {

// A control's stored font settings, read straight from its control part
// when it has one (the common case), else through its properties.
struct StoredFont {
    QString name;
    int size, height, style, color;
};

StoredFont storedFont(QWidget* w)
{
    if (const DbControl* c = dbControl(w))
        return {c->FontName(), c->FontSize(), c->FontHeight(), int(c->FontStyle().toInt()), c->FontColor()};
    return {prop(w, "FontName").toString(), propInt(w, "FontSize", -1), propInt(w, "FontHeight", -1),
            propInt(w, "FontStyle", 0), propInt(w, "FontColor", 0)};
}

// The text colour on the three roles that carry it, in the enabled look: a
// disabled control keeps the style's greyed text. A control that already
// shows that colour is left as it is; one without palette roles of its own
// gets one shared palette per colour, holding only those roles, so the rest
// still comes from its parent.
void applyTextColor(QWidget* w, const QColor& color)
{
    static const QPalette::ColorRole roles[] = {QPalette::WindowText, QPalette::Text, QPalette::ButtonText};
    static const QPalette::ColorGroup groups[] = {QPalette::Active, QPalette::Inactive};
    auto withColor = [&color](QPalette pal) {
        for (auto group : groups)
            for (auto role : roles)
                pal.setColor(group, role, color);
        return pal;
    };
    const QPalette& current = w->palette();
    bool shown = true;
    for (auto group : groups)
        for (auto role : roles)
            shown = shown && current.color(group, role) == color;
    if (shown)
        return;
    if (current.resolveMask() != 0) {
        w->setPalette(withColor(current));
        return;
    }
    static QHash<QRgb, QPalette> shared;
    auto it = shared.constFind(color.rgba());
    if (it == shared.cend())
        it = shared.insert(color.rgba(), withColor(QPalette()));
    w->setPalette(*it);
}

} // namespace

namespace {

// What a control with these stored settings shows, starting from the font it
// would inherit.
QFont storedControlFont(QFont font, const StoredFont& stored, int dpi, bool scaled)
{
    if (!stored.name.isEmpty())
        font.setFamily(stored.name);
    if (stored.size != -1 && stored.size > 0)
        font.setPointSize(stored.size);
    if (stored.height != -1 && stored.height != 0)
        font.setPixelSize(std::abs(stored.height));
    if (!scaled && dpi > 96) {
        const int h = fontHeightPixels(font, dpi);
        font.setPixelSize(std::abs(h - DpiFontCorrection(h, dpi)));
    }
    font.setBold(stored.style & 1);
    font.setItalic(stored.style & 2);
    font.setUnderline(stored.style & 4);
    font.setStrikeOut(stored.style & 8);
    return font;
}

// The font the client area has without one of its own.
QFont inheritedFont(QWidget* client)
{
    QWidget* parent = client->isWindow() ? nullptr : client->parentWidget();
    return parent ? parent->font() : QApplication::font(client);
}

} // namespace

void ShareDefaultControlFont(QWidget* form, int dpi, bool scaled)
{
    // The loader's defaults for a control without stored font settings.
    const StoredFont defaults{QString(), 8, -1, 0, 0};
    QWidget* client = clientAreaOf(form);
    client->setFont(storedControlFont(inheritedFont(client), defaults, dpi, scaled));
}

void ApplyControlFonts(QWidget* form, int dpi, bool scaled)
{
    QWidget* client = clientAreaOf(form);
    const QFont inherited = inheritedFont(client);
    // What else lies on the client area keeps the font it showed before.
    if (client->testAttribute(Qt::WA_SetFont) && client->font() != inherited)
        for (QWidget* w : client->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            const KindInfo* kind = kindOf(w);
            if (!w->isWindow() && !w->testAttribute(Qt::WA_SetFont) && !(kind && kind->flags & FontKind))
                w->setFont(inherited);
        }
    for (QWidget* w : formControls(form)) {
        const KindInfo* kind = kindOf(w);
        // Directly on a client area that carries the shared control font,
        // controls start from what the client area showed before it.
        const bool onClient = w->parentWidget() == client && !w->testAttribute(Qt::WA_SetFont);
        if (kind->flags & FontKind) {
            const StoredFont stored = storedFont(w);
            const QFont font = storedControlFont(onClient ? inherited : w->font(), stored, dpi, scaled);
            // A control already showing that font keeps it inherited.
            if (font != w->font())
                w->setFont(font);
            applyTextColor(w, colorFromTColor(stored.color));
        }
        if (kind->kind == Kind::RichEdit && dpi > 96) {
            // The third tool bar's buttons take the font list's height at this resolution.
            QWidget* toolBar = w->findChild<QWidget*>(QStringLiteral("ToolBar3"));
            if (!toolBar)
                toolBar = w->findChild<QWidget*>(QStringLiteral("tbToolBar3"));
            QWidget* fontList = w->findChild<QWidget*>(QStringLiteral("cmbFont"));
            if (toolBar && fontList) {
                const int h = roundHalfEven(fontList->sizeHint().height() * dpi / 96.0);
                for (QToolButton* b : toolBar->findChildren<QToolButton*>())
                    b->setMinimumHeight(h);
            }
        }
        if (kind->kind == Kind::Grid || kind->kind == Kind::TreeView)
            if (w->metaObject()->indexOfMethod("ApplyStyle()") >= 0)
                QMetaObject::invokeMethod(w, "ApplyStyle");
    }
}

void ActivatePageControls(QWidget* form)
{
    for (QWidget* w : formControls(form))
        if (kindOf(w)->kind == Kind::PageControl) {
            const int index = propInt(w, "dbTabIndex", 0);
            ElementReader(pugi::xml_node(), QString(), w)
                .write(w->metaObject()->indexOfProperty("ActivePageIndex") >= 0 ? "ActivePageIndex" : "currentIndex",
                       index);
        }
}

void ScaleForm(QWidget* form, int dpi)
{
    if (dpi <= 96)
        return;
    const double f = dpi / 96.0;
    auto scale = [f](int v) { return qRound(v * f); };
    // limits first: an unscaled maximum would hold the grown size back
    auto scaleConstraints = [&scale](QWidget* w) {
        for (const char* name : {"MaxHeight", "MaxWidth", "MinHeight", "MinWidth"}) {
            const int v = w->property(name).toInt();
            if (v > 0)
                w->setProperty(name, scale(v));
        }
    };
    scaleConstraints(form);
    for (QWidget* w : formControls(form)) {
        scaleConstraints(w);
        const QRect g = w->geometry();
        w->setGeometry(scale(g.x()), scale(g.y()), scale(g.width()), scale(g.height()));
        QFont font = w->font();
        if (font.pixelSize() > 0) {
            font.setPixelSize(scale(font.pixelSize()));
            w->setFont(font);
        }
    }
    if (form->metaObject()->indexOfProperty("ClientWidth") >= 0) {
        form->setProperty("ClientWidth", scale(form->property("ClientWidth").toInt()));
        form->setProperty("ClientHeight", scale(form->property("ClientHeight").toInt()));
    } else {
        form->resize(scale(form->width()), scale(form->height()));
    }
}

} // namespace kestro::loader
