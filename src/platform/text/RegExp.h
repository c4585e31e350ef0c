#pragma once
// A compiled regular expression matched straight on a QString's UTF-16 code
// units. UTF mode without Unicode properties: \w, \d and \b are ASCII only,
// caseless matching still folds every letter. Match and depth limits and a
// bounded JIT stack turn endless backtracking into an error.

#include <QString>

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace kestro::text {

class RegExpError : public std::runtime_error {
public:
    explicit RegExpError(const QString& message) : std::runtime_error(message.toStdString()), text(message) {}
    QString text;
};

// Every match of one search, kept as offsets: per match, a start and an end
// for the whole match and each group (-1 for a group that took no part).
struct RegExpMatches {
    int groups = 0;                    // capture groups of the pattern
    std::vector<std::int32_t> offsets;
    QString subject;                   // the text the offsets point into

    std::size_t count() const { return offsets.size() / std::size_t(2 * (groups + 1)); }
    // Where group g (0 the whole match) of match m lies in the subject;
    // start -1 when the group took no part.
    struct Span {
        std::int32_t start = -1;
        std::int32_t length = 0;
    };
    Span span(std::size_t m, int g) const
    {
        const std::size_t i = m * std::size_t(2 * (groups + 1)) + std::size_t(2 * g);
        const std::int32_t start = offsets[i];
        return start < 0 ? Span{} : Span{start, offsets[i + 1] - start};
    }
    // The group's text; empty when unset.
    QString text(std::size_t m, int g) const;
};

class RegExp {
public:
    // Throws RegExpError for an invalid pattern.
    explicit RegExp(const QString& pattern);
    ~RegExp();
    RegExp(const RegExp&) = delete;
    RegExp& operator=(const RegExp&) = delete;

    int groupCount() const { return groups_; }
    // Every non-overlapping match, left to right. After an empty match the
    // next one may not be empty at the same place. Throws RegExpError when a
    // limit ends the search.
    RegExpMatches matchAll(const QString& subject) const;

private:
    struct Code;
    Code* code_;
    int groups_ = 0;
};

} // namespace kestro::text
