#pragma once
// The AI sections of the AI page: the chat service for AI translation, its
// key (Secret Service, one item per provider), base URL, model, a connection
// test, and the translation prompt.
#include "core/AITypes.h"

#include <QWidget>
#include <memory>

class AIChatClient;
class ConnectionTestRow;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class SecretField;
class SettingsForm;
class SettingsManager;
class ThemeSegmented;

class AIProviderSetup : public QObject
{
    Q_OBJECT
public:
    // Adds its sections to `form` from section index `firstSection` on.
    AIProviderSetup(SettingsManager &manager, std::shared_ptr<AIChatClient> client, SettingsForm *form,
                    int firstSection, QObject *parent = nullptr);

    void selectProvider(AIProvider provider);
    void runAITest();

    ThemeSegmented *providerPicker() const { return m_provider; }
    SecretField *keyField() const { return m_key; }
    QLineEdit *baseURLField() const { return m_baseURL; }
    QLabel *baseURLWarning() const { return m_baseURLWarning; }
    QLineEdit *modelField() const { return m_model; }
    ConnectionTestRow *testRow() const { return m_test; }
    QPlainTextEdit *promptEditor() const { return m_prompt; }
    QPushButton *restoreDefaultButton() const { return m_restore; }

    static QString modelPlaceholder(AIProvider provider);

private:
    void build();
    void updatePromptChrome();

    SettingsManager &m_manager;
    std::shared_ptr<AIChatClient> m_client;
    SettingsForm *m_form;
    int m_firstSection;
    ThemeSegmented *m_provider = nullptr;
    SecretField *m_key = nullptr;
    QLineEdit *m_baseURL = nullptr;
    QLabel *m_baseURLWarning = nullptr;
    QLineEdit *m_model = nullptr;
    ConnectionTestRow *m_test = nullptr;
    QPlainTextEdit *m_prompt = nullptr;
    QLabel *m_promptPlaceholder = nullptr;
    QPushButton *m_restore = nullptr;
};
