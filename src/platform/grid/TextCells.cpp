#include "platform/grid/TextCells.h"

#include <QStringDecoder>

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace kestro::grid {

QString TextCells::at(qsizetype r) const
{
    const Span s = spans_[std::size_t(r)];
    if (s.length < 0)
        return {};
    if (s.length == 0)
        return QLatin1String("");
    return QString(reinterpret_cast<const QChar*>(chars_.data() + s.offset), s.length);
}

void TextCells::forget(Span& s)
{
    if (s.length > 0)
        garbage_ += std::size_t(s.length);
    s = Span{};
}

void TextCells::set(qsizetype r, QStringView text, bool null)
{
    if (!text.isEmpty() && !chars_.empty() && text.utf16() >= chars_.data() &&
        text.utf16() < chars_.data() + chars_.size()) {
        const QString copy = text.toString(); // a cell of this column: the buffer may move
        set(r, copy, false);
        return;
    }
    Span& s = spans_[std::size_t(r)];
    forget(s);
    if (null)
        return;
    const std::size_t len = std::size_t(text.size());
    // Texts replaced by edits leave their characters behind: past half the
    // buffer they are dropped.
    if (garbage_ > 4096 && garbage_ > chars_.size() / 2)
        compact();
    checkRoom(len);
    Span& t = spans_[std::size_t(r)];
    t.offset = std::uint32_t(chars_.size());
    t.length = std::int32_t(len);
    chars_.insert(chars_.end(), text.utf16(), text.utf16() + len);
}

void TextCells::checkRoom(std::size_t len) const
{
    if (len > std::size_t(std::numeric_limits<std::int32_t>::max()) ||
        chars_.size() + len > std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("grid column text too long");
}

void TextCells::appendUtf8(QByteArrayView utf8)
{
    // A UTF-8 text never has more UTF-16 units than bytes: decoded in place,
    // then the room not used is given back.
    const std::size_t room = std::size_t(utf8.size());
    checkRoom(room);
    const std::size_t at = chars_.size();
    chars_.resize(at + room);
    // As QString::fromUtf8 reads it (a leading byte order mark dropped).
    QStringDecoder decode(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QChar* begin = reinterpret_cast<QChar*>(chars_.data() + at);
    const QChar* end = decode.appendToBuffer(begin, utf8);
    const std::size_t len = std::size_t(end - begin);
    chars_.resize(at + len);
    spans_.push_back(Span{std::uint32_t(at), std::int32_t(len)});
}

void TextCells::compact()
{
    std::vector<char16_t, LargeAllocator<char16_t>> kept;
    kept.reserve(chars_.size() - garbage_);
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
    spans_.resize(std::size_t(n));
    if (spans_.empty()) {
        chars_.clear();
        garbage_ = 0;
    }
}

void TextCells::insertEmpty(qsizetype pos)
{
    spans_.insert(spans_.begin() + pos, Span{});
}

void TextCells::removeAt(qsizetype r)
{
    forget(spans_[std::size_t(r)]);
    spans_.erase(spans_.begin() + r);
}

void TextCells::permute(const QVector<int>& order)
{
    std::vector<Span> out(order.size());
    std::size_t kept = 0;
    for (qsizetype i = 0; i < order.size(); ++i) {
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
