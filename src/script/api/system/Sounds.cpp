/*
 * Plays the three kinds of script sound: named desktop events through libcanberra, and sine tones
 * and PCM wave files through a sound::Output made by the separately loaded "sound" module. Both
 * back ends are created once in function-local statics and stay null when they cannot be had, so
 * each call degrades instead of failing. An event falls back to QApplication::beep, a tone still
 * blocks for its duration, and a wave returns false. Every public call first reports itself to the
 * optional trace hook.
 */
#include "script/api/system/Sounds.h"

#include "platform/lazy/LazyLibrary.h"
#include "platform/lazy/Module.h"
#include "platform/sound/SoundOutput.h"

#include <QApplication>
#include <QFile>
#include <QtEndian>

#include <canberra.h>

#include <chrono>
#include <cmath>
#include <optional>
#include <thread>
#include <utility>

namespace kestro::api {

namespace {

SoundTrace& traceHook()
{
    // One hook shared by every call, empty until setSoundTraceHook installs one.
    static SoundTrace hook;
    return hook;
}

void trace(const QString& what)
{
    if (traceHook())
        traceHook()(what);
}

// ------------------------------------------------------------ event sounds

struct Canberra {
    decltype(&ca_context_create) create = nullptr;
    decltype(&ca_context_play) play = nullptr;
};

// The desktop's sound context, made once; null when it cannot be had.
ca_context* eventContext(const Canberra*& api)
{
    static Canberra functions;
    static LazyLibrary library("canberra", "libcanberra.so.0",
                               {LazyLibrary::symbol("ca_context_create", functions.create),
                                LazyLibrary::symbol("ca_context_play", functions.play)});
    // The static initialiser runs once. A failed load or a failed ca_context_create leaves null
    // for the rest of the process, and later calls do not retry.
    static ca_context* context = [] {
        ca_context* c = nullptr;
        if (!library.load() || functions.create(&c) != CA_SUCCESS)
            return static_cast<ca_context*>(nullptr);
        return c;
    }();
    // api is set even when context is null; playEvent checks context before calling through api.
    api = &functions;
    return context;
}

bool playEvent(const char* id)
{
    const Canberra* api = nullptr;
    ca_context* context = eventContext(api);
    return context && api->play(context, 0, CA_PROP_EVENT_ID, id, nullptr) == CA_SUCCESS;
}

// ------------------------------------------------------------ tones and wave files

sound::Output* output()
{
    static sound::Output* out = [] {
        QString error;
        // The module and its entry point are looked up once; a failure is logged, and every later
        // tone or wave then returns without sound.
        auto* make = moduleFunction<KestroSoundOutputFn>("sound", KESTRO_SOUND_OUTPUT_SYMBOL, &error);
        if (!make)
            qWarning("Sounds: %s", qPrintable(error));
        return make ? make() : nullptr;
    }();
    return out;
}

constexpr int kToneRate = 44100;

QByteArray sine(int frequency, int durationMs)
{
    // The sample count is computed in 64 bits so rate times a large duration cannot overflow int.
    // For example, 200 ms gives 8820 mono 16-bit samples, which is 17640 bytes.
    const qsizetype count = qsizetype(std::int64_t(kToneRate) * durationMs / 1000);
    QByteArray samples(count * 2, Qt::Uninitialized);
    auto* out = reinterpret_cast<qint16*>(samples.data());
    // Phase step per sample in radians; 440 Hz advances about 0.0627 rad per sample.
    const double step = 2 * M_PI * frequency / kToneRate;
    for (qsizetype i = 0; i < count; ++i)
        out[i] = qint16(std::lround(12000 * std::sin(step * double(i))));
    return samples;
}

// The samples of a RIFF wave file in integer or float PCM; nothing for any
// other file.
std::optional<std::pair<sound::Pcm, QByteArray>> readWave(const QString& fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray file = f.readAll();
    // A RIFF header is 12 bytes: "RIFF", a size, then "WAVE" at offset 8. The loop below walks the
    // chunks that follow it.
    if (file.size() < 12 || !file.startsWith("RIFF") || file.mid(8, 4) != "WAVE")
        return std::nullopt;
    sound::Pcm pcm{};
    bool haveFormat = false;
    for (qsizetype at = 12; at + 8 <= file.size();) {
        const QByteArray id = file.mid(at, 4);
        // Each chunk is a 4-byte id followed by a little-endian 32-bit size. A size that runs past
        // the end of the file rejects the whole file.
        const qsizetype size = qFromLittleEndian<quint32>(file.constData() + at + 4);
        const qsizetype body = at + 8;
        if (size > file.size() - body)
            return std::nullopt;
        if (id == "fmt " && size >= 16) {
            const char* p = file.constData() + body;
            const int tag = qFromLittleEndian<quint16>(p);
            pcm.channels = qFromLittleEndian<quint16>(p + 2);
            pcm.sampleRate = int(qFromLittleEndian<quint32>(p + 4));
            // Bits per sample at offset 14 of the fmt body, converted to bytes: 16 gives 2.
            pcm.bytesPerSample = qFromLittleEndian<quint16>(p + 14) / 8;
            pcm.isFloat = tag == 3;
            // Tag 1 is integer PCM, 3 is IEEE float and 0xFFFE is the extensible format. Any other
            // tag leaves haveFormat false, so a later data chunk is passed over.
            haveFormat = tag == 1 || tag == 3 || tag == 0xFFFE;
        } else if (id == "data" && haveFormat) {
            // A data chunk counts only after a usable fmt chunk, and the first such chunk is
            // returned.
            const QByteArray samples = file.mid(body, size);
            return std::make_pair(pcm, samples);
        }
        // Chunks are padded to an even length: a 5-byte chunk at 12 moves the cursor to 12 + 8 + 5
        // + 1 = 26.
        at = body + size + (size & 1);
    }
    return std::nullopt;
}

bool play(sound::Channel channel, sound::Pcm pcm, const QByteArray& samples)
{
    sound::Output* out = output();
    if (!out)
        return false;
    // The pointer and size are filled here from the byte array passed in; the format fields come
    // from the caller.
    pcm.data = samples.constData();
    pcm.size = samples.size();
    return out->play(channel, pcm);
}

} // namespace

void messageBeep(int type)
{
    static const char* const events[] = {"bell", "dialog-information", "dialog-warning", "dialog-error"};
    // Types outside 0..3 return before tracing, so the hook sees nothing for them.
    if (type < 0 || type > 3)
        return;
    trace(QStringLiteral("event ") + QLatin1String(events[type]));
    // QApplication::beep is used when libcanberra is missing or the event cannot be played.
    if (!playEvent(events[type]))
        QApplication::beep();
}

void beep(int frequency, int durationMs)
{
    if (durationMs <= 0)
        return;
    trace(QStringLiteral("tone %1 %2").arg(frequency).arg(durationMs));
    // The deadline is taken before synthesising and starting the tone, so the total wait is
    // durationMs however long those steps take.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(durationMs);
    // Frequencies at or below 0, or at or above 22050 Hz (half the rate), play nothing but still
    // wait.
    if (frequency > 0 && frequency < kToneRate / 2)
        play(sound::ToneChannel, sound::Pcm{kToneRate, 1, 2, false, nullptr, 0}, sine(frequency, durationMs));
    std::this_thread::sleep_until(end);
}

bool playSound(const QString& fileName)
{
    trace(QStringLiteral("wave ") + fileName);
    const auto wave = readWave(fileName);
    // The wave is decoded whole before play. An unreadable or unsupported file returns false
    // without touching the output.
    return wave && play(sound::WaveChannel, wave->first, wave->second);
}

SoundTrace setSoundTraceHook(SoundTrace hook)
{
    // Swaps in the new hook and hands back the old one, so a test can restore it afterwards.
    return std::exchange(traceHook(), std::move(hook));
}

} // namespace kestro::api
