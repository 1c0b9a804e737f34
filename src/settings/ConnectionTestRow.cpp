#include "settings/ConnectionTestRow.h"

#include "ui/InlineTestResult.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QTextBoundaryFinder>

QString connectionSuccessMessage(const QString &reply)
{
    // Characters as the reader sees them: an emoji or a combined letter is one.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, reply);
    int end = 0;
    for (int count = 0; count < 20 && end >= 0 && end < reply.size(); ++count) {
        finder.setPosition(end);
        end = finder.toNextBoundary();
    }
    if (end < 0)
        end = reply.size();
    return QStringLiteral("连接成功（") + reply.left(end) + QStringLiteral("）");
}

ConnectionTestRow::ConnectionTestRow(const QString &buttonTitle, QWidget *parent)
    : QWidget(parent), m_title(buttonTitle)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    m_button = new QPushButton(buttonTitle, this);
    m_button->setAccessibleName(buttonTitle);
    // As wide as its widest text: "测试中…" must not move what stands beside it.
    const QFontMetrics fm(m_button->font());
    const int textWidth = std::max(fm.horizontalAdvance(buttonTitle), fm.horizontalAdvance(QStringLiteral("测试中…")));
    m_button->setMinimumWidth(m_button->sizeHint().width() - fm.horizontalAdvance(buttonTitle) + textWidth);
    row->addWidget(m_button, 0, Qt::AlignVCenter);
    m_result = new InlineTestResult(true, QString(), this);
    // The row keeps its height while no outcome shows, so the page below
    // does not jump when one appears or goes.
    QSizePolicy keep = m_result->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    m_result->setSizePolicy(keep);
    m_result->hide();
    row->addWidget(m_result, 1, Qt::AlignVCenter);
    row->addStretch(0);
}

void ConnectionTestRow::start(Probe probe)
{
    if (m_testing || !m_ready)
        return;
    setTesting(true);
    m_result->hide();
    run(QPointer<ConnectionTestRow>(this), std::move(probe));
}

QCoro::Task<> ConnectionTestRow::run(QPointer<ConnectionTestRow> row, Probe probe)
{
    QCoro::Task<ConnectionTestOutcome> task = probe();
    const ConnectionTestOutcome outcome = co_await task;
    // The rows may have left the screen meanwhile; then nobody shows it.
    if (!row)
        co_return;
    row->showOutcome(outcome);
    row->setTesting(false);
    emit row->finished();
}

void ConnectionTestRow::clearResult()
{
    m_result->hide();
}

void ConnectionTestRow::setReady(bool ready)
{
    m_ready = ready;
    m_button->setEnabled(m_ready && !m_testing);
}

void ConnectionTestRow::setTesting(bool testing)
{
    m_testing = testing;
    // Disabling the focused button would hand the focus to the next control,
    // and the scroll area would scroll the page to it: the row holds the
    // focus meanwhile and gives it back.
    if (testing && m_button->hasFocus())
        setFocus(Qt::OtherFocusReason);
    m_button->setEnabled(m_ready && !testing);
    if (!testing && hasFocus())
        m_button->setFocus(Qt::OtherFocusReason);
    m_button->setText(testing ? QStringLiteral("测试中…") : m_title);
    m_button->setAccessibleName(m_button->text());
}

void ConnectionTestRow::showOutcome(const ConnectionTestOutcome &outcome)
{
    m_result->setResult(outcome.success, outcome.message);
    m_result->setAccessibleName(outcome.message);
    m_result->show();
}
