#pragma once
// Menus answer the keyboard by the first letter of each entry's caption, as
// a desktop's menus do for entries with no marked letter: Alt and a letter
// opens that menu of the bar with its first entry highlighted, a letter in
// an open menu chooses that entry (several entries with one letter take
// turns). The captions stay as given; a changed caption or a hidden entry
// changes the letters at once. An entry of the bar without a menu, reached
// with the arrow keys from an open menu, answers Enter while the focus stays
// where it was.

#include <QObject>
#include <QPointer>

class QAction;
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
    void open(QAction* entry);
    // The bar's entry next to its highlighted one, skipping hidden ones.
    QAction* nextEntry(int step) const;
    void keysToBar(bool on);
    // While the bar highlights an entry without a menu: true when the event
    // was a key the bar took.
    bool keyForBar(QEvent* event);

    QPointer<QMenuBar> bar_;
    QWidget* window_;
    QList<QShortcut*> shortcuts_;
    bool keysToBar_ = false; // the bar highlights an entry without a menu
};

} // namespace kestro
