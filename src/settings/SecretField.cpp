#include "settings/SecretField.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

namespace {

// One background thread for every keyring call of the settings pages, so
// a write and the read after it happen in that order.
QThreadPool &keyringQueue()
{
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(1);
        p->setExpiryTimeout(-1);
        return p;
    }();
    return *pool;
}

} // namespace

SecretField::SecretField(const QString &placeholder, const QString &accessibleName, QWidget *parent)
    : QLineEdit(parent)
{
    setEchoMode(QLineEdit::Password);
    setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhHiddenText);
    setPlaceholderText(placeholder);
    setAccessibleName(accessibleName);
    setReadOnly(true);
    connect(this, &QLineEdit::editingFinished, this, &SecretField::commit);
}

SecretField::~SecretField()
{
    commit();
}

void SecretField::load(Reader reader, Writer writer)
{
    commit();
    m_writer = std::move(writer);
    m_loaded = false;
    setReadOnly(true);
    const int generation = ++m_generation;
    QPointer<SecretField> self(this);
    keyringQueue().start([self, generation, reader = std::move(reader)] {
        const QString value = reader().value_or(QString());
        QMetaObject::invokeMethod(
            qApp,
            [self, generation, value] {
                if (!self || generation != self->m_generation)
                    return; // the field went away, or a newer load replaced this one
                self->m_stored = value;
                self->setText(value);
                self->m_loaded = true;
                self->setReadOnly(false);
                emit self->valueLoaded();
            },
            Qt::QueuedConnection);
    });
}

void SecretField::commit()
{
    if (!m_loaded || !m_writer)
        return;
    const QString trimmed = text().trimmed();
    if (trimmed != text())
        setText(trimmed);
    if (trimmed == m_stored)
        return;
    m_stored = trimmed;
    const std::optional<QString> value = trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
    keyringQueue().start([writer = m_writer, value] { writer(value); });
}

void SecretField::hideEvent(QHideEvent *event)
{
    commit();
    QLineEdit::hideEvent(event);
}

void SecretField::waitForQueue()
{
    keyringQueue().waitForDone();
}
