#include "QuickStartWindow.h"

#include "core/Log.h"
#include "core/SettingsManager.h"
#include "core/UserDefaults.h"
#include "ui/Theme.h"
#include "ui/KeyCap.h"
#include "ui/SystemStyle.h"
#include "ui/ThemeButton.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int pageWidth = 440;

void setColor(QLabel *label, const QColor &color)
{
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, color);
    label->setPalette(p);
}

class ShortcutsBox : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 8, 8);
        QColor fill = Theme::text.resolve(this);
        fill.setAlphaF(0.05f);
        p.fillPath(path, fill);
    }
};

// The caps of an action's current key: the user's own, else the built-in one.
QStringList keyCaps(HotkeyAction action)
{
    QuickStartWindow &owner = QuickStartWindow::shared();
    const Hotkey key = owner.hotkeyFor ? owner.hotkeyFor(action).value_or(SettingsManager::defaultHotkey(action))
                                       : SettingsManager::defaultHotkey(action);
    return key.isCleared() ? QStringList{key.displayString()} : key.displayParts();
}

} // namespace

QList<QPair<QStringList, QString>> quickStartShortcutRows()
{
    return {
        {keyCaps(HotkeyAction::capture), QStringLiteral("区域截图 · 悬停自动拾取窗口")},
        {{QStringLiteral("R / H")}, QStringLiteral("截图中取色 · RGB / 十六进制")},
        {keyCaps(HotkeyAction::captureWithAI), QStringLiteral("OCR 识图 · 翻译")},
        {keyCaps(HotkeyAction::translateSelection), QStringLiteral("任意应用划词翻译")},
        {keyCaps(HotkeyAction::colorPicker), QStringLiteral("屏幕放大镜取色")},
    };
}

QuickStartView::QuickStartView(std::function<void(bool)> onClose, QWidget *parent)
    : OnboardingPage(pageWidth, parent), m_onClose(std::move(onClose))
{
    setAccessibleName(QStringLiteral("Quorvel 快速上手"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(28, 30, 28, 24);
    v->setSpacing(16);
    const QIcon icon = QApplication::windowIcon();
    if (!icon.isNull()) {
        auto *image = new QLabel(this);
        image->setPixmap(icon.pixmap(72, 72));
        image->setFixedSize(72, 72);
        v->addWidget(image, 0, Qt::AlignHCenter);
    }
    QLabel *title = makeText(QStringLiteral("快速上手"), 20, QFont::DemiBold, this);
    title->setAlignment(Qt::AlignHCenter);
    v->addWidget(title);
    QLabel *intro = makeText(QStringLiteral("Quorvel 已常驻系统托盘，这些默认快捷键开箱即用："), 13,
                             Theme::weightRegular, this);
    intro->setAlignment(Qt::AlignHCenter);
    setColor(intro, Theme::text55.resolve(this));
    v->addWidget(intro);

    auto *box = new ShortcutsBox(this);
    auto *rows = new QVBoxLayout(box);
    rows->setContentsMargins(14, 14, 14, 14);
    rows->setSpacing(10);
    // One cap per key of a combination; Linux names are longer than the
    // one-glyph modifiers, so the slot grows to the widest group (at least 84).
    const auto shortcutRows = quickStartShortcutRows();
    QList<QWidget *> keySlots;
    int slotWidth = 84;
    for (const auto &[caps, description] : shortcutRows) {
        auto *row = new QHBoxLayout;
        row->setSpacing(12);
        auto *slot = new QWidget(box);
        auto *slotLayout = new QHBoxLayout(slot);
        slotLayout->setContentsMargins(0, 0, 0, 0);
        auto *group = new KeyCapGroup(caps, slot);
        group->setAccessibleName(caps.join(QLatin1Char('+')));
        slotLayout->addWidget(group, 0, Qt::AlignCenter);
        slotWidth = std::max(slotWidth, group->sizeHint().width());
        keySlots << slot;
        row->addWidget(slot);
        QLabel *text = makeText(description, 13, Theme::weightRegular, box);
        text->setObjectName(QStringLiteral("shortcutDescription"));
        row->addWidget(text, 1);
        rows->addLayout(row);
    }
    for (QWidget *slot : std::as_const(keySlots))
        slot->setFixedWidth(slotWidth);
    v->addWidget(box);

    QLabel *footer = makeText(QStringLiteral("全部快捷键可在 设置 › 快捷键 中自定义"), 11, Theme::weightRegular, this);
    footer->setAlignment(Qt::AlignHCenter);
    // A step quieter than the intro above: the desktop's tertiary text.
    setColor(footer, SystemStyle::foreground(SystemStyle::Foreground::tertiary, effectiveAppearance(this)));
    v->addWidget(footer);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addStretch();
    m_start = new ThemeButton(QStringLiteral("开始使用"), QString(), ThemeButton::Kind::secondary, 14, this);
    m_try = new ThemeButton(QStringLiteral("截一张试试"), QString(), ThemeButton::Kind::primary, 14, this);
    buttons->addWidget(m_start);
    buttons->addWidget(m_try);
    buttons->addStretch();
    v->addLayout(buttons);
    // While the window follows a size change, the content stays at the top.
    v->addStretch(1);
    connect(m_start, &ThemeButton::clicked, this, [this] {
        if (m_onClose)
            m_onClose(false);
    });
    connect(m_try, &ThemeButton::clicked, this, [this] {
        if (m_onClose)
            m_onClose(true);
    });
    m_try->setFocus();
}

void QuickStartView::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        m_try->click();
        return;
    }
    OnboardingPage::keyPressEvent(event);
}

QuickStartWindow &QuickStartWindow::shared()
{
    static QuickStartWindow instance;
    return instance;
}

void QuickStartWindow::show(bool markSeen)
{
    if (isOpen())
        return;
    if (markSeen)
        UserDefaults::standard().setBool(UserDefaults::quickstartSeenKey, true);
    qCInfo(lcCapture) << "Quick start shown";
    QPointer<QuickStartWindow> self(this);
    auto *view = new QuickStartView([self](bool tryCapture) {
        if (self)
            self->close(tryCapture);
    });
    m_view = view;
    view->onSizeChange = [self](QSize size) {
        if (self)
            self->fitWindow(size, false, true);
    };
    present(view);
}

void QuickStartWindow::close(bool tryCapture)
{
    closeWindow();
    if (tryCapture && runTryItCapture) {
        // The window is gone before the capture freezes the screens.
        QTimer::singleShot(0, this, [this] {
            if (runTryItCapture)
                runTryItCapture();
        });
    }
}
