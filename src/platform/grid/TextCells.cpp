/*
 * Stores a column's texts as spans into one shared UTF-16 buffer. Each write appends the new text
 * to the end and leaves the old characters behind as garbage. The next append compacts the buffer
 * once that garbage passes 4096 characters and half of the buffer. A span's length of -1 marks a
 * null cell and 0 marks an empty text. Any view into the buffer goes stale after an append,
 * compact or permute.
 */
#include "platform/grid/TextCells.h"
#include "platform/grid/NumberColumns.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace kestro::grid {

QString TextCells::at(qsizetype r) const
{
    const Span s = spans_[std::size_t(r)];
    if (s.length < 0)
        return {};
    // An empty text gives an empty QString that is not null, so callers can tell it apart from a
    // null cell.
    if (s.length == 0)
        return QLatin1String("");
    return QString(reinterpret_cast<const QChar*>(chars_.data() + s.offset), s.length);
}

void TextCells::forget(Span& s)
{
    // Null and empty spans hold no characters, so they add nothing to the garbage count.
    if (s.length > 0)
        garbage_ += std::size_t(s.length);
    s = Span{};
}

void TextCells::set(qsizetype r, QStringView text, bool null)
{
    if (!text.isEmpty() && !chars_.empty() && text.utf16() >= chars_.data() &&
        text.utf16() < chars_.data() + chars_.size()) {
        // Append may reallocate or compact chars_, which would leave text pointing at freed
        // memory, so the text is copied out first.
        const QString copy = text.toString(); // a cell of this column: the buffer may move
        set(r, copy, false);
        return;
    }
    forget(spans_[std::size_t(r)]);
    if (null)
        return;
    const std::size_t len = std::size_t(text.size());
    std::copy_n(text.utf16(), len, append(r, len));
}

char16_t* TextCells::append(qsizetype r, std::size_t len)
{
    // Texts replaced by edits leave their characters behind: past half the
    // buffer they are dropped.
    if (garbage_ > 4096 && garbage_ > chars_.size() / 2)
        compact();
    // Offsets are stored as uint32 and lengths as int32, so a buffer past these limits could not
    // be addressed.
    if (len > std::size_t(std::numeric_limits<std::int32_t>::max()) ||
        chars_.size() + len > std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("grid column text too long");
    const std::size_t at = chars_.size();
    if (at + len > chars_.capacity())
        chars_.reserve(grownBytes((at + len) * sizeof(char16_t), chars_.capacity() * sizeof(char16_t)) /
                       sizeof(char16_t));
    chars_.resize(at + len);
    Span& t = spans_[std::size_t(r)];
    t.offset = std::uint32_t(at);
    t.length = std::int32_t(len);
    return chars_.data() + at;
}

void TextCells::setUtf8(qsizetype r, const char* text, qsizetype bytes)
{
    forget(spans_[std::size_t(r)]);
    // Nearly every text a grid shows is ASCII: widened in place, without a
    // QString in between.
    qsizetype i = 0;
    // The scan finds the first non-ASCII byte. If one is found, the whole text is decoded as
    // UTF-8, and otherwise each byte widens directly.
    while (i < bytes && static_cast<unsigned char>(text[i]) < 0x80)
        ++i;
    if (i < bytes) {
        const QString wide = QString::fromUtf8(text, bytes);
        std::copy_n(wide.utf16(), wide.size(), append(r, std::size_t(wide.size())));
        return;
    }
    // Zero bytes give a length-0 span, which is an empty text rather than a null cell.
    char16_t* out = append(r, std::size_t(bytes));
    for (i = 0; i < bytes; ++i)
        out[i] = static_cast<unsigned char>(text[i]);
}

void TextCells::roomForRows(std::size_t n)
{
    if (n > spans_.capacity())
        spans_.reserve(grownBytes(n * sizeof(Span), spans_.capacity() * sizeof(Span)) / sizeof(Span));
}

void TextCells::compact()
{
    std::vector<char16_t, LargeAllocator<char16_t>> kept;
    kept.reserve(chars_.size() - garbage_);
    // Live texts are copied in row order and given new offsets. Null and empty spans keep their
    // values.
    for (Span& s : spans_) {
        if (s.length <= 0)
            continue;
        const std::uint32_t at = std::uint32_t(kept.size());
        kept.insert(kept.end(), chars_.begin() + s.offset, chars_.begin() + s.offset + s.length);
        s.offset = at;
    }
    chars_ = std::move(kept);
    garbage_ = 0;
}

void TextCells::resize(qsizetype n)
{
    if (n < size())
        for (std::size_t r = std::size_t(n); r < spans_.size(); ++r)
            forget(spans_[r]);
    roomForRows(std::size_t(n));
    spans_.resize(std::size_t(n));
    // When no row is left, no span points into the buffer, so the buffer can be cleared at once.
    if (spans_.empty()) {
        chars_.clear();
        garbage_ = 0;
    }
}

void TextCells::insertEmpty(qsizetype pos)
{
    roomForRows(spans_.size() + 1);
    // The inserted span defaults to length -1, so the new row is null.
    spans_.insert(spans_.begin() + pos, Span{});
}

void TextCells::removeAt(qsizetype r)
{
    forget(spans_[std::size_t(r)]);
    spans_.erase(spans_.begin() + r);
}

void TextCells::permute(const QVector<int>& order)
{
    std::vector<Span, LargeAllocator<Span>> out(order.size());
    std::size_t kept = 0;
    for (qsizetype i = 0; i < order.size(); ++i) {
        // A row given -1 keeps the default span and becomes null.
        if (order[i] < 0)
            continue;
        const Span s = spans_[std::size_t(order[i])];
        out[std::size_t(i)] = s;
        kept += std::size_t(std::max(s.length, 0));
    }
    spans_ = std::move(out);
    // A row named twice counts its text twice: no less garbage than this.
    garbage_ = kept < chars_.size() ? chars_.size() - kept : 0;
}

} // namespace kestro::grid
