// Shared by the fuzz targets: a scratch working directory entered once, the
// game's data files copied into it, and a way to put the fuzzer's bytes into a
// file there. A target treats a FatalError (the game's clear refusal of a bad
// file) as the expected end; anything else — a crash, a sanitizer report, any
// other exception escaping — is a fault.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#ifndef VARDAN_DATA_DIR
#define VARDAN_DATA_DIR "data"
#endif

namespace fuzzing {

inline void enterScratch() {
    static bool entered = false;
    if (entered) return;
    entered = true;
    namespace fs = std::filesystem;
    std::string dir = (fs::temp_directory_path() / "vardan-fuzz-XXXXXX").string();
    if (!::mkdtemp(dir.data())) std::abort();
    for (const auto& entry : fs::directory_iterator(VARDAN_DATA_DIR))
        if (entry.is_regular_file()) fs::copy_file(entry.path(), fs::path(dir) / entry.path().filename());
    fs::current_path(dir);
    static std::string toRemove;
    toRemove = dir;
    std::atexit([] {
        std::error_code ec;
        std::filesystem::current_path("/", ec);
        std::filesystem::remove_all(toRemove, ec);
    });
}

inline void writeFile(const std::string& name, const std::uint8_t* data, std::size_t size) {
    std::FILE* f = std::fopen(name.c_str(), "wb");
    if (!f) std::abort();
    if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
}

}  // namespace fuzzing
