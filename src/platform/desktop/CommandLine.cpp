/*
 * Splits a parameter string into arguments in one pass by the Windows quoting rules, keeping the
 * current argument's text and whether a quote is open. inArgument lets an empty quoted pair still
 * yield an argument.
 */
#include "platform/desktop/CommandLine.h"

namespace kestro {

QStringList splitCommandLine(const QString& text)
{
    QStringList args;
    QString current;
    bool inArgument = false; // an argument started (even an empty "")
    bool quoted = false;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c == u'\\') {
            qsizetype slashes = 0;
            while (i < n && text[i] == u'\\') {
                ++slashes;
                ++i;
            }
            inArgument = true;
            // Three backslashes before a quote give one backslash and a literal quote; two give
            // one backslash, and the quote is then read as a toggle.
            if (i < n && text[i] == u'"') {
                current += QString(slashes / 2, u'\\');
                if (slashes % 2) {
                    current += u'"';
                    continue;
                }
                --i; // the quote is read next round, as a quote
            } else {
                current += QString(slashes, u'\\');
                // Stepping back one lets the loop's ++i land on the first character after the
                // backslashes; at the end of the text it ends the loop.
                --i;
            }
            continue;
        }
        if (c == u'"') {
            inArgument = true;
            // Inside quotes, "" adds one quote and the quote stays open; outside, "" opens and
            // closes again, leaving an empty argument.
            if (quoted && i + 1 < n && text[i + 1] == u'"') {
                current += u'"';
                ++i;
            } else {
                quoted = !quoted;
            }
            continue;
        }
        if (!quoted && (c == u' ' || c == u'\t')) {
            if (inArgument) args << current;
            current.clear();
            inArgument = false;
            continue;
        }
        current += c;
        inArgument = true;
    }
    if (inArgument) args << current;
    return args;
}

} // namespace kestro
