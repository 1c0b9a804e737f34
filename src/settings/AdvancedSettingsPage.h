#pragma once
// The about page: who the app is (icon, name, version and build), the update
// check, and links to the website, a feedback mail and the data folder.
#include "settings/SettingsContext.h"

#include <QWidget>

class QCheckBox;
class QLabel;

class AdvancedSettingsPage : public QWidget
{
    Q_OBJECT
public:
    explicit AdvancedSettingsPage(const SettingsContext &context, QWidget *parent = nullptr);

    // "1.4.2 (57)"; "-" and "0" stand in for missing values.
    static QString versionLine(const QString &version, const QString &build);

    QLabel *versionLabel() const { return m_version; }

private:
    SettingsContext m_context;
    QLabel *m_version;
};
