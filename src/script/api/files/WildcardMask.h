#pragma once
// File-name masks as scripts write them: "*" any run of characters, "?" one
// character, letters compared without regard to case. "*.*" also matches a
// name without a dot, as users expect of it. Shared by the file listings and
// the file search object.

#include <QString>

namespace kestro::api {

class WildcardMask {
public:
    explicit WildcardMask(const QString& mask);

    // False for an empty mask or one holding a character no file name may
    // hold; such a mask matches nothing.
    bool isValid() const { return valid_; }
    bool matches(const QString& name) const;

    // True when `mask` may be used as a search pattern.
    static bool isValidMask(const QString& mask);

private:
    QString folded_;
    bool any_ = false; // "*" or "*.*": every name
    bool valid_ = false;
};

} // namespace kestro::api
