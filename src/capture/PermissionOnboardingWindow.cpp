#include "PermissionOnboardingWindow.h"

#include "capture/ScreenCapturePermission.h"
#include "core/Log.h"
#include "core/SymbolIcon.h"
#include "core/UserDefaults.h"
#include "ui/Theme.h"
#include "ui/ThemeButton.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

constexpr int pageWidth = 480;

QColor secondary(const QWidget *w)
{
    return Theme::text55.resolve(w);
}

void setColor(QLabel *label, const QColor &color)
{
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, color);
    label->setPalette(p);
}

// A rounded box: filled (the steps) or outlined (the situation box).
class RoundedBox : public QWidget
{
public:
    RoundedBox(bool filled, QWidget *parent) : QWidget(parent), m_filled(filled) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        if (m_filled) {
            QColor fill = Theme::text.resolve(this);
            fill.setAlphaF(0.05f);
            p.fillPath(path, fill);
        } else {
            p.setPen(QPen(Theme::text16.resolve(this), 1));
            p.drawPath(path);
        }
    }

private:
    bool m_filled;
};

// The step number in an accent circle.
class StepBadge : public QWidget
{
public:
    StepBadge(int n, QWidget *parent) : QWidget(parent), m_n(n) { setFixedSize(20, 20); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Theme::accent.resolve(this));
        p.drawEllipse(rect());
        p.setPen(Qt::white);
        p.setFont(Theme::font(11, QFont::DemiBold));
        p.drawText(rect(), Qt::AlignCenter, QString::number(m_n));
    }

private:
    int m_n;
};

QWidget *stepRow(int n, const QString &title, const QString &detail, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(10);
    h->addWidget(new StepBadge(n, row), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(OnboardingPage::makeText(title, 13, Theme::weightMedium, row));
    QLabel *d = OnboardingPage::makeText(detail, 11, Theme::weightRegular, row);
    setColor(d, secondary(row));
    texts->addWidget(d);
    h->addLayout(texts, 1);
    return row;
}

} // namespace

std::function<bool()> &PermissionOnboardingWindow::probe()
{
    static std::function<bool()> f = [] { return ScreenCapturePermission::preflight(); };
    return f;
}

PermissionOnboardingView::PermissionOnboardingView(bool previewDenied, std::function<void()> onClose, QWidget *parent)
    : OnboardingPage(pageWidth, parent), m_previewDenied(previewDenied), m_onClose(std::move(onClose))
{
    setAccessibleName(QStringLiteral("欢迎使用 Quorvel"));
    m_granted = previewDenied ? false : PermissionOnboardingWindow::probe()();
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
    QLabel *title = makeText(QStringLiteral("欢迎使用 Quorvel"), 20, QFont::DemiBold, this);
    title->setAlignment(Qt::AlignHCenter);
    v->addWidget(title);
    m_content = new QVBoxLayout;
    m_content->setSpacing(16);
    v->addLayout(m_content);
    // While the window follows a size change, the content stays at the top.
    v->addStretch(1);
    rebuild();

    m_timer.setInterval(2000);
    connect(&m_timer, &QTimer::timeout, this, &PermissionOnboardingView::pollPermission);
    m_timer.start();
}

