#pragma once
// The connection-test row shared by the translation setups: a button that
// reads "测试中…" and is disabled while its test runs (one test at a time),
// and the outcome beside it.
#include <QPointer>
#include <QWidget>
#include <functional>

#include <QCoro/QCoroTask>

class InlineTestResult;
class QPushButton;

struct ConnectionTestOutcome {
    bool success = false;
    QString message;
};

// "连接成功（" + the first 20 characters of the reply + "）".
QString connectionSuccessMessage(const QString &reply);

class ConnectionTestRow : public QWidget
{
    Q_OBJECT
public:
    using Probe = std::function<QCoro::Task<ConnectionTestOutcome>()>;

    ConnectionTestRow(const QString &buttonTitle, QWidget *parent = nullptr);

    // Runs `probe` unless a test is already running.
    void start(Probe probe);
    bool isTesting() const { return m_testing; }
    // Drops the shown outcome (a provider change).
    void clearResult();
    // Whether what the test needs is there (a stored key still loading is
    // not): the button is enabled only when ready and not testing.
    void setReady(bool ready);
    bool isReady() const { return m_ready; }
    InlineTestResult *result() const { return m_result; }
    QPushButton *button() const { return m_button; }

signals:
    void finished();

private:
    void setTesting(bool testing);
    void showOutcome(const ConnectionTestOutcome &outcome);
    static QCoro::Task<> run(QPointer<ConnectionTestRow> row, Probe probe);

    QString m_title;
    QPushButton *m_button;
    InlineTestResult *m_result;
    bool m_testing = false;
    bool m_ready = true;
};
