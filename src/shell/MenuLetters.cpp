#include "shell/MenuLetters.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>

namespace kestro {

namespace {

QChar firstLetter(const QAction* a)
{
    QString text = a->text();
    text.remove(u'&');
    for (QChar c : text)
        if (c.isLetterOrNumber())
            return c.toUpper();
    return {};
}

bool choosable(const QAction* a) { return a->isVisible() && a->isEnabled() && !a->isSeparator(); }

} // namespace

MenuLetters::MenuLetters(QMenuBar* bar, QWidget* window) : QObject(bar), bar_(bar), window_(window)
{
    bar->installEventFilter(this);
    update();
}

void MenuLetters::update()
{
    qDeleteAll(shortcuts_);
    shortcuts_.clear();
    if (!bar_)
        return;
    QList<QChar> taken;
    for (QAction* a : bar_->actions()) {
        if (QMenu* menu = a->menu())
            menu->installEventFilter(this); // once: Qt keeps one filter per object
        const QChar letter = firstLetter(a);
        if (letter.isNull() || taken.contains(letter))
            continue;
        taken << letter;
        auto* shortcut = new QShortcut(QKeySequence(int(Qt::ALT) | int(letter.unicode())), window_);
        QPointer<QAction> action = a;
        connect(shortcut, &QShortcut::activated, this, [this, action] {
            if (!action || !bar_ || !choosable(action))
                return;
            if (action->menu())
                open(action);
            else
                action->trigger();
        });
        shortcuts_ << shortcut;
    }
}

// The first entry highlighted, so that Enter chooses it as a click would.
void MenuLetters::open(QAction* entry)
{
    bar_->setActiveAction(entry);
    QMenu* menu = entry->menu();
    if (!menu || !menu->isVisible())
        return;
    for (QAction* a : menu->actions()) {
        if (choosable(a)) {
            menu->setActiveAction(a);
            return;
        }
    }
}

QAction* MenuLetters::nextEntry(int step) const
{
    const QList<QAction*> entries = bar_->actions();
    const qsizetype n = entries.size();
    qsizetype at = entries.indexOf(bar_->activeAction());
    if (at < 0)
        return nullptr;
    for (qsizetype i = 1; i < n; ++i) {
        QAction* a = entries[((at + step * i) % n + n) % n];
        if (a->isVisible() && !a->isSeparator())
            return a;
    }
    return nullptr;
}

// The keys go to the bar, which answers them itself, without taking the
// focus from the window's control: the menus the bar then opens take the
// keys as usual.
void MenuLetters::keysToBar(bool on)
{
    if (on == keysToBar_)
        return;
    keysToBar_ = on;
    if (on)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

bool MenuLetters::keyForBar(QEvent* event)
{
    const bool onEntry = bar_ && bar_->activeAction() && !bar_->activeAction()->menu();
    if (!onEntry || event->type() == QEvent::MouseButtonPress || event->type() == QEvent::ApplicationDeactivate) {
        keysToBar(false);
        return false;
    }
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    switch (key->key()) {
    case Qt::Key_Left: case Qt::Key_Right: case Qt::Key_Up: case Qt::Key_Down:
    case Qt::Key_Return: case Qt::Key_Enter: case Qt::Key_Space: case Qt::Key_Escape:
        break;
    default:
        if (event->type() == QEvent::KeyPress) {
            // any other key leaves the bar and goes where it was typed
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(bar_, &escape);
            keysToBar(false);
        }
        return false;
    }
    // no shortcut of the window takes the key from the bar
    if (event->type() == QEvent::ShortcutOverride) {
        event->accept();
        return true;
    }
    QCoreApplication::sendEvent(bar_, key);
    if (!bar_ || !bar_->activeAction() || bar_->activeAction()->menu())
        keysToBar(false);
    return true;
}

bool MenuLetters::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == bar_ && (event->type() == QEvent::ActionChanged || event->type() == QEvent::ActionAdded
                            || event->type() == QEvent::ActionRemoved)) {
        update();
        return false;
    }
    if (keysToBar_ && watched != bar_)
        return keyForBar(event);
    auto* menu = qobject_cast<QMenu*>(watched);
    if (!menu || event->type() != QEvent::KeyPress)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // An arrow from a menu of the bar onto an entry without a menu: the bar
    // highlights it, and the keys that follow go to the bar.
    const bool fromBar = bar_ && bar_->actions().contains(menu->menuAction());
    const bool intoSubmenu = key->key() == Qt::Key_Right && menu->activeAction() && menu->activeAction()->menu();
    if (fromBar && !intoSubmenu && key->modifiers() == Qt::NoModifier
        && (key->key() == Qt::Key_Left || key->key() == Qt::Key_Right)) {
        QAction* next = nextEntry(key->key() == Qt::Key_Left ? -1 : 1);
        if (next && !next->menu()) {
            QCoreApplication::sendEvent(bar_, key);
            keysToBar(bar_->activeAction() && !bar_->activeAction()->menu());
            return true;
        }
    }
    if ((key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)) || key->text().size() != 1
        || !key->text()[0].isLetterOrNumber())
        return false;
    const QChar letter = key->text()[0].toUpper();
    QList<QAction*> matches;
    for (QAction* a : menu->actions())
        if (choosable(a) && firstLetter(a) == letter)
            matches << a;
    if (matches.isEmpty())
        return false;
    if (matches.size() > 1) {
        const qsizetype at = matches.indexOf(menu->activeAction());
        menu->setActiveAction(matches[(at + 1) % matches.size()]);
        return true;
    }
    QAction* chosen = matches.first();
    if (chosen->menu()) {
        menu->setActiveAction(chosen);
        return true;
    }
    // the menus close before the entry's work begins, as a click does
    if (bar_)
        bar_->setActiveAction(nullptr);
    menu->hide();
    chosen->trigger();
    return true;
}

} // namespace kestro
