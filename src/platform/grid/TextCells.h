#pragma once
// The texts of a text column in one buffer, each row holding where its text
// lies: a fill costs no allocation per cell and the column little more than
// its characters. The QString of a cell is made when it is read; the view
// reads only the rows it shows.

#include "platform/memory/LargeBuffer.h"

#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <QVector>

#include <cstdint>
#include <vector>

namespace kestro::grid {

class TextCells {
public:
    qsizetype size() const { return qsizetype(spans_.size()); }
    bool isEmpty() const { return spans_.empty(); }
    // A null cell is an empty one; an empty text is not null.
    bool isNull(qsizetype r) const { return spans_[std::size_t(r)].length < 0; }
    QStringView view(qsizetype r) const
    {
        const Span s = spans_[std::size_t(r)];
        return s.length < 0 ? QStringView() : QStringView(chars_.data() + s.offset, s.length);
    }
    QString at(qsizetype r) const;
    // A null text empties the cell.
    void set(qsizetype r, QStringView text, bool null);
    void set(qsizetype r, const QString& text) { set(r, text, text.isNull()); }
    // A text in UTF-8, as the databases hand it over (never null).
    void setUtf8(qsizetype r, const char* text, qsizetype bytes);
    // A new last row holding the text given in UTF-8 (never null).
    void appendUtf8(QByteArrayView utf8)
    {
        appendNull();
        setUtf8(size() - 1, utf8.data(), utf8.size());
    }
    // A new last row, empty.
    void appendNull() { spans_.push_back(Span{}); }

    void resize(qsizetype n); // new rows are empty
    void reserve(qsizetype n) { spans_.reserve(std::size_t(n)); }
    void insertEmpty(qsizetype pos);
    void removeAt(qsizetype r);
    // Row i takes the text of row order[i], or none where that is -1; rows
    // not named lose their texts.
    void permute(const QVector<int>& order);

private:
    struct Span {
        std::uint32_t offset = 0;
        std::int32_t length = -1;
    };
    std::vector<char16_t, LargeAllocator<char16_t>> chars_;
    std::vector<Span, LargeAllocator<Span>> spans_;
    std::size_t garbage_ = 0; // characters no row points to any more
    void forget(Span& s);
    void compact();
    // Room for `more` characters; the new text's span is set by the caller.
    char16_t* append(qsizetype r, std::size_t more);
    void roomForRows(std::size_t n);
};

} // namespace kestro::grid
