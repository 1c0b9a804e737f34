#pragma once
// The grouped form every settings page is built from: sections, each with an
// optional header, a rounded box of rows (label on the left, control on the
// right) and an optional footer, in a vertical scroll area.
#include <QScrollArea>
#include <optional>

class QLabel;
class QVBoxLayout;
class SettingLabel;

class SettingsFormSection : public QWidget
{
    Q_OBJECT
public:
    SettingsFormSection(const std::optional<QString> &header, QWidget *parent = nullptr);

    // A row: the label, a gap, then the control on the trailing side.
    QWidget *addRow(QWidget *label, QWidget *control = nullptr);
    // A row whose content spans the whole width.
    QWidget *addWideRow(QWidget *content);
    void setFooter(const QString &text);
    void setFooterWidget(QWidget *widget);
    QLabel *footer() const { return m_footer; }

private:
    QVBoxLayout *m_rows;
    QVBoxLayout *m_outer;
    QLabel *m_footer = nullptr;
};

class SettingsForm : public QScrollArea
{
    Q_OBJECT
public:
    explicit SettingsForm(QWidget *parent = nullptr);

    SettingsFormSection *addSection(const std::optional<QString> &header = std::nullopt);
    // Removes the sections from `first` on (pages that rebuild their lower part).
    void removeSectionsFrom(int first);
    int sectionCount() const;

private:
    QWidget *m_content;
    QVBoxLayout *m_sections;
};

// A form filling the whole page (the usual first line of a page's constructor).
SettingsForm *installForm(QWidget *page);

// A switch row control: a check box with an accessible name.
class QCheckBox;
QCheckBox *makeSwitch(const QString &accessibleName, bool on, QWidget *parent = nullptr);