void PermissionOnboardingView::rebuild()
{
    if (m_state) {
        m_state->hide();
        m_state->deleteLater();
    }
    m_primary = m_continue = m_later = nullptr;
    m_situationBox = nullptr;
    m_state = new QWidget(this);
    auto *v = new QVBoxLayout(m_state);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(16);

    if (m_granted) {
        auto *head = new QVBoxLayout;
        head->setSpacing(6);
        auto *okRow = new QHBoxLayout;
        okRow->setSpacing(6);
        auto *symbol = new QLabel(m_state);
        symbol->setPixmap(SymbolIcon::pixmap(QStringLiteral("checkmark.circle.fill"), 16, Theme::accent.resolve(this),
                                             devicePixelRatioF()));
        QLabel *ok = makeText(QStringLiteral("截图与录屏已可用"), 13, Theme::weightMedium, m_state);
        ok->setWordWrap(false);
        setColor(ok, Theme::accent.resolve(this));
        okRow->addStretch();
        okRow->addWidget(symbol);
        okRow->addWidget(ok);
        okRow->addStretch();
        head->addLayout(okRow);
        // Every capture reads the screen anew, so the running Quorvel can
        // capture at once: no restart to ask for.
        QLabel *hint = makeText(QStringLiteral("Quorvel 已能读取屏幕画面，现在就可以截图。"), 13, Theme::weightRegular, m_state);
        setColor(hint, secondary(this));
        hint->setAlignment(Qt::AlignHCenter);
        head->addWidget(hint);
        v->addLayout(head);
        m_continue = new ThemeButton(QStringLiteral("继续"), QString(), ThemeButton::Kind::primary, 14, m_state);
        connect(m_continue, &ThemeButton::clicked, this, [this] {
            if (m_onClose)
                m_onClose();
        });
        v->addWidget(m_continue, 0, Qt::AlignHCenter);
    } else {
        QLabel *intro = makeText(
            QStringLiteral("截图与录屏需要读取屏幕画面——Quorvel 目前只能在 X11 会话中做到这一点。"
                           "你的所有截图和录屏都只保存在本机，不会上传任何画面。"),
            13, Theme::weightRegular, m_state);
        setColor(intro, secondary(this));
        v->addWidget(intro);

        auto *steps = new RoundedBox(true, m_state);
        auto *sv = new QVBoxLayout(steps);
        sv->setContentsMargins(14, 14, 14, 14);
        sv->setSpacing(12);
        sv->addWidget(stepRow(1, QStringLiteral("保存手头的工作，注销当前会话"),
                              QStringLiteral("Wayland 会话不允许应用读取整个屏幕的画面"), steps));
        sv->addWidget(stepRow(2, QStringLiteral("在登录界面选择 X11（Xorg）会话"),
                              QStringLiteral("通常在登录按钮旁的齿轮菜单里，例如「GNOME on Xorg」"), steps));
        sv->addWidget(stepRow(3, QStringLiteral("在新的会话中打开 Quorvel"),
                              QStringLiteral("在 X11 会话中截图与录屏直接可用，无需其他设置"), steps));
        v->addWidget(steps);

        m_primary = new ThemeButton(QStringLiteral("重新检测"), QString(), ThemeButton::Kind::primary, 14, m_state);
        connect(m_primary, &ThemeButton::clicked, this, &PermissionOnboardingView::requestPermission);
        v->addWidget(m_primary, 0, Qt::AlignHCenter);

        if (m_requested || m_previewDenied) {
            auto *box = new RoundedBox(false, m_state);
            m_situationBox = box;
            auto *bv = new QVBoxLayout(box);
            bv->setContentsMargins(12, 12, 12, 12);
            bv->setSpacing(8);
            bv->addWidget(makeText(QStringLiteral("已经在 X11 会话中，这里却一直没反应？"), 12, Theme::weightMedium, box));
            QLabel *body = makeText(
                QStringLiteral("请确认 Quorvel 是在当前的 X11 会话里启动的（环境变量 DISPLAY 指向这块屏幕），"
                               "并且 X 服务器允许它读取屏幕。这里每 2 秒自动检测，能读取时会立即显示。"),
                11, Theme::weightRegular, box);
            setColor(body, secondary(this));
            bv->addWidget(body);
            v->addWidget(box);
        }

        m_later = new ThemeButton(QStringLiteral("稍后设置"), QString(), ThemeButton::Kind::ghost, 11, m_state);
        connect(m_later, &ThemeButton::clicked, this, [this] {
            if (m_onClose)
                m_onClose();
        });
        v->addWidget(m_later, 0, Qt::AlignHCenter);
    }
    m_content->addWidget(m_state);
    if (m_primary)
        m_primary->setFocus();
    else if (m_continue)
        m_continue->setFocus();
}

void PermissionOnboardingView::keyPressEvent(QKeyEvent *event)
{
    // Return presses the primary button of the state shown.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (m_continue)
            m_continue->click();
        else if (m_primary)
            m_primary->click();
        return;
    }
    OnboardingPage::keyPressEvent(event);
}

void PermissionOnboardingView::showEvent(QShowEvent *event)
{
    OnboardingPage::showEvent(event);
    if (!m_resumeChecked) {
        m_resumeChecked = true;
        resumeAfterRelaunch();
    }
}

void PermissionOnboardingView::requestPermission()
{
    const bool wasRequested = m_requested;
    m_requested = true;
    if (PermissionOnboardingWindow::probe()()) {
        pollPermission();
        return;
    }
    if (!wasRequested)
        rebuild();
}

void PermissionOnboardingView::pollPermission()
{
    if (m_granted)
        return;
    if (!PermissionOnboardingWindow::probe()())
        return;
    m_granted = true;
    qCInfo(lcCapture) << "Onboarding: screen readable";
    rebuild();
    if (QWidget *w = window()) {
        w->raise();
        w->activateWindow();
    }
}

void PermissionOnboardingView::resumeAfterRelaunch()
{
    if (m_granted)
        return;
    UserDefaults &defaults = UserDefaults::standard();
    if (!defaults.boolValue(UserDefaults::permissionAutoResumeKey))
        return;
    defaults.remove(UserDefaults::permissionAutoResumeKey);
    requestPermission();
}

PermissionOnboardingWindow &PermissionOnboardingWindow::shared()
{
    static PermissionOnboardingWindow instance;
    return instance;
}

void PermissionOnboardingWindow::show(bool previewDenied)
{
    if (isOpen())
        return;
    QPointer<PermissionOnboardingWindow> self(this);
    auto *view = new PermissionOnboardingView(previewDenied, [self] {
        if (self)
            self->close();
    });
    m_view = view;
    view->onSizeChange = [self](QSize size) {
        if (self)
            self->fitWindow(size, true, false);
    };
    present(view);
}

void PermissionOnboardingWindow::close()
{
    closeWindow();
}
