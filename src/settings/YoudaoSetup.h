#pragma once
// The Youdao rows of the AI page: the optional application key (settings),
// the optional application secret (Secret Service) and a translation test
// through the same client the result panel uses.
#include <QWidget>
#include <memory>

class ConnectionTestRow;
class QLineEdit;
class SecretField;
class SettingsManager;
class YoudaoTranslateClient;

class YoudaoSetup : public QWidget
{
    Q_OBJECT
public:
    YoudaoSetup(SettingsManager &manager, std::shared_ptr<YoudaoTranslateClient> client, QWidget *parent = nullptr);

    void runYoudaoTest();

    QLineEdit *appKeyField() const { return m_appKey; }
    SecretField *secretField() const { return m_secret; }
    ConnectionTestRow *testRow() const { return m_test; }

private:
    SettingsManager &m_manager;
    std::shared_ptr<YoudaoTranslateClient> m_client;
    QLineEdit *m_appKey;
    SecretField *m_secret;
    ConnectionTestRow *m_test;
};
