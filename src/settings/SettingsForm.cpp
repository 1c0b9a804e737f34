#include "settings/SettingsForm.h"

#include "ui/SystemStyle.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

SettingsFormSection::SettingsFormSection(const std::optional<QString> &header, QWidget *parent) : QWidget(parent)
{
    m_outer = new QVBoxLayout(this);
    m_outer->setContentsMargins(0, 0, 0, 0);
    m_outer->setSpacing(6);
    if (header) {
        auto *label = new QLabel(*header, this);
        label->setFont(SystemStyle::font(SystemStyle::TextStyle::subheadline, QFont::DemiBold));
        label->setAccessibleName(*header);
        m_outer->addWidget(label);
    }
    auto *box = new QFrame(this);
    box->setObjectName(QStringLiteral("settingsFormBox"));
    box->setFrameShape(QFrame::StyledPanel);
    m_rows = new QVBoxLayout(box);
    m_rows->setContentsMargins(12, 8, 12, 8);
    m_rows->setSpacing(8);
    m_outer->addWidget(box);
}

QWidget *SettingsFormSection::addRow(QWidget *label, QWidget *control)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->setSpacing(10);
    if (label)
        layout->addWidget(label, 1);
    else
        layout->addStretch(1);
    if (control)
        layout->addWidget(control, 0, Qt::AlignVCenter | Qt::AlignRight);
    m_rows->addWidget(row);
    return row;
}

QWidget *SettingsFormSection::addWideRow(QWidget *content)
{
    m_rows->addWidget(content);
    return content;
}

void SettingsFormSection::setFooter(const QString &text)
{
    if (!m_footer) {
        m_footer = new QLabel(this);
        m_footer->setWordWrap(true);
        m_footer->setFont(SystemStyle::font(SystemStyle::TextStyle::footnote));
        m_outer->addWidget(m_footer);
    }
    m_footer->setText(text);
    m_footer->setAccessibleName(text);
}

void SettingsFormSection::setFooterWidget(QWidget *widget)
{
    m_outer->addWidget(widget);
}

SettingsForm::SettingsForm(QWidget *parent) : QScrollArea(parent), m_content(new QWidget)
{
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    m_sections = new QVBoxLayout(m_content);
    m_sections->setContentsMargins(20, 16, 20, 16);
    m_sections->setSpacing(18);
    m_sections->addStretch(1);
    setWidget(m_content);
}

SettingsFormSection *SettingsForm::addSection(const std::optional<QString> &header)
{
    auto *section = new SettingsFormSection(header, m_content);
    m_sections->insertWidget(m_sections->count() - 1, section); // before the closing stretch
    return section;
}

int SettingsForm::sectionCount() const
{
    return m_sections->count() - 1;
}

void SettingsForm::removeSectionsFrom(int first)
{
    while (sectionCount() > first) {
        QLayoutItem *item = m_sections->takeAt(first);
        delete item->widget();
        delete item;
    }
}

QCheckBox *makeSwitch(const QString &accessibleName, bool on, QWidget *parent)
{
    auto *box = new QCheckBox(parent);
    box->setChecked(on);
    box->setAccessibleName(accessibleName);
    return box;
}

SettingsForm *installForm(QWidget *page)
{
    auto *outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *form = new SettingsForm(page);
    outer->addWidget(form);
    return form;
}
