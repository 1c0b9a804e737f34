#include "platform/LaunchVeil.h"

#include "platform/X11Connection.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace LaunchVeil {
namespace {

std::shared_mutex &gate()
{
    static std::shared_mutex m;
    return m;
}
int connectionFd = -1; // under gate()
uint32_t pixmapId = 0; // under gate()

} // namespace

void adopt()
{
    const char *value = std::getenv(variable);
    if (!value)
        return;
    const std::string text(value);
    unsetenv(variable);
    int fd = -1;
    unsigned long pixmap = 0;
    char tail = 0;
    if (std::sscanf(text.c_str(), "%d:%lu%c", &fd, &pixmap, &tail) != 2 || fd < 3 || pixmap == 0
        || pixmap > UINT32_MAX)
        return;
    // Only a socket we hold: a stale or made-up variable must not make us
    // close one of our own descriptors later.
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISSOCK(st.st_mode))
        return;
    fcntl(fd, F_SETFD, FD_CLOEXEC);
    std::unique_lock lock(gate());
    connectionFd = fd;
    pixmapId = uint32_t(pixmap);
}

bool held()
{
    std::shared_lock lock(gate());
    return connectionFd >= 0;
}

Frozen frozenScreen()
{
    Frozen f{std::shared_lock(gate()), 0};
    f.pixmap = connectionFd >= 0 ? pixmapId : 0;
    if (!f.pixmap)
        f.lock.unlock();
    return f;
}

void forget()
{
    std::unique_lock lock(gate());
    pixmapId = 0;
}

void release()
{
    std::unique_lock lock(gate());
    if (connectionFd < 0)
        return;
    // Whatever our own connection asked for (the overlay mapped over the
    // launcher's window) is done before that window goes: no live screen
    // shows in between.
    if (xcb_connection_t *c = platform::qtXcbConnection())
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    ::close(connectionFd);
    connectionFd = -1;
    pixmapId = 0;
}

bool remember(const launchveil::Picture &picture)
{
    const std::string path = launchveil::filePath();
    if (path.empty())
        return false;
    // The folders on the way, as far as they are missing.
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        mkdir(path.substr(0, slash).c_str(), 0700);
    const std::string temporary = path + ".new";
    const std::string bytes = launchveil::serialize(picture);
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += size_t(n);
    }
    const bool ok = written == bytes.size() && ::close(fd) == 0;
    if (!ok || std::rename(temporary.c_str(), path.c_str()) != 0) {
        if (written != bytes.size())
            ::close(fd);
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace LaunchVeil
