#include "ocr/SelectionTranslation.h"

#include "core/Log.h"
#include "core/ToastPresenter.h"
#include "ocr/AIResultWindowManager.h"

#include <QCoreApplication>
#include <QFuture>
#include <QPointer>
#include <QThread>

SelectionTranslation::SelectionTranslation(Reader read, Show show, Toast toast)
    : m_read(std::move(read)), m_show(std::move(show)), m_toast(std::move(toast))
{
}

SelectionTranslation &SelectionTranslation::shared()
{
    static SelectionTranslation *instance = new SelectionTranslation(
        [] { return readPrimarySelection(); }, [](const QString &text) { AIResultWindowManager::shared().show(text); },
        [](const QString &text, const QString &icon) { ToastPresenter::shared().show(text, icon); });
    return *instance;
}

SelectionTranslation::Identity SelectionTranslation::identityOf(const PrimarySelectionRead &read)
{
    Identity id;
    id.owner = read.owner;
    id.timestamp = read.timestamp;
    if (!read.timestamp)
        id.text = read.text.value_or(QString());
    return id;
}

void SelectionTranslation::translate()
{
    // Its own thread rather than the global pool: a hung owner holds it for
    // the read's deadline and must not queue behind (or hold up) other work.
    QThread *worker = QThread::create([this] {
        const PrimarySelectionRead read = m_read();
        QMetaObject::invokeMethod(qApp, [this, read] { handle(read); }, Qt::QueuedConnection);
    });
    QObject::connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start();
}

void SelectionTranslation::handle(const PrimarySelectionRead &read)
{
    const QString text = read.text.value_or(QString()).trimmed();
    const Identity identity = identityOf(read);
    const bool stale = m_lastTranslated && *m_lastTranslated == identity;
    if (text.isEmpty() || stale) {
        qCInfo(lcAI, stale ? "Selection translation: selection unchanged since its last translation"
                           : "Selection translation: no selected text");
        m_toast(QStringLiteral("未检测到选中文字"), QStringLiteral("text.cursor"));
        return;
    }
    m_lastTranslated = identity;
    m_show(text);
    qCInfo(lcAI, "Selection translated, %lld chars", qlonglong(text.toUcs4().size()));
}

void translateSelectedText()
{
    SelectionTranslation::shared().translate();
}
