#pragma once
// What a cold start's launcher puts over the screen before the app is loaded:
// the veil and the hint line, exactly as the app's overlay starts. The app
// writes it once its overlay is ready (the launcher cannot render text: it
// loads no toolkit), the launcher reads it at the next cold start. Plain C++:
// the launcher links neither Qt nor our libraries.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace launchveil {

struct Patch {
    int32_t x = 0; // root-window pixels
    int32_t y = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint32_t> pixels; // width * height, 0xAARRGGBB premultiplied: drawn over the veil
};

struct Picture {
    uint32_t rootWidth = 0; // the root the patches were placed for
    uint32_t rootHeight = 0;
    // The veil as the X server's RENDER extension takes a colour:
    // premultiplied, 16 bits a channel.
    uint16_t veil[4] = {}; // red, green, blue, alpha
    std::vector<Patch> patches;
};

// The file's bytes and back. A file that is not one (truncated, other
// version, sizes that do not add up) reads as nothing.
std::string serialize(const Picture &picture);
std::optional<Picture> parse(const std::string &bytes);

// $XDG_CACHE_HOME/Quorvel/launch-veil (or ~/.cache/...); empty without HOME.
std::string filePath();

} // namespace launchveil
