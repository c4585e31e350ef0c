// Finishing a loaded form: scaling, stored fonts, active pages.

#include "loader/ControlKinds.h"
#include "loader/ElementReader.h"
#include "loader/FormsLoader.h"
#include "loader/KindReader.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QToolButton>
#include <QWidget>

namespace kestro::loader {

namespace {

QList<QWidget*> formControls(QWidget* form)
{
    QList<QWidget*> list;
    for (QWidget* w : form->findChildren<QWidget*>())
        if (kindOf(w))
            list.append(w);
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

void ApplyControlFonts(QWidget* form, int dpi, bool scaled)
{
    for (QWidget* w : formControls(form)) {
        const KindInfo* kind = kindOf(w);
        if (kind->flags & FontKind) {
            QFont font = w->font();
            const QString name = prop(w, "FontName").toString();
            if (!name.isEmpty())
                font.setFamily(name);
            const int size = propInt(w, "FontSize", -1);
            const int height = propInt(w, "FontHeight", -1);
            if (size != -1 && size > 0)
                font.setPointSize(size);
            if (height != -1 && height != 0)
                font.setPixelSize(std::abs(height));
            if (!scaled && dpi > 96) {
                const int h = fontHeightPixels(font, dpi);
                font.setPixelSize(std::abs(h - DpiFontCorrection(h, dpi)));
            }
            const int style = propInt(w, "FontStyle", 0);
            font.setBold(style & 1);
            font.setItalic(style & 2);
            font.setUnderline(style & 4);
            font.setStrikeOut(style & 8);
            w->setFont(font);
            QPalette pal = w->palette();
            const QColor color = colorFromTColor(propInt(w, "FontColor", 0));
            for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
                pal.setColor(role, color);
            w->setPalette(pal);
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
    for (QWidget* w : formControls(form)) {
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
