// Start-up and shutdown of the SDL backend, its clock, and the factory.
#include "platform/sdl/sdl_platform_impl.h"

#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <cmath>
#include <ctime>
#include <stdexcept>

namespace platform {
namespace sdl_detail {

double now() {
    static const double frequency = double(SDL_GetPerformanceFrequency());
    return double(SDL_GetPerformanceCounter()) / frequency;
}

QuietStderr::QuietStderr() {
    std::fflush(stderr);
    saved_ = ::dup(2);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ >= 0 && null >= 0) ::dup2(null, 2);
    if (null >= 0) ::close(null);
}

QuietStderr::~QuietStderr() {
    std::fflush(stderr);
    if (saved_ >= 0) {
        ::dup2(saved_, 2);
        ::close(saved_);
    }
}

SdlPlatform::SdlPlatform(const std::string& title, SdlOptions options)
    : title_(title), options_(std::move(options)), sound_(options_.sound) {
    startVideo();
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    if (sound_) openAudio();
    SDL_StartTextInput();
}

// Without a display SDL falls back to a driver that draws into memory, and
// the program would run on unseen for ever: those drivers are taken only
// when SDL_VIDEODRIVER names them (the tests do). Otherwise no window is a
// plain error that says why, with SDL's reason for each real driver.
void SdlPlatform::startVideo() {
    if (!options_.windowClass.empty()) {
        // SDL takes the class from the environment when it makes the window
        // (not from its hints); a class the player set there wins.
        ::setenv("SDL_VIDEO_X11_WMCLASS", options_.windowClass.c_str(), 0);
        ::setenv("SDL_VIDEO_WAYLAND_WMCLASS", options_.windowClass.c_str(), 0);
        SDL_SetHintWithPriority(SDL_HINT_APP_NAME, title_.c_str(), SDL_HINT_DEFAULT);
    }
    const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    const bool chosen = asked && *asked;
    auto invisible = [](const char* driver) {
        return driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0 ||
                          std::strcmp(driver, "evdev") == 0);
    };
    if (chosen) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
            throw NoDisplay(std::string("cannot open a window with SDL_VIDEODRIVER=") + asked + ": " + SDL_GetError());
        return;
    }
    std::string reasons;
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
        const char* driver = SDL_GetVideoDriver(i);
        if (!driver || invisible(driver)) continue;
        SDL_SetHint(SDL_HINT_VIDEODRIVER, driver);
        int rc;
        {
            QuietStderr quiet;
            rc = SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        }
        SDL_SetHint(SDL_HINT_VIDEODRIVER, nullptr);
        if (rc == 0) return;
        reasons += std::string(reasons.empty() ? "" : "; ") + SDL_GetError();
    }
    throw NoDisplay("cannot open a window, there is no display (" +
                    (reasons.empty() ? std::string("SDL has no display driver") : reasons) +
                    "); start it in a desktop session, or over SSH with X forwarding (ssh -X)");
}

SdlPlatform::~SdlPlatform() {
    if (audio_ != 0) SDL_CloseAudioDevice(audio_);
    if (audioStarted_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_ && resized_) settingsChanged(WindowSettings::Change::Size);
    x11_.reset();  // before the window and the display it lives on
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

double SdlPlatform::secondsSinceMidnight() {
    using namespace std::chrono;
    auto t = system_clock::now();
    std::time_t whole = system_clock::to_time_t(t);
    std::tm local{};
    localtime_r(&whole, &local);
    double fraction = duration<double>(t - system_clock::from_time_t(whole)).count();
    if (fraction < 0) fraction = 0;
    return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + fraction;
}

Date SdlPlatform::today() {
    std::time_t whole = std::time(nullptr);
    std::tm local{};
    localtime_r(&whole, &local);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

void SdlPlatform::sleep(double seconds) {
    busyPolls_ = 0;
    if (changed_) present();
    if (seconds > 0.0 && std::isfinite(seconds)) wait(seconds);
}

}  // namespace sdl_detail

std::unique_ptr<Platform> makeSdlPlatform(const std::string& title, SdlOptions options) {
    return std::make_unique<sdl_detail::SdlPlatform>(title, options);
}

}  // namespace platform
