#pragma once
// Collects the log lines written while it exists (category, level, text).
#include <QList>
#include <QString>
#include <QtGlobal>

struct LoggedLine {
    QtMsgType type;
    QString category;
    QString message;
};

class LogCapture {
public:
    LogCapture() : m_previous(qInstallMessageHandler(&LogCapture::handler)) { current() = this; }
    ~LogCapture()
    {
        current() = nullptr;
        qInstallMessageHandler(m_previous);
    }
    const QList<LoggedLine> &lines() const { return m_lines; }
    int count(const QString &fragment) const
    {
        int n = 0;
        for (const auto &l : m_lines)
            n += l.message.contains(fragment) ? 1 : 0;
        return n;
    }
    bool any(const QString &fragment) const { return count(fragment) > 0; }
    QString all() const
    {
        QString s;
        for (const auto &l : m_lines)
            s += l.category + QLatin1String(": ") + l.message + QLatin1Char('\n');
        return s;
    }

private:
    static LogCapture *&current()
    {
        static LogCapture *c = nullptr;
        return c;
    }
    static void handler(QtMsgType type, const QMessageLogContext &ctx, const QString &msg)
    {
        if (LogCapture *c = current())
            c->m_lines.append({type, QString::fromUtf8(ctx.category ? ctx.category : ""), msg});
    }
    QtMessageHandler m_previous;
    QList<LoggedLine> m_lines;
};
