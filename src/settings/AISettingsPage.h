#pragma once
// The AI section of the settings window: target language, machine-translation
// engine (with the Youdao rows), automatic translation, and the AI provider.
#include "ocr/PanelTranslation.h"

#include <QWidget>
#include <memory>

class AIProviderSetup;
class QComboBox;
class QLabel;
class QVBoxLayout;
class SettingsManager;
class ThemeSegmented;
class YoudaoSetup;

class AISettingsPage : public QWidget
{
    Q_OBJECT
public:
    // The connection tests go through the result panel's own clients (tests
    // point them at a server on 127.0.0.1).
    AISettingsPage(SettingsManager &manager, PanelTranslationServices clients, QWidget *parent = nullptr);

    QComboBox *targetLanguagePicker() const { return m_language; }
    ThemeSegmented *enginePicker() const { return m_engine; }
    QLabel *systemEngineCaption() const { return m_systemCaption; }
    ThemeSegmented *autoTranslatePicker() const { return m_auto; }
    // Null while the engine is not Youdao.
    YoudaoSetup *youdaoSetup() const { return m_youdao; }
    AIProviderSetup *providerSetup() const { return m_provider; }

private:
    void showEngineRows();

    SettingsManager &m_manager;
    PanelTranslationServices m_clients;
    QComboBox *m_language;
    ThemeSegmented *m_engine;
    QLabel *m_systemCaption;
    QVBoxLayout *m_youdaoSlot;
    YoudaoSetup *m_youdao = nullptr;
    ThemeSegmented *m_auto;
    AIProviderSetup *m_provider;
};
