#include "settings/ShortcutsSettingsPage.h"

#include "core/SettingsManager.h"
#include "core/SymbolIcon.h"
#include "settings/SettingsForm.h"
#include "settings/ShortcutRecorder.h"
#include "settings/ShortcutRules.h"
#include "ui/KeyCap.h"
#include "ui/SettingLabel.h"
#include "ui/SystemStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr const char *kActionProperty = "quorvelAction";
constexpr const char *kShownProperty = "quorvelShown";
constexpr const char *kRedProperty = "quorvelRed";

QColor red(const QWidget *w) { return SystemStyle::red(effectiveAppearance(w)); }

QLabel *symbolLabel(const QString &symbol, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setPixmap(SymbolIcon::icon(symbol, color).pixmap(18, 18));
    label->setFixedWidth(20);
    return label;
}

QLabel *caption(const QString &text, SystemStyle::Foreground level, QWidget *parent, std::optional<QColor> color = {})
{
    auto *label = new QLabel(text, parent);
    label->setFont(SystemStyle::font(SystemStyle::TextStyle::caption));
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, color.value_or(SystemStyle::foreground(level, effectiveAppearance(parent))));
    label->setPalette(p);
    return label;
}

// A flat button whose whole rectangle is clickable, holding caps or a caption.
// It is as large as what it holds (at least `minimum`): a push button sizes
// itself by its own text, which is empty here, and would squeeze the caps.
class ContentButton : public QPushButton
{
public:
    ContentButton(QSize minimum, QWidget *parent) : QPushButton(parent), m_minimum(minimum) {}
    QSize sizeHint() const override { return contentHint(layout() ? layout()->sizeHint() : QSize()); }
    QSize minimumSizeHint() const override { return contentHint(layout() ? layout()->minimumSize() : QSize()); }

private:
    QSize contentHint(QSize content) const { return content.expandedTo(m_minimum); }
    QSize m_minimum;
};

QPushButton *plainButton(const QString &accessibleName, QWidget *parent, QSize minimum = QSize(0, 22))
{
    auto *button = new ContentButton(minimum, parent);
    button->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setAccessibleName(accessibleName);
    auto *layout = new QHBoxLayout(button);
    layout->setContentsMargins(4, 0, 4, 0);
    layout->setSpacing(0);
    layout->addStretch(1);
    return button;
}

struct StaticItem
{
    QString icon, title, subtitle;
    QStringList keys;
};

QList<StaticItem> staticItems()
{
    using ShortcutRules::modifierName;
    const auto keyName = [](quint32 keyCode) { return Hotkey{keyCode, 0}.displayParts().last(); };
    const QString alt = modifierName(Hotkey::optionKey);
    const QString ctrl = modifierName(Hotkey::controlKey);
    return {
        {QStringLiteral("checkmark"), QStringLiteral("完成 / 取消"),
         QStringLiteral("双击选区空白处也可完成（文字/序号工具下双击用于编辑）；Esc 逐级退出"),
         {keyName(36), keyName(53)}},
        {QStringLiteral("arrow.up.and.down.and.arrow.left.and.right"), QStringLiteral("移动与微调"),
         QStringLiteral("空格 + 拖拽移动选区；方向键 1px 微调"), {keyName(49), QStringLiteral("←→↑↓")}},
        {QStringLiteral("paintpalette"), QStringLiteral("标注样式"),
         QStringLiteral("数字键切换颜色；%1 + 滚轮调整粗细").arg(alt), {QStringLiteral("1–5"), alt + QStringLiteral("滚轮")}},
        // Inside our own windows Command is Ctrl.
        {QStringLiteral("arrow.uturn.backward"), QStringLiteral("撤销 / 复制"),
         QStringLiteral("撤销上一个标注；复制截图到剪贴板"), {ctrl, QStringLiteral("Z"), ctrl, QStringLiteral("C")}},
    };
}
} // namespace

