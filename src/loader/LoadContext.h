#pragma once
// State of one load, shared by the form, control and kind readers.

#include "loader/ElementReader.h"
#include "loader/FormsLoader.h"
#include "platform/text/AsciiText.h"

#include <QHash>
#include <QIcon>
#include <QPixmap>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <optional>

namespace kestro::loader {

struct KindInfo;

struct LoadContext {
    LoadOptions options;
    int dpi = 96;
    QString fileName;
    // The main window's image lists for buttons and file controls; the
    // file controls' list is fetched when the first one is built.
    QList<QIcon> buttonIcons;
    const QList<QPixmap>& buttonEditImages();

    // The form being built and the names its components already have
    // (lower case: component names ignore ASCII letter case).
    QWidget* form = nullptr;
    QSet<QString> componentNames;
    // The controls of the current form in creation order, with the container
    // each was loaded into (Qt may put a page under an inner widget).
    struct Created {
        QWidget* control;
        QWidget* container;
        const KindInfo* kind;
    };
    QList<Created> created;
    // Lists a new control; the first control of each name is found by it.
    void addCreated(const Created& c);
    // The first control created with the name (ASCII case ignored); null
    // for the empty name, which many controls may share.
    const Created* createdNamed(const QString& name) const;
    // How deep the current container sits in the form.
    int depth = 0;
    // Each container's windowed controls in tab order.
    QHash<QWidget*, QList<QWidget*>> tabLists;

    // Names a component; a bad or duplicate name ends the load.
    void nameComponent(const ElementReader& r, QObject* component, const QString& name);

    // Forgets the controls of the previous form.
    void clearCreated();

private:
    std::optional<QList<QPixmap>> buttonEditImages_;
    // created's index by lower-case name: a form's controls are looked up
    // by name for every element and every tab position
    QHash<QString, qsizetype> createdByName_;
};

// Builds the controls of one container from its element (descends into
// nested containers, then applies the container's tab order).
void LoadFormControls(LoadContext& ctx, QWidget* container, pugi::xml_node element, const QString& path);

// Rebuilds the form's focus chain from the containers' tab orders.
void applyFocusChain(LoadContext& ctx, QWidget* form);

// Component names: letters (any script), digits and "_", not starting with a digit.
bool isIdentifier(const QString& name);
// Component names compare ignoring ASCII letter case only; in place where
// the loader matches names thousands of times per file.
using kestro::asciiLower;
using kestro::sameTextAscii;

} // namespace kestro::loader
