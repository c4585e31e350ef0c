#include "shell/MenuLetters.h"

#include <QAction>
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
                bar_->setActiveAction(action);
            else
                action->trigger();
        });
        shortcuts_ << shortcut;
    }
}

bool MenuLetters::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == bar_ && (event->type() == QEvent::ActionChanged || event->type() == QEvent::ActionAdded
                            || event->type() == QEvent::ActionRemoved)) {
        update();
        return false;
    }
    auto* menu = qobject_cast<QMenu*>(watched);
    if (!menu || event->type() != QEvent::KeyPress)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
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
