#include "settings/ConnectionTestRow.h"

#include "ui/InlineTestResult.h"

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
    row->addWidget(m_button, 0, Qt::AlignVCenter);
    m_result = new InlineTestResult(true, QString(), this);
    m_result->hide();
    row->addWidget(m_result, 1, Qt::AlignVCenter);
    row->addStretch(0);
}

void ConnectionTestRow::start(Probe probe)
{
    if (m_testing)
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

void ConnectionTestRow::setTesting(bool testing)
{
    m_testing = testing;
    m_button->setEnabled(!testing);
    m_button->setText(testing ? QStringLiteral("测试中…") : m_title);
    m_button->setAccessibleName(m_button->text());
}

void ConnectionTestRow::showOutcome(const ConnectionTestOutcome &outcome)
{
    m_result->setResult(outcome.success, outcome.message);
    m_result->setAccessibleName(outcome.message);
    m_result->show();
}
