#include "platform/report/ExportLayout_p.h"

#include <QPainter>
#include <QPicture>

#include <algorithm>
#include <cmath>

namespace kestro::report {

namespace {

// Items whose tops or lefts lie this close (96-dpi pixels) line up.
constexpr double kTolerance = 4;

QImage pictureOf(const PreparedItem& it)
{
    if (it.kind == PreparedItem::Picture) return it.image;
    const QSize size(std::max(1, int(std::ceil(it.rect.width()))), std::max(1, int(std::ceil(it.rect.height()))));
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    QPainter p(&img);
    if (it.view)
        it.view->Draw(p, 1, 1, -it.view->Left, -it.view->Top);
    else if (it.drawing)
        p.drawPicture(0, 0, *it.drawing);
    p.end();
    return img;
}

} // namespace

bool cellNumber(const QString& text, double& value)
{
    // -?digits([.,]digits)? with nothing around it but blanks
    const QString t = text.trimmed();
    int i = t.startsWith(u'-') ? 1 : 0;
    const int start = i;
    while (i < t.size() && t[i].isDigit() && t[i].unicode() < 128) ++i;
    if (i == start) return false;
    if (i < t.size() && (t[i] == u'.' || t[i] == u',')) {
        const int frac = ++i;
        while (i < t.size() && t[i].isDigit() && t[i].unicode() < 128) ++i;
        if (i == frac) return false;
    }
    if (i != t.size()) return false;
    QString dot = t;
    dot.replace(u',', u'.');
    bool ok = false;
    value = dot.toDouble(&ok);
    return ok;
}

ExportLayout layoutOf(const TfrxReport& report)
{
    ExportLayout out;
    struct Placed {
        QRectF rect;
        QString text;
        QImage image;
    };
    QVector<QVector<Placed>> pages;
    QVector<double> lefts;
    for (const PreparedPage& page : report.preparedPages()) {
        QVector<Placed> items;
        for (const PreparedItem& it : page.items) {
            const bool picture = it.kind == PreparedItem::Picture || it.kind == PreparedItem::Drawing;
            if (it.kind == PreparedItem::Text && !it.text.trimmed().isEmpty())
                items.append({it.rect, it.text, {}});
            else if (picture && (!it.image.isNull() || it.view || it.drawing))
                items.append({it.rect, {}, pictureOf(it)});
            else
                continue;
            lefts.append(it.rect.left());
        }
        pages.append(items);
    }
    std::sort(lefts.begin(), lefts.end());
    for (double l : lefts)
        if (out.columnLefts.isEmpty() || l - out.columnLefts.last() > kTolerance) out.columnLefts.append(l);
    auto columnOf = [&](double left) {
        int c = 0;
        for (int i = 0; i < out.columnLefts.size(); ++i)
            if (out.columnLefts[i] <= left + kTolerance) c = i;
        return c;
    };
    for (int p = 0; p < pages.size(); ++p) {
        QVector<Placed>& items = pages[p];
        std::stable_sort(items.begin(), items.end(), [](const Placed& a, const Placed& b) { return a.rect.top() < b.rect.top(); });
        LayoutPage lp;
        lp.size = report.preparedPages()[p].size;
        double rowTop = -1e9;
        for (const Placed& it : items) {
            if (lp.rows.isEmpty() || it.rect.top() - rowTop > kTolerance) {
                lp.rows.append(LayoutRow{});
                rowTop = it.rect.top();
            }
            lp.rows.last().cells.append({columnOf(it.rect.left()), it.text, it.image, it.rect});
        }
        for (LayoutRow& row : lp.rows)
            std::stable_sort(row.cells.begin(), row.cells.end(),
                             [](const LayoutCell& a, const LayoutCell& b) { return a.rect.left() < b.rect.left(); });
        out.pages.append(lp);
    }
    return out;
}

} // namespace kestro::report
