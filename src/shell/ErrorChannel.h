#pragma once
// The error channel to the builder, open only in a test run ("/debug").
//
// The builder listens on the local socket "TfrmMainPXN". On connecting, the
// runtime waits briefly for the builder's id (4 bytes, little-endian,
// non-zero). The errors go through the POSIX shared memory block
// "/ZenthraErrors" of 272 bytes, created with mode 0600; integers are 32-bit
// little-endian:
//   0  the runtime's process id
//   4  the builder's id (0 when none answered; then nothing is announced)
//   8  line of the error (-1 when there is none)
//  12  column of the error (-1 when there is none)
//  16  length n of the message, 0..255
//  17  n bytes of the message in windows-1252, "?" for other characters
// After each write the runtime announces it on the socket with the 4-byte
// little-endian value 1025.

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace kestro {

inline constexpr const char* kErrorBlockName = "/ZenthraErrors";
inline constexpr const char* kBuilderSocketName = "TfrmMainPXN";
inline constexpr int kErrorBlockSize = 272;
inline constexpr std::uint32_t kErrorWrittenMessage = 1025;

// Test hook: other names for the block and the socket, so test runs on one
// machine do not meet (empty names restore the real ones).
void setErrorChannelNamesForTests(const QByteArray& blockName, const QString& socketName);
QByteArray errorBlockName();
QString builderSocketName();

// Finds the builder and maps the block; stays closed when no builder listens
// or the block cannot be made. `waitMs` bounds the wait for the builder's id.
void OpenErrorChannel(int waitMs = 1000);
void CloseErrorChannel();
bool ErrorChannelOpen();
// Writes one error and announces it; nothing while the channel is closed.
void SendErrorMessage(const QString& msg, int line, int column);

// The message as the block carries it: windows-1252, "?" for a character
// outside it, at most 255 characters.
QByteArray BuilderText(const QString& msg);

} // namespace kestro