ShortcutsSettingsPage::ShortcutsSettingsPage(const SettingsContext &context, QWidget *parent)
    : QWidget(parent), m_context(context), m_recorder(new ShortcutRecorder(context, this))
{
    SettingsForm *form = installForm(this);

    m_rowsSection = form->addSection(QStringLiteral("全局快捷键"));
    m_rowsHost = new QWidget;
    m_rowsLayout = new QVBoxLayout(m_rowsHost);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(6);
    m_rowsSection->addWideRow(m_rowsHost);
    m_rowsSection->setFooter(QStringLiteral(
        "点击右侧组合键重新绑定；录制中按 Esc 表示不设置快捷键。「框选后」列为选区内单键：框选完成后直接按该字母触发，"
        "无需修饰键。点击字母可自定义（Esc 表示不设置；与其他动作重复时自动抢占）。"));

    auto *others = form->addSection(QStringLiteral("选区其他操作"));
    for (const StaticItem &item : staticItems()) {
        auto *row = new QWidget;
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 2, 0, 2);
        layout->setSpacing(10);
        layout->addWidget(symbolLabel(item.icon, SystemStyle::foreground(SystemStyle::Foreground::secondary,
                                                                          effectiveAppearance(this)), row));
        layout->addWidget(new SettingLabel(item.title, item.subtitle, row), 1);
        auto *caps = new KeyCapGroup(item.keys, row);
        caps->setAccessibleName(item.title);
        layout->addWidget(caps);
        others->addWideRow(row);
    }

    auto *reset = form->addSection();
    auto *resetButton = new QPushButton(QStringLiteral("恢复默认"));
    resetButton->setAccessibleName(QStringLiteral("恢复默认"));
    reset->addRow(new SettingLabel(QStringLiteral("重置全部快捷键"),
                                   QStringLiteral("与其他动作重复、或占用系统截图键 Print 时会标红")),
                  resetButton);
    connect(resetButton, &QPushButton::clicked, this, [this] {
        if (m_context.resetHotkeys)
            m_context.resetHotkeys(); // an armed recorder stays armed
        rebuildRows();
    });

    connect(m_recorder, &ShortcutRecorder::changed, this, &ShortcutsSettingsPage::rebuildRows);
    if (m_context.settings)
        connect(m_context.settings, &SettingsManager::changed, this, &ShortcutsSettingsPage::rebuildRows);
    rebuildRows();
}

ShortcutsSettingsPage::~ShortcutsSettingsPage()
{
    m_recorder->stopRecording(); // leaving the page disarms (and grabs again)
}

void ShortcutsSettingsPage::hideEvent(QHideEvent *event)
{
    m_recorder->stopRecording(); // the window was hidden
    QWidget::hideEvent(event);
}

