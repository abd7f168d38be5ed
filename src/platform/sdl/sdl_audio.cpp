// The SDL backend's sound: one square-wave voice on the audio device, timed
// by the wall clock so that tunes keep their length with no device at all.
#include "platform/sdl/sdl_platform_impl.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace platform::sdl_detail {

void SdlPlatform::tone(double frequency, double seconds) {
    if (!(seconds > 0.0) || !std::isfinite(seconds)) return;
    if (!(frequency > 0.0) || !std::isfinite(frequency)) frequency = 0.0;
    busyPolls_ = 0;
    if (changed_) present();  // what the screen says while the tune plays
    if (sound_ && audio_ == 0 && audioStarted_) openAudioDevice();
    const double start = std::max(now(), soundEnd_);
    soundEnd_ = start + seconds;
    if (sound_ && audio_ != 0) {
        SDL_LockAudioDevice(audio_);
        wave_->add(frequency, seconds);
        SDL_UnlockAudioDevice(audio_);
    }
    // Return a little before the note has sounded, so that the next one is
    // queued before the device runs dry: no gap, no click between notes.
    // The wall clock bounds the wait both ways, whatever the device does.
    for (;;) {
        pump();
        double t = now();
        bool done;
        if (sound_ && audio_ != 0)
            done = t >= soundEnd_ - lead_ && (queuedSeconds() <= lead_ || t >= soundEnd_ + 0.25);
        else
            done = t >= soundEnd_;
        if (done) return;
        double left = std::max(0.001, std::min(0.01, soundEnd_ - lead_ - t));
        SDL_Event e;
        if (SDL_WaitEventTimeout(&e, int(std::ceil(left * 1000.0)))) handle(e);
    }
}

void SdlPlatform::drainSound() {
    for (;;) {
        pump();
        double t = now();
        bool done = sound_ && audio_ != 0 ? (queuedSeconds() <= 0.0 || t >= soundEnd_ + 0.5) : t >= soundEnd_;
        if (done) break;
        SDL_Event e;
        if (SDL_WaitEventTimeout(&e, 5)) handle(e);
    }
    // The last buffer handed to the device still has to be heard.
    if (sound_ && audio_ != 0) wait(bufferSeconds_);
}

void SdlPlatform::openAudio() {
    if (audioStarted_ || audioFailed_) return;
    {
        QuietStderr quiet;
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
            audioStarted_ = true;
            openAudioDevice();
        }
    }
    // No device now (none there, or busy): silence, and no retry at
    // every note.
    if (audio_ == 0) {
        std::fprintf(stderr, "%s: no sound (%s); playing on in silence\n", program_invocation_short_name,
                     SDL_GetError());
        audioFailed_ = true;
        if (audioStarted_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        audioStarted_ = false;
    }
}

void SdlPlatform::toggleSound() {
    sound_ = !sound_;
    if (sound_) {
        openAudio();
    } else if (audio_ != 0) {
        SDL_LockAudioDevice(audio_);
        wave_->clear();
        SDL_UnlockAudioDevice(audio_);
    }
    showInTitle(sound_ ? (audioFailed_ ? "sound on, but there is no audio device" : "sound on") : "sound off");
    settingsChanged(WindowSettings::Change::Sound);
}

void SdlPlatform::openAudioDevice() {
    SDL_AudioSpec want{};
    want.freq = 48000;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 512;
    want.callback = &SdlPlatform::audioCallback;
    want.userdata = this;
    SDL_AudioSpec have{};
    {
        QuietStderr quiet;
        audio_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    }
    if (audio_ == 0) return;
    wave_ = std::make_unique<SquareWave>(have.freq > 0 ? have.freq : 48000);
    bufferSeconds_ = double(have.samples) / have.freq;
    lead_ = std::max(0.03, 2.0 * bufferSeconds_);
    SDL_PauseAudioDevice(audio_, 0);
}

// A waiting program should cost nothing, and an open audio device keeps
// a thread waking every few milliseconds to play silence (paused or not):
// close it once the last tune has been heard; the next tone opens it
// again. Returns the milliseconds until it can be closed, 0 when it is
// closed (or there is none).
int SdlPlatform::closeAudioWhenSilent() {
    if (audio_ == 0) return 0;
    const double heardAt = soundEnd_ + 2.0 * bufferSeconds_ + 0.1;
    const double t = now();
    if (t < heardAt || queuedSeconds() > 0.0) return std::max(1, int(std::ceil((heardAt - t) * 1000.0)));
    SDL_CloseAudioDevice(audio_);
    audio_ = 0;
    wave_.reset();
    return 0;
}

void SdlPlatform::audioCallback(void* self, Uint8* stream, int bytes) {
    auto* p = static_cast<SdlPlatform*>(self);
    auto* samples = reinterpret_cast<std::int16_t*>(stream);
    const std::size_t count = std::size_t(bytes) / 2;
    p->wave_->render(samples, count);
    const int volume = p->options_.volume;
    if (volume < 100)
        for (std::size_t i = 0; i < count; ++i) samples[i] = std::int16_t(samples[i] * std::max(volume, 0) / 100);
}

double SdlPlatform::queuedSeconds() {
    SDL_LockAudioDevice(audio_);
    double s = double(wave_->samplesQueued()) / wave_->sampleRate();
    SDL_UnlockAudioDevice(audio_);
    return s;
}

}  // namespace platform::sdl_detail
