#pragma once
// Menus answer the keyboard by the first letter of each entry's caption, as
// a desktop's menus do for entries with no marked letter: Alt and a letter
// opens that menu of the bar, a letter in an open menu chooses that entry
// (several entries with one letter take turns). The captions stay as given;
// a changed caption or a hidden entry changes the letters at once.

#include <QObject>
#include <QPointer>

class QMenuBar;
class QShortcut;
class QWidget;

namespace kestro {

class MenuLetters : public QObject {
public:
    // `window` takes the Alt shortcuts of `bar`'s entries; owned by the bar.
    MenuLetters(QMenuBar* bar, QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void update();

    QPointer<QMenuBar> bar_;
    QWidget* window_;
    QList<QShortcut*> shortcuts_;
};

} // namespace kestro
