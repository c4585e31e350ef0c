/*
 * Keeps the process-wide exchange limits and the host's check in function-local statics, with one
 * monotonic clock shared by every ExchangeWatch. tick runs the check, adds the time it took to the
 * watch's pause, and throws NetError once the unpaused time passes the limit. checkSize compares a
 * byte count with the memory or file bound and throws LocalIoError; fits turns that throw into
 * false plus a kept exception. The setters replace the stored values, so every watch sees new
 * limits on its next call.
 */
#include "platform/net/ExchangeLimits.h"

#include "platform/net/NetError.h"

#include <QElapsedTimer>

namespace kestro::net {

namespace {

ExchangeLimits& limits()
{
    // Built on first use, so the defaults hold until setExchangeLimits runs.
    static ExchangeLimits l;
    return l;
}

std::function<void()>& transferCheck()
{
    static std::function<void()> check;
    return check;
}

qint64 nowMs()
{
    // Started on the first call; every watch measures against this one clock.
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}

// A setting's name becomes a suffix such as " (name)" for the messages; an empty one adds nothing.
QString setIn(const QString& setting) { return setting.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(setting); }

} // namespace

void setExchangeLimits(const ExchangeLimits& l) { limits() = l; }
const ExchangeLimits& exchangeLimits() { return limits(); }
void setTransferCheck(std::function<void()> check) { transferCheck() = std::move(check); }

ExchangeWatch::ExchangeWatch() : started_(nowMs()) {}

qint64 ExchangeWatch::tick()
{
    qint64 took = 0;
    if (const auto& check = transferCheck()) {
        const qint64 before = nowMs();
        check();
        took = nowMs() - before;
        paused_ += took;
    }
    const ExchangeLimits& l = limits();
    // A limit of 0 or less turns the clock off. Example: started at 1000, 5000 paused, now 606500,
    // limit 600 seconds: 600500 ms count, more than 600000, so it throws.
    if (l.seconds > 0 && nowMs() - started_ - paused_ > l.seconds * 1000)
        throw NetError{QStringLiteral("The exchange with the server took longer than %1 seconds%2.")
                           .arg(l.seconds)
                           .arg(setIn(l.secondsSetting))};
    return took;
}

void ExchangeWatch::checkSize(qint64 bytes, bool toFile, bool announced)
{
    const ExchangeLimits& l = limits();
    const qint64 bound = toFile ? l.fileBytes : l.memoryBytes;
    // A bound of 0 or less means no limit; a count equal to the bound still fits.
    if (bound <= 0 || bytes <= bound) return;
    const QString most = QStringLiteral("the %1 bytes %2%3")
                             .arg(bound)
                             .arg(toFile ? QStringLiteral("a download may write to a file")
                                         : QStringLiteral("an answer may hold in memory"),
                                  setIn(toFile ? l.fileSetting : l.memorySetting));
    throw LocalIoError{announced ? QStringLiteral("The server announces an answer of %1 bytes, more than %2.").arg(bytes).arg(most)
                                 : QStringLiteral("The server's answer is larger than %1.").arg(most)};
}

bool ExchangeWatch::fits(qint64 bytes, bool toFile, std::exception_ptr& refused, bool announced)
{
    try {
        checkSize(bytes, toFile, announced);
        return true;
    } catch (...) {
        // Kept to be rethrown after the transfer, because the library's callback may not throw.
        refused = std::current_exception();
        return false;
    }
}

} // namespace kestro::net
