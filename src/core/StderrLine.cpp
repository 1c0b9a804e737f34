#include "core/StderrLine.h"

#include <QByteArray>
#include <cerrno>
#include <cstdio>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define QUORVEL_LEAK_CHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUORVEL_LEAK_CHECK 1
#endif
#endif
#ifdef QUORVEL_LEAK_CHECK
#include <sanitizer/lsan_interface.h>
#endif

void writeStderrLine(const QString &message, const QString &prefix)
{
    const QByteArray line = (prefix + message).toUtf8() + '\n';
    const char *data = line.constData();
    ssize_t left = line.size();
    // One write for the whole line; only a short write (a full pipe, a signal)
    // makes us continue with the rest.
    while (left > 0) {
        const ssize_t n = ::write(STDERR_FILENO, data, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        data += n;
        left -= n;
    }
}

void harnessExit(int status)
{
    std::fflush(stdout);
    std::fflush(stderr);
#ifdef QUORVEL_LEAK_CHECK
    // _exit skips the leak checker's exit hook; a sanitizer build checks here
    // so the self-tests' runs are checked too (a leak exits with its own code).
    __lsan_do_leak_check();
#endif
    ::_exit(status);
}
