#include "settings/CustomFieldsSection.h"

#include "core/SettingsManager.h"
#include "core/SymbolIcon.h"
#include "settings/DecorPageParts.h"
#include "settings/SettingsForm.h"
#include "ui/SystemStyle.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

CustomFieldsSection::CustomFieldsSection(SettingsManager &settings, SettingsFormSection *section, QObject *parent)
    : QObject(parent), m_settings(settings)
{
    m_rowsHost = new QWidget;
    m_rowsLayout = new QVBoxLayout(m_rowsHost);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(6);
    section->addWideRow(m_rowsHost);
    QPushButton *add = addItemButton(QStringLiteral("添加字段"));
    section->addWideRow(add);
    section->setFooter(QStringLiteral("模板与水印文本中以 {{名称}} 引用；与内置的 日期 / 时间 / 用户名 / 设备名称 一起解析。"));
    connect(add, &QPushButton::clicked, this, &CustomFieldsSection::addField);
    connect(&m_settings, &SettingsManager::changed, this, &CustomFieldsSection::sync);
    sync();
}

void CustomFieldsSection::addField()
{
    m_settings.update([](AppSettings &s) { s.customFields.append(CustomField{QUuid::createUuid(), {}, {}}); });
}

void CustomFieldsSection::setName(const QString &name, const QUuid &id)
{
    setText(&CustomField::name, name, id);
}

void CustomFieldsSection::setValue(const QString &value, const QUuid &id)
{
    setText(&CustomField::value, value, id);
}

void CustomFieldsSection::setText(QString CustomField::*member, const QString &text, const QUuid &id)
{
    // Only a field that still exists is written: no write, no notification otherwise.
    const auto &fields = m_settings.settings().customFields;
    const auto it = std::find_if(fields.cbegin(), fields.cend(), [&id](const CustomField &f) { return f.id == id; });
    if (it == fields.cend())
        return;
    const qsizetype index = it - fields.cbegin();
    m_settings.update([index, member, &text](AppSettings &s) { s.customFields[index].*member = text; });
}

void CustomFieldsSection::removeField(const QUuid &id)
{
    m_settings.update([&id](AppSettings &s) {
        s.customFields.removeIf([&id](const CustomField &f) { return f.id == id; });
    });
}

void CustomFieldsSection::sync()
{
    const QList<CustomField> &fields = m_settings.settings().customFields;
    bool sameIds = m_rows.size() == fields.size();
    for (qsizetype i = 0; sameIds && i < fields.size(); ++i)
        sameIds = m_rows.at(i).id == fields.at(i).id;
    if (!sameIds) {
        // Later: the remove button that led here is still inside its click.
        for (const Row &row : std::as_const(m_rows)) {
            m_rowsLayout->removeWidget(row.widget);
            row.widget->hide();
            row.widget->deleteLater();
        }
        m_rows.clear();
        for (const CustomField &field : fields) {
            Row row{field.id, new QWidget(m_rowsHost), nullptr, nullptr, nullptr};
            auto *layout = new QHBoxLayout(row.widget);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setSpacing(8);
            row.name = new QLineEdit(row.widget);
            row.name->setPlaceholderText(QStringLiteral("名称（如 网址）"));
            row.name->setAccessibleName(QStringLiteral("名称"));
            row.name->setFixedWidth(160);
            row.value = new QLineEdit(row.widget);
            row.value->setPlaceholderText(QStringLiteral("内容（如 https://example.com）"));
            row.value->setAccessibleName(QStringLiteral("内容"));
            row.remove = new QToolButton(row.widget);
            row.remove->setAutoRaise(true);
            row.remove->setIcon(SymbolIcon::icon(QStringLiteral("minus.circle"),
                                                 SystemStyle::foreground(SystemStyle::Foreground::secondary,
                                                                         systemAppearance())));
            row.remove->setToolTip(QStringLiteral("删除"));
            row.remove->setAccessibleName(QStringLiteral("删除"));
            layout->addWidget(row.name);
            layout->addWidget(row.value, 1);
            layout->addWidget(row.remove);
            const QUuid id = field.id;
            // textEdited, not textChanged: filling a field from the settings must not write back.
            connect(row.name, &QLineEdit::textEdited, this, [this, id](const QString &t) { setName(t, id); });
            connect(row.value, &QLineEdit::textEdited, this, [this, id](const QString &t) { setValue(t, id); });
            connect(row.remove, &QToolButton::clicked, this, [this, id] { removeField(id); });
            m_rowsLayout->addWidget(row.widget);
            m_rows << row;
        }
    }
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (m_rows.at(i).name->text() != fields.at(i).name)
            m_rows.at(i).name->setText(fields.at(i).name);
        if (m_rows.at(i).value->text() != fields.at(i).value)
            m_rows.at(i).value->setText(fields.at(i).value);
    }
}
