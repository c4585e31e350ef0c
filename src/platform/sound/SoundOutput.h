#pragma once
// The interface of the "sound" module (libkestro_sound.so, Qt Multimedia):
// plain data and virtual functions only, so that the program and the module
// share no code. Opened with kestro::moduleFunction on the first sound.

namespace kestro::sound {

// Interleaved PCM samples.
struct Pcm {
    int sampleRate;
    int channels;
    int bytesPerSample; // 1 (unsigned), 2 or 4 (signed), 4 with isFloat
    bool isFloat;
    const char* data;
    long long size;
};

enum Channel { ToneChannel = 0, WaveChannel = 1 };

class Output {
public:
    virtual ~Output() = default;
    // Copies the samples and starts playing them on the module's own thread,
    // stopping what the channel played before; returns at once. False when no
    // audio output can play them.
    virtual bool play(Channel channel, const Pcm& pcm) = 0;
};

} // namespace kestro::sound

// The module's factory: its one output, made on the first call.
using KestroSoundOutputFn = kestro::sound::Output*();
#define KESTRO_SOUND_OUTPUT_SYMBOL "kestro_sound_output"
