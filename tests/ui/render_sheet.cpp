// Renders every control of the UI kit, light and dark side by side, into one
// PNG for review by eye. Not a test: run it on demand,
//     QT_QPA_PLATFORM=offscreen build/tests/ui/ui_render_sheet sheet.png
#include "ui/CheckerboardView.h"
#include "ui/ChromeBackground.h"
#include "ui/ColorPresetRow.h"
#include "ui/EmptyStateView.h"
#include "ui/HoverTip.h"
#include "ui/InlineTestResult.h"
#include "ui/KeyCap.h"
#include "ui/LinkRow.h"
#include "ui/MicroSectionTitle.h"
#include "ui/SettingLabel.h"
#include "ui/StatusTag.h"
#include "ui/SystemStyle.h"
#include "ui/Theme.h"
#include "ui/ThemeButton.h"
#include "ui/ThemeSegmented.h"
#include "ui/ThemeSlider.h"
#include "ui/ThemeTextField.h"
#include "ui/VisualEffectBackground.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QThread>
#include <QVBoxLayout>

namespace {

void hover(QWidget *w)
{
    QEnterEvent e(QPointF(2, 2), QPointF(2, 2), w->mapToGlobal(QPointF(2, 2)));
    QApplication::sendEvent(w, &e);
}

void spin(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
}

// A column of captioned rows on the palette's background.
class Column : public QWidget {
public:
    explicit Column(Appearance appearance)
    {
        setForcedAppearance(this, appearance);
        m_layout = new QVBoxLayout(this);
        m_layout->setContentsMargins(24, 20, 24, 24);
        m_layout->setSpacing(10);
        auto *heading = new QLabel(appearance == Appearance::dark ? QStringLiteral("深色 dark")
                                                                  : QStringLiteral("浅色 light"));
        heading->setFont(Theme::font(16, Theme::weightMedium));
        QPalette pal = heading->palette();
        pal.setColor(QPalette::WindowText, Theme::text.resolve(appearance));
        heading->setPalette(pal);
        m_layout->addWidget(heading);
    }

    QHBoxLayout *row(const QString &caption)
    {
        auto *title = new MicroSectionTitle(caption);
        m_layout->addSpacing(4);
        m_layout->addWidget(title);
        auto *line = new QHBoxLayout;
        line->setSpacing(12);
        line->setContentsMargins(0, 0, 0, 0);
        m_layout->addLayout(line);
        return line;
    }
    void finish() { m_layout->addStretch(1); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), Theme::background.resolve(this));
    }

private:
    QVBoxLayout *m_layout;
};

struct Built {
    QList<ThemeButton *> hovered;
    QList<ThemeButton *> pressed;
    ThemeButton *focused = nullptr;
    ThemeTextField *focusedField = nullptr;
    ThemeTextField *hoveredField = nullptr;
    QWidget *tipped = nullptr;
};

