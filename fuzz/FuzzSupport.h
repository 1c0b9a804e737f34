#pragma once
// Shared bits of the fuzz targets: a Qt application for the code that needs
// one (fonts, images), private XDG folders so nothing touches the user's
// files, and a crash on a failed read-back check (libFuzzer reports it).
#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

namespace fuzzsupport {

inline QByteArray bytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

// Offscreen GUI application with XDG folders in a temporary folder; call from
// LLVMFuzzerInitialize.
inline void startApplication(int *argc, char ***argv, bool gui)
{
    static QTemporaryDir home;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"})
        qputenv(name, (home.path() + QLatin1Char('/') + QLatin1String(name)).toUtf8());
    qputenv("QT_LOGGING_RULES", "*=false");
    if (gui)
        new QGuiApplication(*argc, *argv);
    else
        new QCoreApplication(*argc, *argv);
}

// A read-back that differs is a fault of ours: stop with a message.
#define FUZZ_CHECK(condition)                                                              \
    do {                                                                                   \
        if (!(condition)) {                                                                \
            std::fprintf(stderr, "read-back check failed: %s (%s:%d)\n", #condition,       \
                         __FILE__, __LINE__);                                              \
            std::abort();                                                                  \
        }                                                                                  \
    } while (0)

} // namespace fuzzsupport
