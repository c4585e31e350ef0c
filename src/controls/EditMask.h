#pragma once
// Edit masks of project files: three fields separated by ";": the mask, "1"
// or "0" (literals kept in the text or not) and the blank character ("_").
// Mask characters: L letter, A letter or digit, C any character, 0 digit
// (required); l, a, c, 9 digit, # digit or sign (optional); ">" upper case,
// "<" lower case, "<>" no case change; "\" makes the next character literal;
// "!" trims; ":" and "/" are the time and date separators. They are
// translated to a Qt input mask.

#include <QChar>
#include <QString>
#include <QVector>

namespace kestro {

class EditMask {
public:
    EditMask() = default;
    explicit EditMask(const QString& text, QChar timeSeparator = u':', QChar dateSeparator = u'/');

    bool isEmpty() const { return slots_.isEmpty(); }
    QString text() const { return text_; }
    QString qtInputMask() const { return qtMask_; }
    bool keepsLiterals() const { return keepLiterals_; }
    QChar blank() const { return blank_; }

    // The input characters of a text that holds the literals (as shown).
    QString withoutLiterals(const QString& shown) const;

private:
    struct Slot { bool literal; QChar ch; };
    QString text_, qtMask_;
    QVector<Slot> slots_;
    bool keepLiterals_ = true;
    QChar blank_ = u'_';
};

} // namespace kestro