Built fill(Column *c)
{
    Built b;
    using Kind = ThemeButton::Kind;
    const QList<std::pair<Kind, QString>> kinds{{Kind::primary, QStringLiteral("完成")},
                                                {Kind::secondary, QStringLiteral("取消")},
                                                {Kind::ghost, QStringLiteral("更多")},
                                                {Kind::destructive, QStringLiteral("删除")}};
    QHBoxLayout *rest = c->row(QStringLiteral("ThemeButton at rest"));
    for (const auto &[kind, title] : kinds)
        rest->addWidget(new ThemeButton(title, {}, kind, 13));
    rest->addWidget(new ThemeButton(QStringLiteral("复制"), QStringLiteral("doc.on.doc"), Kind::secondary, 13));
    rest->addStretch(1);

    QHBoxLayout *states = c->row(QStringLiteral("hovered · pressed · focused"));
    for (const auto &[kind, title] : kinds) {
        auto *h = new ThemeButton(title, {}, kind, 13);
        states->addWidget(h);
        b.hovered << h;
    }
    auto *pressed = new ThemeButton(QStringLiteral("按下"), {}, Kind::primary, 13);
    states->addWidget(pressed);
    b.pressed << pressed;
    b.focused = new ThemeButton(QStringLiteral("焦点"), QStringLiteral("checkmark"), Kind::secondary, 13);
    states->addSpacing(4);
    states->addWidget(b.focused);
    states->addStretch(1);

    QHBoxLayout *fields = c->row(QStringLiteral("ThemeTextField: empty · hovered · focused"));
    fields->addWidget(new ThemeTextField(QStringLiteral("搜索历史"), {}, QStringLiteral("magnifyingglass")));
    b.hoveredField = new ThemeTextField(QStringLiteral("API Key"), QStringLiteral("sk-123456"));
    fields->addWidget(b.hoveredField);
    b.focusedField = new ThemeTextField(QStringLiteral("名称"), QStringLiteral("Quorvel 截图"));
    fields->addWidget(b.focusedField);

    QHBoxLayout *seg = c->row(QStringLiteral("ThemeSegmented: regular · compact · one · none selected"));
    seg->addWidget(new ThemeSegmented({{0, QStringLiteral("描边")}, {1, QStringLiteral("填充")}, {2, QStringLiteral("虚线")}},
                                      1, 12, false));
    seg->addWidget(new ThemeSegmented({{0, QStringLiteral("PNG")}, {1, QStringLiteral("JPEG")}, {2, QStringLiteral("TIFF")}},
                                      0, 11, true));
    seg->addWidget(new ThemeSegmented({{0, QStringLiteral("唯一")}}, 0, 12, false));
    seg->addWidget(new ThemeSegmented({{0, QStringLiteral("小")}, {1, QStringLiteral("大")}}, 9, 12, false));
    seg->addStretch(1);

    QHBoxLayout *sliders = c->row(QStringLiteral("ThemeSlider: 0 · 50 · 100 · equal bounds"));
    for (double v : {0.0, 50.0, 100.0})
        sliders->addWidget(new ThemeSlider(v, 0, 100));
    sliders->addWidget(new ThemeSlider(3, 3, 3));

    QHBoxLayout *chrome = c->row(QStringLiteral("chrome: bar · panel · visual effect · checkerboard · tip"));
    auto *bar = new ChromePanel(Theme::barChrome, 10);
    bar->setFill(Theme::surface.withOpacity(0.96));
    bar->setFixedSize(QSize(120, 44) + QSize(chromeShadowMargins(Theme::barChrome).left() * 2,
                                            chromeShadowMargins(Theme::barChrome).top()
                                                + chromeShadowMargins(Theme::barChrome).bottom()));
    chrome->addWidget(bar);
    auto *panel = new ChromePanel(Theme::panelChrome, 14);
    panel->setFill(Theme::surface.withOpacity(0.97));
    const QMargins pm = chromeShadowMargins(Theme::panelChrome);
    panel->setFixedSize(120 + pm.left() + pm.right(), 44 + pm.top() + pm.bottom());
    auto *panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(10, 8, 10, 8);
    panelLayout->addWidget(new MicroSectionTitle(QStringLiteral("识别结果")));
    chrome->addWidget(panel);
    auto *effect = new VisualEffectBackground;
    effect->setFixedSize(60, 44);
    chrome->addWidget(effect);
    auto *board = new CheckerboardView;
    board->setFixedSize(60, 44);
    chrome->addWidget(board);
    auto *tipped = new ThemeButton(QStringLiteral("提示"), QStringLiteral("info.circle"), Kind::ghost, 13);
    chrome->addWidget(tipped, 0, Qt::AlignTop);
    setHoverTip(tipped, QStringLiteral("撤销 Ctrl+Z"));
    b.tipped = tipped;
    chrome->addStretch(1);

    QHBoxLayout *keys = c->row(QStringLiteral("KeyCapGroup · StatusTag"));
    keys->addWidget(new KeyCapGroup({QStringLiteral("Ctrl"), QStringLiteral("Super"), QStringLiteral("A")}));
    keys->addWidget(new KeyCapGroup({QStringLiteral("Alt"), QStringLiteral("Space")}));
    keys->addWidget(new StatusTag(QStringLiteral("默认"), true));
    keys->addWidget(new StatusTag(QStringLiteral("12 项"), false));
    keys->addWidget(new ColorPresetRow(QStringLiteral("#e05a5a"),
                                       {QStringLiteral("#E05A5A"), QStringLiteral("#E0B95A"), QStringLiteral("#6FBF8B"),
                                        QStringLiteral("#9184D9"), QStringLiteral("#FFFFFF"), QStringLiteral("无效")}));
    keys->addStretch(1);

    QHBoxLayout *labels = c->row(QStringLiteral("SettingLabel · LinkRow"));
    labels->addWidget(new SettingLabel(QStringLiteral("开机自启动"), QStringLiteral("登录后在后台运行，菜单栏显示图标")), 1);
    labels->addWidget(new LinkRow(QStringLiteral("打开保存文件夹"), QStringLiteral("~/Pictures/Quorvel")), 1);

    QHBoxLayout *results = c->row(QStringLiteral("InlineTestResult (two lines at most) · EmptyStateView"));
    auto *resultsColumn = new QVBoxLayout;
    resultsColumn->addWidget(new InlineTestResult(true, QStringLiteral("连接成功 · 延迟 312 ms")));
    auto *failed = new InlineTestResult(
        false, QStringLiteral("连接失败：服务器返回 401 Unauthorized\n请检查 API Key 是否正确\n第三行不应出现"));
    failed->setFixedWidth(250);
    resultsColumn->addWidget(failed);
    resultsColumn->addStretch(1);
    results->addLayout(resultsColumn, 1);
    results->addWidget(new EmptyStateView(QStringLiteral("photo"), QStringLiteral("暂无历史记录"),
                                          QStringLiteral("截图后会显示在这里")),
                       1);
    c->finish();
    return b;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("ui-sheet.png");

    QWidget sheet;
    auto *layout = new QHBoxLayout(&sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    QList<Built> built;
    QList<Column *> columns;
    for (Appearance a : {Appearance::light, Appearance::dark}) {
        auto *column = new Column(a);
        built << fill(column);
        columns << column;
        layout->addWidget(column);
    }
    for (Column *c : columns) // overlays for the tips, one per column
        new HoverTipOverlay(c);
    sheet.resize(1400, sheet.sizeHint().height());
    sheet.show();
    QApplication::setActiveWindow(&sheet);
    spin(50);

    QList<QImage> bubbles;
    QList<QPoint> bubbleAt;
    for (int i = 0; i < built.size(); ++i) {
        Built &b = built[i];
        for (ThemeButton *h : b.hovered)
            hover(h);
        for (ThemeButton *p : b.pressed)
            p->setDown(true);
        hover(b.hoveredField);
        // Show the tip, grab its bubble, and let it go again.
        hover(b.tipped);
        spin(HoverTipOverlay::kDelayMs + 150);
        if (HoverTipOverlay *overlay = HoverTipOverlay::of(b.tipped); overlay && overlay->bubble()) {
            bubbles << overlay->bubble()->grab().toImage();
            bubbleAt << sheet.mapFromGlobal(overlay->bubble()->pos());
        }
    }
    // Keyboard focus can sit in one place only: a field in the light column,
    // a button in the dark one.
    built[0].focusedField->setFocus(Qt::TabFocusReason);
    spin(30);
    QImage light = sheet.grab().toImage();
    built[1].focused->setFocus(Qt::TabFocusReason);
    spin(30);
    QImage dark = sheet.grab().toImage();

    QImage img = light.copy();
    {
        QPainter p(&img);
        const QRect darkHalf = columns[1]->geometry();
        p.drawImage(darkHalf.topLeft(), dark, QRect(darkHalf.topLeft() * dark.devicePixelRatio(),
                                                    darkHalf.size() * dark.devicePixelRatio()));
        for (int i = 0; i < bubbles.size(); ++i)
            p.drawImage(bubbleAt[i], bubbles[i]);
    }
    if (!img.save(out)) {
        qCritical("could not write %s", qPrintable(out));
        return 1;
    }
    qInfo("wrote %s (%dx%d)", qPrintable(out), img.width(), img.height());
    return 0;
}
