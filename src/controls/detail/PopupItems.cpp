/*
 * Creates a control's pop-up actions parented to the owner widget; attach() hands them to the
 * owner for their shortcuts and adds Shift+F10, and menu() builds the QMenu lazily from the same
 * list. Items, the default and the on-show function set after the first menu() call do not reach
 * that menu.
 */
#include "controls/detail/PopupItems.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QMenu>
#include <QShortcut>

namespace kestro::detail {

QAction* PopupItems::add(const char* name, const QString& caption, std::function<void()> run)
{
    auto* item = new QAction(caption, owner_);
    item->setObjectName(QString::fromLatin1(name));
    // The shortcut fires only while the focus is in the owner or one of its children.
    item->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // Connected with the owner as context, so the connection ends when the owner is destroyed.
    QObject::connect(item, &QAction::triggered, owner_, std::move(run));
    items_ << item;
    return item;
}

void PopupItems::attach()
{
    QList<QAction*> items;
    // Separators stay out of the owner's actions; they only matter in the menu.
    for (QAction* item : std::as_const(items_))
        if (!item->isSeparator())
            items << item;
    owner_->addActions(items);
    // Shift+F10 opens the menu as the Menu key does: at the current place
    // of the control, not at the mouse.
    auto* menuKey = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10), owner_);
    menuKey->setContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(menuKey, &QShortcut::activated, owner_, [owner = owner_] {
        const QPoint at = owner->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
        QContextMenuEvent event(QContextMenuEvent::Keyboard, at, owner->mapToGlobal(at));
        QCoreApplication::sendEvent(owner, &event);
    });
}

void PopupItems::addSeparator(const char* name)
{
    auto* separator = new QAction(owner_);
    separator->setSeparator(true);
    separator->setObjectName(QString::fromLatin1(name));
    items_ << separator;
}

QMenu* PopupItems::menu() const
{
    if (!menu_) {
        menu_ = new QMenu(owner_);
        menu_->addActions(items_);
        menu_->setDefaultAction(default_);
        if (onShow_)
            QObject::connect(menu_, &QMenu::aboutToShow, owner_, onShow_);
    }
    return menu_;
}

QList<QAction*> PopupItems::actions() const
{
    // Before the menu exists, the stored items, separators included, are returned.
    return menu_ ? menu_->actions() : items_;
}

} // namespace kestro::detail
