// Start-up and shutdown of the SDL backend, its clock, and the factory.
#include "platform/sdl/sdl_platform_impl.h"

#include <chrono>
#include <cmath>
#include <ctime>
#include <stdexcept>

namespace platform {
namespace sdl_detail {

double now() {
    static const double frequency = double(SDL_GetPerformanceFrequency());
    return double(SDL_GetPerformanceCounter()) / frequency;
}

SdlPlatform::SdlPlatform(const std::string& title, SdlOptions options) : title_(title), options_(options) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
        throw std::runtime_error(std::string("cannot start the display: ") + SDL_GetError());
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    openAudio();
    SDL_StartTextInput();
}

SdlPlatform::~SdlPlatform() {
    if (audio_ != 0) SDL_CloseAudioDevice(audio_);
    if (audioStarted_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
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