void ShortcutsSettingsPage::rebuildRows()
{
    while (QLayoutItem *item = m_rowsLayout->takeAt(0)) {
        // Rebuilds often start from a click on a row's own button: let the old
        // rows go once that click has returned.
        if (QWidget *old = item->widget()) {
            old->hide();
            old->setParent(nullptr);
            old->deleteLater();
        }
        delete item;
    }
    SettingsManager *settings = m_context.settings;
    const auto hotkeyFor = [settings](HotkeyAction a) { return settings ? settings->hotkey(a) : Hotkey::cleared(); };
    const QSet<HotkeyAction> red = ShortcutRules::conflictingActions(hotkeyFor);
    const Appearance appearance = effectiveAppearance(this);
    const QColor secondary = SystemStyle::foreground(SystemStyle::Foreground::secondary, appearance);
    const QColor tertiary = SystemStyle::foreground(SystemStyle::Foreground::tertiary, appearance);

    for (HotkeyAction action : allHotkeyActions()) {
        const bool isRed = red.contains(action);
        auto *row = new QWidget(m_rowsHost);
        row->setProperty(kActionProperty, rawValue(action));
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 2, 0, 2);
        layout->setSpacing(10);
        layout->addWidget(symbolLabel(icon(action), isRed ? ::red(this) : secondary, row));
        auto *label = new SettingLabel(title(action), subtitle(action), row);
        if (isRed)
            label->setTitleColor(::red(this));
        layout->addWidget(label, 1);

        if (ShortcutRules::selectionLetterActions().contains(action)) {
            auto *box = new QHBoxLayout;
            box->setSpacing(4);
            box->setContentsMargins(0, 0, 6, 0);
            box->addWidget(caption(QStringLiteral("框选后"), SystemStyle::Foreground::secondary, row));
            auto *button = plainButton(title(action) + QStringLiteral(" 框选后字母"), row);
            button->setObjectName(QStringLiteral("letter-") + rawValue(action));
            QStringList shown;
            if (m_recorder->recordingSelectionAction() == action) {
                shown << QStringLiteral("按字母 · Esc 不设置");
                button->layout()->addWidget(caption(shown.first(), SystemStyle::Foreground::primary, button,
                                                    SystemStyle::accent()));
            } else if (const auto letter = settings ? settings->selectionKey(action) : std::nullopt) {
                shown << *letter;
                button->layout()->addWidget(new KeyCap(*letter, button));
            } else {
                shown << QStringLiteral("未设置");
                button->layout()->addWidget(caption(shown.first(), SystemStyle::Foreground::tertiary, button, tertiary));
            }
            button->setProperty(kShownProperty, shown);
            connect(button, &QPushButton::clicked, this, [this, action] { m_recorder->startRecordingSelection(action); });
            box->addWidget(button);
            layout->addLayout(box);
        } else if (action == HotkeyAction::capture) {
            auto *box = new QHBoxLayout;
            box->setSpacing(4);
            box->setContentsMargins(0, 0, 6, 0);
            box->addWidget(caption(QStringLiteral("取色"), SystemStyle::Foreground::secondary, row));
            auto *caps = new KeyCapGroup({QStringLiteral("R"), QStringLiteral("H")}, row);
            caps->setToolTip(QStringLiteral("截图时鼠标旁有放大镜：按 R 复制 RGB 色值，按 H 复制十六进制色值"));
            caps->setAccessibleName(QStringLiteral("取色"));
            box->addWidget(caps);
            layout->addLayout(box);
        }

        auto *button = plainButton(title(action) + QStringLiteral(" 快捷键"), row, QSize(72, 22));
        button->setObjectName(QStringLiteral("hotkey-") + rawValue(action));
        button->setToolTip(QStringLiteral("点击重新绑定"));
        QStringList shown;
        const Hotkey hotkey = hotkeyFor(action);
        if (m_recorder->recordingAction() == action) {
            shown << QStringLiteral("按下新组合键 · Esc 不设置");
            button->layout()->addWidget(
                caption(shown.first(), SystemStyle::Foreground::primary, button, SystemStyle::accent()));
        } else if (hotkey.isCleared()) {
            shown << QStringLiteral("未设置");
            button->layout()->addWidget(caption(shown.first(), SystemStyle::Foreground::tertiary, button, tertiary));
        } else {
            shown = hotkey.displayParts();
            button->layout()->addWidget(new KeyCapGroup(shown, button));
        }
        button->setProperty(kShownProperty, shown);
        button->setProperty(kRedProperty, isRed);
        connect(button, &QPushButton::clicked, this, [this, action] { m_recorder->startRecording(action); });
        layout->addWidget(button);
        m_rowsLayout->addWidget(row);
    }
}

QAbstractButton *ShortcutsSettingsPage::combinationButton(HotkeyAction action) const
{
    return findChild<QAbstractButton *>(QStringLiteral("hotkey-") + rawValue(action));
}

QAbstractButton *ShortcutsSettingsPage::letterButton(HotkeyAction action) const
{
    return findChild<QAbstractButton *>(QStringLiteral("letter-") + rawValue(action));
}

QStringList ShortcutsSettingsPage::shownCombination(HotkeyAction action) const
{
    const QAbstractButton *button = combinationButton(action);
    return button ? button->property(kShownProperty).toStringList() : QStringList();
}

bool ShortcutsSettingsPage::isShownRed(HotkeyAction action) const
{
    const QAbstractButton *button = combinationButton(action);
    return button && button->property(kRedProperty).toBool();
}
