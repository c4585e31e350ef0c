#pragma once
// The process-wide objects scripts reach by name: Screen, Application and
// Printer. Screen and Application carry no state; their members (ApiForms.cpp)
// answer from the application and the screen.

#include "platform/graphics/Printer.h"

#include <QObject>

namespace kestro {

class TScreen : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
};

class TApplication : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    QString HelpFile;
    int HintPause = 500;
    int HintHidePause = 2500;
};

TScreen* screenObject();
TApplication* applicationObject();
graphics::TPrinter* printerObject();

// Shows a window modally: returns when it is hidden or destroyed.
void showModal(QWidget* w);

} // namespace kestro
