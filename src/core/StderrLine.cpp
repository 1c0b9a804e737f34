#include "core/StderrLine.h"

#include <QByteArray>
#include <cerrno>
#include <cstdio>
#include <unistd.h>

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
    ::_exit(status);
}
