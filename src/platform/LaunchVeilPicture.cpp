/*
 * Writes and reads the launcher's picture file in the host's byte order: an 8-byte magic, the root
 * size, four veil channels, a patch count, then each patch's header followed by its width × height
 * pixels. put() appends raw bytes to a string, and Reader walks a string with a cursor and refuses
 * any read past its end. parse() checks every size against fixed bounds and against the root, and
 * refuses trailing bytes, so a damaged or foreign file reads as nothing.
 */
#include "platform/LaunchVeilPicture.h"

#include <cstdlib>
#include <cstring>

namespace launchveil {
namespace {

constexpr char kMagic[8] = {'Q', 'V', 'E', 'I', 'L', '0', '0', '1'};
// Far beyond any display: a larger figure is a damaged file, not a picture.
constexpr uint32_t kMaxSide = 1u << 15;
constexpr uint32_t kMaxPatches = 64;
// 4 Mi pixels per patch is 16 MiB of pixel data, so 64 patches bound the pixels of a file at 1
// GiB.
constexpr uint64_t kMaxPatchPixels = 4u << 20;

template <typename T>
void put(std::string &out, T value)
{
    char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    out.append(bytes, sizeof(T));
}

class Reader {
public:
    explicit Reader(const std::string &bytes) : m_bytes(bytes) {}
    template <typename T>
    bool get(T &value)
    {
        // m_at never passes the string's size, so this subtraction cannot wrap.
        if (m_bytes.size() - m_at < sizeof(T))
            return false;
        std::memcpy(&value, m_bytes.data() + m_at, sizeof(T));
        m_at += sizeof(T);
        return true;
    }
    bool getPixels(std::vector<uint32_t> &pixels, size_t count)
    {
        // Dividing the remaining bytes avoids multiplying count by 4, which a huge count could
        // overflow.
        if ((m_bytes.size() - m_at) / sizeof(uint32_t) < count)
            return false;
        pixels.resize(count);
        std::memcpy(pixels.data(), m_bytes.data() + m_at, count * sizeof(uint32_t));
        m_at += count * sizeof(uint32_t);
        return true;
    }
    bool atEnd() const { return m_at == m_bytes.size(); }

private:
    // Only a reference is kept, so the string must outlive the Reader, as body does in parse().
    const std::string &m_bytes;
    size_t m_at = 0;
};

} // namespace

std::string serialize(const Picture &picture)
{
    std::string out(kMagic, sizeof kMagic);
    put(out, picture.rootWidth);
    put(out, picture.rootHeight);
    for (uint16_t channel : picture.veil)
        put(out, channel);
    put(out, uint32_t(picture.patches.size()));
    for (const Patch &p : picture.patches) {
        put(out, p.x);
        put(out, p.y);
        put(out, p.width);
        put(out, p.height);
        // The caller must keep pixels at exactly width × height values, because parse() reads that
        // many and then requires the end of the file.
        out.append(reinterpret_cast<const char *>(p.pixels.data()), p.pixels.size() * sizeof(uint32_t));
    }
    return out;
}

std::optional<Picture> parse(const std::string &bytes)
{
    if (bytes.size() < sizeof kMagic || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0)
        return std::nullopt;
    const std::string body = bytes.substr(sizeof kMagic);
    Reader in(body);
    Picture picture;
    uint32_t count = 0;
    if (!in.get(picture.rootWidth) || !in.get(picture.rootHeight) || !in.get(picture.veil[0])
        || !in.get(picture.veil[1]) || !in.get(picture.veil[2]) || !in.get(picture.veil[3]) || !in.get(count))
        return std::nullopt;
    if (picture.rootWidth == 0 || picture.rootHeight == 0 || picture.rootWidth > kMaxSide
        || picture.rootHeight > kMaxSide || count > kMaxPatches)
        return std::nullopt;
    for (uint32_t i = 0; i < count; ++i) {
        Patch p;
        if (!in.get(p.x) || !in.get(p.y) || !in.get(p.width) || !in.get(p.height))
            return std::nullopt;
        // Inside the root, and not empty.
        if (p.width == 0 || p.height == 0 || p.x < 0 || p.y < 0 || uint64_t(p.width) * p.height > kMaxPatchPixels
            || uint64_t(p.x) + p.width > picture.rootWidth || uint64_t(p.y) + p.height > picture.rootHeight)
            return std::nullopt;
        if (!in.getPixels(p.pixels, size_t(p.width) * p.height))
            return std::nullopt;
        picture.patches.push_back(std::move(p));
    }
    // Trailing bytes mean the counts did not describe the file, so the whole file is refused.
    if (!in.atEnd())
        return std::nullopt;
    return picture;
}

std::string filePath()
{
    const char *cache = std::getenv("XDG_CACHE_HOME");
    // Only an absolute XDG_CACHE_HOME counts; a relative one falls through to HOME.
    if (cache && cache[0] == '/')
        return std::string(cache) + "/Quorvel/launch-veil";
    const char *home = std::getenv("HOME");
    if (home && home[0] == '/')
        return std::string(home) + "/.cache/Quorvel/launch-veil";
    return {};
}

} // namespace launchveil
