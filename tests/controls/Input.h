#pragma once
// Key and mouse input for widget tests, delivered as the window system
// would deliver it to the widget (the test programs do not link Qt Test).

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

namespace input {

// The text a key produces: letters and digits, Ctrl+letter as a control
// character, and a few named keys.
inline QString keyText(int key, Qt::KeyboardModifiers mods)
{
    if (key >= Qt::Key_A && key <= Qt::Key_Z) {
        if (mods & Qt::ControlModifier)
            return QString(QChar(key - Qt::Key_A + 1));
        const QChar c(key - Qt::Key_A + 'a');
        return QString(mods & Qt::ShiftModifier ? c.toUpper() : c);
    }
    if (key >= 0x20 && key < 0x7f)
        return QString(QChar(key));
    switch (key) {
    case Qt::Key_Backspace: return QStringLiteral("\b");
    case Qt::Key_Return: return QStringLiteral("\r");
    case Qt::Key_Tab: return QStringLiteral("\t");
    default: return {};
    }
}

inline void keyClick(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    const QString text = keyText(key, mods);
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(w, &release);
}

// One character typed as the key that produces it.
inline void type(QWidget* w, const QString& text)
{
    for (QChar c : text) {
        int key = c.toUpper().unicode();
        Qt::KeyboardModifiers mods = c.isUpper() ? Qt::ShiftModifier : Qt::NoModifier;
        QKeyEvent press(QEvent::KeyPress, key, mods, QString(c));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, key, mods, QString(c));
        QApplication::sendEvent(w, &release);
    }
}

inline void mouseClick(QWidget* w, Qt::MouseButton b = Qt::LeftButton, Qt::KeyboardModifiers mods = {},
                       QPoint pos = QPoint(-1, -1))
{
    if (pos == QPoint(-1, -1))
        pos = w->rect().center();
    const QPointF global = w->mapToGlobal(QPointF(pos));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(pos), global, b, b, mods);
    QApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(pos), global, b, Qt::NoButton, mods);
    QApplication::sendEvent(w, &release);
}

inline void focus(QWidget* w, Qt::FocusReason reason = Qt::TabFocusReason)
{
    QFocusEvent e(QEvent::FocusIn, reason);
    QApplication::sendEvent(w, &e);
}

inline void unfocus(QWidget* w)
{
    QFocusEvent e(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(w, &e);
}

} // namespace input
