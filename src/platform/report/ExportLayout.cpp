#include "platform/report/ExportLayout_p.h"

#include <QPainter>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <cmath>
#include <set>
#include <vector>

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

bool cellNumber(const QString& text, double& value) { return parsePlainNumber(text, value); }

int cellNumberText(double value, char (&out)[32])
{
    if (value == 0) { // no "-0"
        out[0] = '0';
        return 1;
    }
    // Up to 15 significant digits the shortest form reads the same either
    // way; only longer ones round, and there Qt's rounding is the rule.
    char shortest[32];
    const auto s = std::to_chars(shortest, shortest + sizeof shortest, value);
    int digits = 0; // from the first one not 0
    for (const char* p = shortest; p < s.ptr && *p != 'e'; ++p)
        if ((*p >= '1' && *p <= '9') || (*p == '0' && digits)) ++digits;
    if (digits <= 15) return int(std::to_chars(out, out + sizeof out, value, std::chars_format::general, 15).ptr - out);
    const QByteArray qt = QString::number(value, 'g', 15).toLatin1();
    const int n = int(std::min<qsizetype>(qt.size(), sizeof out));
    std::memcpy(out, qt.constData(), size_t(n));
    return n;
}

ExportLayout layoutOf(const TfrxReport& report)
{
    ExportLayout out;
    // Items are sorted as small records pointing at the prepared item: the
    // text and picture are copied once, into their cell.
    struct Placed {
        double top, left;
        const PreparedItem* item;
    };
    const QVector<PreparedPage>& prepared = report.preparedPages();
    QVector<std::vector<Placed>> pages;
    pages.reserve(prepared.size());
    std::set<double> lefts; // distinct: a long report repeats a few columns
    for (const PreparedPage& page : prepared) {
        std::vector<Placed> items;
        items.reserve(size_t(page.items.size()));
        for (const PreparedItem& it : page.items) {
            const bool picture = it.kind == PreparedItem::Picture || it.kind == PreparedItem::Drawing;
            // blank texts take no cell; looked at in place, as trimming copies
            const bool text = it.kind == PreparedItem::Text &&
                              std::any_of(it.text.cbegin(), it.text.cend(), [](QChar ch) { return !ch.isSpace(); });
            if (!text && !(picture && (!it.image.isNull() || it.view || it.drawing))) continue;
            items.push_back({it.rect.top(), it.rect.left(), &it});
            lefts.insert(it.rect.left());
        }
        pages.append(std::move(items));
    }
    for (double l : lefts)
        if (out.columnLefts.isEmpty() || l - out.columnLefts.last() > kTolerance) out.columnLefts.append(l);
    // the last column starting at or before the left edge
    auto columnOf = [&](double left) {
        const auto at = std::upper_bound(out.columnLefts.cbegin(), out.columnLefts.cend(), left + kTolerance);
        return std::max(0, int(at - out.columnLefts.cbegin()) - 1);
    };
    out.pages.reserve(pages.size());
    for (int p = 0; p < pages.size(); ++p) {
        std::vector<Placed>& items = pages[p];
        // bands come out top to bottom already; sort only when they do not
        auto byTop = [](const Placed& a, const Placed& b) { return a.top < b.top; };
        if (!std::is_sorted(items.begin(), items.end(), byTop)) std::stable_sort(items.begin(), items.end(), byTop);
        LayoutPage lp;
        lp.size = prepared[p].size;
        size_t i = 0;
        while (i < items.size()) {
            size_t end = i + 1;
            while (end < items.size() && items[end].top - items[i].top <= kTolerance) ++end;
            auto byLeft = [](const Placed& a, const Placed& b) { return a.left < b.left; };
            if (!std::is_sorted(items.begin() + i, items.begin() + end, byLeft))
                std::stable_sort(items.begin() + i, items.begin() + end, byLeft);
            LayoutRow row;
            row.cells.reserve(qsizetype(end - i));
            for (; i < end; ++i) {
                const PreparedItem& it = *items[i].item;
                if (it.kind == PreparedItem::Text)
                    row.cells.append({columnOf(it.rect.left()), it.text, {}, it.rect});
                else
                    row.cells.append({columnOf(it.rect.left()), {}, pictureOf(it), it.rect});
            }
            lp.rows.append(std::move(row));
        }
        out.pages.append(std::move(lp));
    }
    return out;
}

} // namespace kestro::report
