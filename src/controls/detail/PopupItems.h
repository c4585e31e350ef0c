#pragma once
// The items of a control's pop-up menu, made with the control so that their
// shortcuts work on it; the menu itself is made when first asked for, as
// most controls never show theirs.

#include <QList>
#include <QPointer>
#include <QString>

#include <functional>

class QAction;
class QMenu;
class QWidget;

namespace kestro::detail {

class PopupItems {
public:
    explicit PopupItems(QWidget* owner) : owner_(owner) {}

    // An item that runs `run`, also by its shortcut while the owner or one of
    // its parts has the focus once attached.
    QAction* add(const char* name, const QString& caption, std::function<void()> run);
    void addSeparator(const char* name);
    // Gives the owner the items' shortcuts, all at once when they are set up:
    // each change to an item the owner already has is an event to it; and
    // Shift+F10, which asks the owner for its menu.
    void attach();
    void setDefault(QAction* item) { default_ = item; }
    // Runs each time the menu is about to show.
    void setOnShow(std::function<void()> onShow) { onShow_ = std::move(onShow); }

    QMenu* menu() const;
    // The menu's items, also before the menu is made.
    QList<QAction*> actions() const;

private:
    QWidget* owner_;
    QList<QAction*> items_;
    QAction* default_ = nullptr;
    std::function<void()> onShow_;
    mutable QPointer<QMenu> menu_;
};

} // namespace kestro::detail
