#pragma once
// The screenshot page: image format of new captures, the save folder and the
// countdown of the delayed capture.
#include "settings/SettingsContext.h"

#include <QWidget>

class QLabel;
class ThemeSegmented;

class ScreenshotSettingsPage : public QWidget
{
    Q_OBJECT
public:
    explicit ScreenshotSettingsPage(const SettingsContext &context, QWidget *parent = nullptr);

    // Opens the folder chooser at the stored folder and stores the choice.
    void chooseSaveFolder();

    ThemeSegmented *formatPicker() const { return m_format; }
    ThemeSegmented *delayPicker() const { return m_delay; }
    QLabel *folderLabel() const { return m_folder; }

private:
    void sync();

    SettingsContext m_context;
    ThemeSegmented *m_format;
    ThemeSegmented *m_delay;
    QLabel *m_folder;
};
