#pragma once
// The drawing surface of a panel or grid as scripts hold it: one object per
// control, made on the first read of Canvas and freed with the control.
// Its drawing members come with the graphics classes.

#include <QObject>

class QWidget;

namespace kestro {

class TCanvas : public QObject {
    Q_OBJECT
public:
    explicit TCanvas(QWidget* control);
    QWidget* control() const;
};

// The control's canvas, made when it has none yet.
TCanvas* canvasOf(QWidget* control);

namespace api {
struct ApiCall;
// Reads Canvas of a panel or grid.
void canvas(ApiCall& c);
} // namespace api

} // namespace kestro
