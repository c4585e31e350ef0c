#pragma once
// A custom report object class as a host would register it.

#include "platform/report/Report.h"

#include <QPainter>

namespace kestro::report::test {

class StampView : public TfrxView {
    Q_OBJECT
    Q_PROPERTY(QString Caption MEMBER Caption)
public:
    using TfrxView::TfrxView;
    QString Caption;
    QString seen;
    static inline QStringList log;
    void GetData() override
    {
        seen = IsDataField() ? FieldValue().toString() : QStringLiteral("(no field)");
        log << seen;
    }
    void Draw(QPainter& p, double sx, double sy, double ox, double oy) override
    {
        Width = 120; // sizes itself while drawing
        TfrxView::Draw(p, sx, sy, ox, oy);
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setPixelSize(12);
        p.setFont(f);
        p.drawText(pixelRect(sx, sy, ox, oy), Qt::AlignCenter, Caption + u' ' + seen);
    }
};

} // namespace kestro::report::test
