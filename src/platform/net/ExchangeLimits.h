#pragma once
// What every network exchange of the process is held to besides its
// connect and read time-outs: a time for the whole exchange (a server that
// drips its answer a byte at a time never lets the read time-out see
// silence), the bytes an answer may bring into memory or into a file, and a
// check the host runs while a transfer waits, which is how a request to
// stop reaches a caller inside a transfer. The host sets them from its
// settings; until then the defaults hold.

#include <QString>

#include <exception>
#include <functional>

namespace kestro::net {

struct ExchangeLimits {
    qint64 seconds = 600;                    // one exchange, from start to end
    qint64 memoryBytes = qint64(128) << 20;  // an answer held in memory
    qint64 fileBytes = qint64(2) << 30;      // an answer written to a file
    // where a person sets each, for the messages; empty: not said
    QString secondsSetting, memorySetting, fileSetting;
};

void setExchangeLimits(const ExchangeLimits& limits);
const ExchangeLimits& exchangeLimits();

// Run now and then while a transfer waits, on the thread that runs it. It
// may throw to end the transfer; the exception leaves the transfer's call
// once the connection has let go of it. Empty: none.
void setTransferCheck(std::function<void()> check);

// One exchange's clock. Time spent in the host's check (a question to the
// user) does not count against the exchange.
class ExchangeWatch {
public:
    ExchangeWatch();
    // Runs the host's check, then NetError once the exchange has taken longer
    // than its time. Returns the milliseconds the check took.
    qint64 tick();
    // An answer of `bytes` so far, or announced at `bytes` (its
    // Content-Length, refused before it comes): LocalIoError past the bound
    // of memory or, `toFile`, of a file.
    static void checkSize(qint64 bytes, bool toFile, bool announced = false);
    // The same for the library's callbacks, which may not throw: false, with
    // the error kept in `refused` for after the transfer.
    static bool fits(qint64 bytes, bool toFile, std::exception_ptr& refused, bool announced = false);

private:
    qint64 started_;
    qint64 paused_ = 0;
};

} // namespace kestro::net
