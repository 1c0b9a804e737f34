#pragma once
// The user's own text variables at the end of the template page: one row per
// field (name, value, remove) and "添加字段". Names and values are stored as
// typed; the settings manager trims them when it publishes the variables.
// Each keystroke is one settings write.
#include "core/AppSettings.h"

#include <QList>
#include <QObject>
#include <QUuid>

class QLineEdit;
class QToolButton;
class QVBoxLayout;
class QWidget;
class SettingsFormSection;
class SettingsManager;

class CustomFieldsSection : public QObject {
    Q_OBJECT
public:
    // Fills `section` (headed "自定义字段") and follows the settings.
    CustomFieldsSection(SettingsManager &settings, SettingsFormSection *section, QObject *parent = nullptr);

    void addField();
    void setName(const QString &name, const QUuid &id);
    void setValue(const QString &value, const QUuid &id);
    void removeField(const QUuid &id);

    struct Row
    {
        QUuid id;
        QWidget *widget;
        QLineEdit *name;
        QLineEdit *value;
        QToolButton *remove;
    };
    QList<Row> rows() const { return m_rows; }

private:
    void sync();
    void setText(QString CustomField::*member, const QString &text, const QUuid &id);

    SettingsManager &m_settings;
    QWidget *m_rowsHost;
    QVBoxLayout *m_rowsLayout;
    QList<Row> m_rows;
};
