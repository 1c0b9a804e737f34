#include "platform/InstanceMessage.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

namespace instancemessage {

namespace {

void appendBigEndian(std::string &out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(char((value >> shift) & 0xff));
}

} // namespace

std::string socketFolder()
{
    const char *runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat st {};
    if (runtime && *runtime && ::stat(runtime, &st) == 0 && S_ISDIR(st.st_mode))
        return std::string(runtime) + "/quorvel";
    return "/tmp/quorvel-" + std::to_string(::getuid());
}

std::string encode(const std::vector<std::string> &items)
{
    std::string payload;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i)
            payload.push_back('\0');
        for (const char c : items[i]) {
            if (c != '\0')
                payload.push_back(c);
        }
    }
    std::string frame;
    frame.reserve(8 + payload.size());
    appendBigEndian(frame, std::uint32_t(payload.size()));
    // An empty list and a list of one empty text differ: the count tells.
    appendBigEndian(frame, std::uint32_t(items.size()));
    return frame + payload;
}

bool send(const std::string &path, const std::vector<std::string> &items, int timeoutMs)
{
    const std::string frame = encode(items);
    if (frame.size() - 8 > maxMessageBytes || items.size() > maxItems)
        return false;
    sockaddr_un addr {};
    if (path.size() >= sizeof(addr.sun_path))
        return false;
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.data(), path.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const timeval limit{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    bool ok = ::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) == 0;
    // Links go only to our own instance: in the /tmp fallback another user
    // could have put a listener on the path first.
    if (ok) {
        ucred cred {};
        socklen_t len = sizeof cred;
        ok = ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == ::getuid();
    }
    for (std::size_t sent = 0; ok && sent < frame.size();) {
        const ssize_t n = ::send(fd, frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL);
        if (n > 0)
            sent += std::size_t(n);
        else if (!(n < 0 && errno == EINTR))
            ok = false;
    }
    char answer = 0;
    ssize_t got = -1;
    while (ok && (got = ::recv(fd, &answer, 1, 0)) < 0 && errno == EINTR) {
    }
    ::close(fd);
    return ok && got == 1 && answer == ack;
}

} // namespace instancemessage
