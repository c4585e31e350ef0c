// The sound module: PCM samples played through Qt Multimedia on a thread of
// the module's own, so that a caller blocked for a tone's length does not
// stop it.

#include "platform/sound/SoundOutput.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QMediaDevices>
#include <QThread>

#include <memory>

namespace {

using kestro::sound::Channel;
using kestro::sound::Pcm;

QAudioFormat::SampleFormat sampleFormat(const Pcm& pcm)
{
    if (pcm.isFloat)
        return pcm.bytesPerSample == 4 ? QAudioFormat::Float : QAudioFormat::Unknown;
    switch (pcm.bytesPerSample) {
    case 1: return QAudioFormat::UInt8;
    case 2: return QAudioFormat::Int16;
    case 4: return QAudioFormat::Int32;
    default: return QAudioFormat::Unknown;
    }
}

// Lives on the module's thread; each channel keeps one sink.
class Player : public QObject {
public:
    bool play(int channel, const QByteArray& samples, const QAudioFormat& format)
    {
        Sink& s = sinks_[channel];
        s.sink.reset();
        s.buffer.reset();
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (device.isNull() || !device.isFormatSupported(format))
            return false;
        s.buffer = std::make_unique<QBuffer>();
        s.buffer->setData(samples);
        s.buffer->open(QIODevice::ReadOnly);
        s.sink = std::make_unique<QAudioSink>(device, format);
        s.sink->start(s.buffer.get());
        return s.sink->error() == QAudio::NoError && s.sink->state() != QAudio::StoppedState;
    }

private:
    struct Sink {
        std::unique_ptr<QBuffer> buffer;
        std::unique_ptr<QAudioSink> sink;
    };
    Sink sinks_[2];
};

class ThreadOutput : public kestro::sound::Output {
public:
    ThreadOutput()
    {
        thread_.setObjectName(QStringLiteral("sound"));
        player_ = new Player;
        player_->moveToThread(&thread_);
        QObject::connect(&thread_, &QThread::finished, player_, &QObject::deleteLater);
        thread_.start();
    }
    ~ThreadOutput() override
    {
        thread_.quit();
        thread_.wait();
    }

    bool play(Channel channel, const Pcm& pcm) override
    {
        QAudioFormat format;
        format.setSampleRate(pcm.sampleRate);
        format.setChannelCount(pcm.channels);
        format.setSampleFormat(sampleFormat(pcm));
        if (!format.isValid() || pcm.size <= 0)
            return false;
        const QByteArray samples(pcm.data, qsizetype(pcm.size));
        bool started = false;
        QMetaObject::invokeMethod(
            player_, [&] { started = player_->play(channel, samples, format); }, Qt::BlockingQueuedConnection);
        return started;
    }

private:
    QThread thread_;
    Player* player_;
};

} // namespace

extern "C" __attribute__((visibility("default"))) kestro::sound::Output* kestro_sound_output()
{
    // made once and kept until the process ends: its thread must outlive every sound
    static auto* output = new ThreadOutput;
    return output;
}
