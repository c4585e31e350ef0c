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
    // Group g (0 the whole match) of match m; empty when unset.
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
