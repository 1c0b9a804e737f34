#include "Log.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <cstdio>
#include <unistd.h>

#include "core/HarnessText.h"
#include "platform/XdgPaths.h"

// Category names read "<subsystem>.<Category>", e.g. "com.quorvel.Quorvel.Capture",
// so QT_LOGGING_RULES can select one area.
Q_LOGGING_CATEGORY(lcApp, "com.quorvel.Quorvel.App")
Q_LOGGING_CATEGORY(lcCapture, "com.quorvel.Quorvel.Capture")
Q_LOGGING_CATEGORY(lcHotkey, "com.quorvel.Quorvel.Hotkey")
Q_LOGGING_CATEGORY(lcAI, "com.quorvel.Quorvel.AI")
Q_LOGGING_CATEGORY(lcSettings, "com.quorvel.Quorvel.Settings")
Q_LOGGING_CATEGORY(lcTemplate, "com.quorvel.Quorvel.Template")
Q_LOGGING_CATEGORY(lcWatermark, "com.quorvel.Quorvel.Watermark")

namespace Log {
namespace {

struct Sink {
    QMutex mutex;
    QFile file;
    QString path;
    bool toStderr = false;
};

Sink &sink()
{
    static Sink s;
    return s;
}

const char *levelName(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg: return "debug";
    case QtInfoMsg: return "info";
    case QtWarningMsg: return "warning";
    case QtCriticalMsg: return "error";
    case QtFatalMsg: return "fatal";
    }
    return "info";
}

// "com.quorvel.Quorvel.Capture" → "Capture"; Qt's own categories stay whole.
QByteArray shortCategory(const char *category)
{
    QByteArray c(category ? category : "default");
    const QByteArray prefix = QByteArray(subsystem) + '.';
    return c.startsWith(prefix) ? c.mid(prefix.size()) : c;
}

void handler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    const QByteArray line = QDateTime::currentDateTime().toString(Qt::ISODateWithMs).toUtf8() + ' ' + levelName(type)
                            + " [" + shortCategory(context.category) + "] " + message.toUtf8() + '\n';
    Sink &s = sink();
    {
        QMutexLocker lock(&s.mutex);
        if (s.file.isOpen()) {
            s.file.write(line);
            s.file.flush();
        }
        if (s.toStderr) {
            fwrite(line.constData(), 1, size_t(line.size()), stderr);
            fflush(stderr);
        }
    }
    if (type == QtFatalMsg)
        abort();
}

} // namespace

void install()
{
    Sink &s = sink();
    {
        QMutexLocker lock(&s.mutex);
        // stderr belongs to the developer harness's result lines unless a
        // person is watching it and no harness variable is set.
        s.toStderr = isatty(STDERR_FILENO) == 1 && !harnessVariablesPresent();
        const QString dir = XdgPaths::appStateDir();
        if (QDir().mkpath(dir)) {
            s.file.setFileName(dir + QStringLiteral("/quorvel.log"));
            // Start fresh when the log has grown large; one run's lines are
            // what a bug report needs.
            const bool tooBig = s.file.exists() && s.file.size() > 4 * 1024 * 1024;
            if (s.file.open(QIODevice::WriteOnly | QIODevice::Text | (tooBig ? QIODevice::Truncate : QIODevice::Append)))
                s.path = s.file.fileName();
        }
    }
    qInstallMessageHandler(handler);
}

QString logFilePath()
{
    QMutexLocker lock(&sink().mutex);
    return sink().path;
}

} // namespace Log
