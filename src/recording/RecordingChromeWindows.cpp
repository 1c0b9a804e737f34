#include "recording/RecordingChromeWindows.h"

#include "core/Log.h"
#include "platform/GlobalInputMonitor.h"
#include "platform/KeystrokeNames.h"
#include "platform/X11Desktop.h"
#include "platform/X11Shape.h"
#include "recording/RecordingChromeLayout.h"
#include "recording/RecordingHudView.h"
#include "recording/RecordingOverlayModels.h"
#include "ui/ChromeBackground.h"
#include "ui/Theme.h"

#include <QEasingCurve>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {
namespace L = RecordingChromeLayout;
const QString chromeTitle = QStringLiteral("quorvel.recording-chrome");
QColor danger() { return Theme::danger.resolve(Appearance::dark); }

QPoint screenOrigin(QScreen *screen)
{
    return screen ? screen->geometry().topLeft() : QPoint();
}

class BorderWindow : public QWidget
{
public:
    BorderWindow()
    {
        X11Desktop::makeToastWindow(this);
        setWindowTitle(chromeTitle);
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), danger()); }
};

class HudWindow : public QWidget
{
public:
    HudWindow()
    {
        // Clickable but never focused or moved: override-redirect, no activation.
        setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint
                       | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint);
        setAttribute(Qt::WA_ShowWithoutActivating);
        // Qt shows tooltips only over the active window, and this one never
        // becomes active: its buttons' tips would never show.
        setAttribute(Qt::WA_AlwaysShowToolTips);
        setFocusPolicy(Qt::NoFocus);
        setWindowTitle(chromeTitle);
        setAccessibleName(QStringLiteral("录制控制"));
    }
};

class OverlayWindow : public QWidget
{
public:
    explicit OverlayWindow(bool translucent)
    {
        X11Desktop::makeToastWindow(this);
        if (translucent) {
            setAttribute(Qt::WA_TranslucentBackground);
            setAttribute(Qt::WA_NoSystemBackground);
        }
    }
};
} // namespace

ClickRippleView::ClickRippleView(ClickRippleModel *model, bool fade, QWidget *parent)
    : QWidget(parent), m_model(model), m_fade(fade), m_animation(new QTimer(this))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // About the recording's own frame rate: smoother would not show in the video.
    m_animation->setInterval(33);
    connect(m_animation, &QTimer::timeout, this, &ClickRippleView::frame);
    connect(model, &ClickRippleModel::changed, this, [this] {
        if (m_model && !m_model->ripples().isEmpty() && !m_animation->isActive())
            m_animation->start();
        frame();
    });
}

void ClickRippleView::frame()
{
    if (!m_model || m_model->ripples().isEmpty())
        m_animation->stop();
    // Repaint only around the rings (this frame's and the last one's): the
    // window may cover the whole screen.
    QRegion rings;
    if (m_model)
        for (const ClickRippleModel::Ripple &r : m_model->ripples())
            rings += QRectF(r.center.x() - 24, r.center.y() - 24, 48, 48).toAlignedRect();
    update(rings + m_lastRings);
    m_lastRings = rings;
    if (!m_fade) {
        // No compositor: the window shows only the rings' pixels.
        QRegion shape;
        const qint64 now = m_model ? m_model->clockMs() : 0;
        if (m_model) {
            for (const ClickRippleModel::Ripple &r : m_model->ripples()) {
                const double t = QEasingCurve(QEasingCurve::OutCubic)
                                     .valueForProgress(std::min(1.0, (now - r.bornMs) / double(ClickRippleModel::animationMs)));
                const double d = 8 + (44 - 8) * t;
                const QRect outer = QRectF(r.center.x() - d / 2, r.center.y() - d / 2, d, d).toAlignedRect();
                shape += QRegion(outer, QRegion::Ellipse) - QRegion(outer.adjusted(3, 3, -3, -3), QRegion::Ellipse);
            }
        }
        QWidget *w = window();
        if (shape.isEmpty())
            w->hide();
        else {
            w->setMask(shape);
            w->show();
        }
    }
}

void ClickRippleView::paintEvent(QPaintEvent *)
{
    if (!m_model)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qint64 now = m_model->clockMs();
    for (const ClickRippleModel::Ripple &r : m_model->ripples()) {
        const double progress = std::min(1.0, (now - r.bornMs) / double(ClickRippleModel::animationMs));
        const double t = QEasingCurve(QEasingCurve::OutCubic).valueForProgress(progress);
        const double d = 8 + (44 - 8) * t;
        QColor c = danger();
        c.setAlphaF(m_fade ? 0.85 * (1 - t) : 1.0);
        p.setPen(QPen(c, 3));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(r.center.x() - d / 2 + 1.5, r.center.y() - d / 2 + 1.5, d - 3, d - 3));
    }
}

KeystrokeView::KeystrokeView(KeystrokeModel *model, bool translucent, QWidget *parent)
    : QWidget(parent), m_model(model), m_translucent(translucent), m_fade(new QVariantAnimation(this))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(model, &KeystrokeModel::changed, this, &KeystrokeView::sync);
    m_fade->setDuration(fadeMs);
    connect(m_fade, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { window()->setWindowOpacity(value.toDouble()); });
    connect(m_fade, &QVariantAnimation::finished, this, [this] {
        // Faded out and still nothing to show.
        if (capsuleRect().isEmpty())
            window()->hide();
    });
}

void KeystrokeView::fadeTo(double opacity)
{
    QWidget *w = window();
    if (m_fade->state() == QAbstractAnimation::Running && m_fade->endValue().toDouble() == opacity)
        return;
    m_fade->stop();
    m_fade->setStartValue(w->isVisible() ? w->windowOpacity() : 0.0);
    m_fade->setEndValue(opacity);
    m_fade->start();
}

static QFont keystrokeFont()
{
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setPixelSize(13);
    return f;
}

QRect KeystrokeView::capsuleRect() const
{
    const QString text = m_model ? m_model->text() : QString();
    if (text.isEmpty())
        return {};
    const QFontMetrics fm(keystrokeFont());
    const int w = std::min(width(), int(std::ceil(fm.horizontalAdvance(text) + 22.4)));
    const int h = int(std::ceil(fm.height() + 11.2));
    return QRect((width() - w) / 2, height() - h, w, h);
}

void KeystrokeView::sync()
{
    QWidget *w = window();
    const QRect capsule = capsuleRect();
    if (capsule.isEmpty()) {
        // Where a compositor blends windows the capsule fades out (and in
        // below); without one a window can only be there or not.
        if (m_translucent && w->isVisible())
            fadeTo(0);
        else
            w->hide();
        return;
    }
    if (!m_translucent) {
        QPainterPath path;
        path.addRoundedRect(QRectF(capsule), capsule.height() / 2.0, capsule.height() / 2.0);
        w->setMask(QRegion(path.toFillPolygon().toPolygon()));
        w->show();
    } else {
        if (!w->isVisible()) {
            w->setWindowOpacity(0);
            w->show();
        }
        fadeTo(1);
    }
    update();
}

void KeystrokeView::paintEvent(QPaintEvent *)
{
    const QRect capsule = capsuleRect();
    if (capsule.isEmpty())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(capsule), capsule.height() / 2.0, capsule.height() / 2.0);
    // Without a compositor there is nothing to blend with: the capsule is opaque.
    p.fillPath(path, (m_translucent ? Theme::background72 : Theme::background).resolve(Appearance::dark));
    p.setFont(keystrokeFont());
    p.setPen(Theme::text.resolve(Appearance::dark));
    p.drawText(capsule, Qt::AlignCenter, m_model->text());
}

RecordingChromeWindows::RecordingChromeWindows(const RecordingChromeRequest &request) : m_request(request)
{
    const QPoint origin = screenOrigin(request.screen);
    const QSize screenSize = request.screen ? request.screen->geometry().size() : QSize(1920, 1080);
    const double ratio = request.screen ? request.screen->devicePixelRatio() : 1.0;
    const bool composited = X11Desktop::compositorActive();

    // Border: a window over the ring's bounding box, cut to the ring itself.
    const L::Ring ring = L::borderRing(request.region.translated(origin), ratio);
    auto border = std::make_unique<BorderWindow>();
    const QRect logical(QPoint(int(std::floor(ring.outer.left() / ratio)), int(std::floor(ring.outer.top() / ratio))),
                        QPoint(int(std::ceil((ring.outer.right() + 1) / ratio)) - 1,
                               int(std::ceil((ring.outer.bottom() + 1) / ratio)) - 1));
    border->setGeometry(logical);
    border->winId();
    QList<QRect> sides;
    const QPoint device = X11Shape::deviceOrigin(border.get());
    for (const QRect &side : ring.sides)
        sides << side.translated(-device);
    X11Shape::setBoundingRects(border.get(), sides);
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        QRegion mask;
        for (const QRect &side : ring.sides)
            mask += QRect(side.topLeft() / ratio - logical.topLeft(), side.size() / ratio);
        border->setMask(mask);
    }
    border->show();
    m_border = std::move(border);

    // Heads-up display.
    if (request.screen) {
        auto hud = std::make_unique<HudWindow>();
        const bool translucent = setTranslucentWhereComposited(hud.get());
        auto *view = new RecordingHudView(request.hud, translucent ? 40 : 0, hud.get());
        view->onTogglePause = request.onTogglePause;
        view->onStop = request.onStop;
        view->onCancel = request.onCancel;
        auto *layout = new QVBoxLayout(hud.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(view);
        const QSize size = view->sizeHint();
        hud->resize(size);
        if (!translucent) {
            const QRect c = view->capsuleRect();
            QPainterPath path;
            path.addRoundedRect(QRectF(c), c.height() / 2.0, c.height() / 2.0);
            hud->setMask(QRegion(path.toFillPolygon().toPolygon()));
        }
        hud->move(L::hudOrigin(request.region, size, screenSize) + origin);
        hud->show();
        m_hud = std::move(hud);
    }

    if (request.showClicks) {
        m_rippleModel = std::make_unique<ClickRippleModel>();
        auto window = std::make_unique<OverlayWindow>(composited);
        auto *view = new ClickRippleView(m_rippleModel.get(), composited, window.get());
        window->setGeometry(request.region.translated(origin));
        view->setGeometry(window->rect());
        if (composited)
            window->show();
        m_ripples = std::move(window);
    }
    if (request.showKeystrokes) {
        m_keyModel = std::make_unique<KeystrokeModel>();
        auto window = std::make_unique<OverlayWindow>(composited);
        auto *view = new KeystrokeView(m_keyModel.get(), composited, window.get());
        window->setGeometry(L::keystrokeBar(request.region).translated(origin).toAlignedRect());
        view->setGeometry(window->rect());
        m_keys = std::move(window);
    }
    listen();
}

void RecordingChromeWindows::listen()
{
    GlobalInputMonitor &monitor = GlobalInputMonitor::shared();
    if (m_rippleModel) {
        const QRect region = m_request.region;
        const QPoint origin = screenOrigin(m_request.screen);
        ClickRippleModel *model = m_rippleModel.get();
        m_buttonListener = monitor.addListener(GlobalInputMonitor::buttonPresses, [model, region, origin](const GlobalInputEvent &e) {
            if (e.detail != 1 && e.detail != 3)
                return;
            if (const std::optional<QPointF> center = L::rippleCenter(QPointF(e.position - origin), region))
                model->add(*center);
        });
        if (!m_buttonListener)
            qCWarning(lcCapture) << "No desktop input events: clicks are not shown in this recording";
    }
    if (m_keyModel) {
        // Keys are heard only while this recording runs; their text goes to
        // the overlay and nowhere else.
        m_namer = KeystrokeNamer::fromX11();
        if (!m_namer) {
            qCWarning(lcCapture) << "No keyboard map: keys are not shown in this recording";
            return;
        }
        KeystrokeModel *model = m_keyModel.get();
        KeystrokeNamer *namer = m_namer.get();
        const KeystrokeNamer::RepeatRate rate = namer->repeatRate();
        m_repeater = std::make_unique<KeystrokeRepeater>(rate.delayMs, rate.intervalMs,
                                                         [model](const QString &text) { model->show(text); });
        KeystrokeRepeater *repeater = m_repeater.get();
        m_keyListener = monitor.addListener(GlobalInputMonitor::keyPresses | GlobalInputMonitor::keyReleases,
                                            [namer, repeater](const GlobalInputEvent &e) {
                                                if (e.kind == GlobalInputEvent::Kind::keyRelease) {
                                                    namer->release(e.detail);
                                                    repeater->release(e.detail);
                                                } else {
                                                    const std::optional<QString> text = namer->press(e.detail);
                                                    repeater->press(e.detail, text, namer->repeats(e.detail));
                                                }
                                            });
        if (!m_keyListener)
            qCWarning(lcCapture) << "No desktop input events: keys are not shown in this recording";
    }
}

RecordingChromeWindows::~RecordingChromeWindows()
{
    GlobalInputMonitor &monitor = GlobalInputMonitor::shared();
    if (m_buttonListener)
        monitor.removeListener(m_buttonListener);
    if (m_keyListener)
        monitor.removeListener(m_keyListener);
    // Border, ripples and keys first, then the heads-up display.
    m_border.reset();
    m_ripples.reset();
    m_keys.reset();
    m_hud.reset();
    m_repeater.reset();
    m_namer.reset();
}

std::unique_ptr<RecordingChrome> makeRecordingChromeWindows(const RecordingChromeRequest &request)
{
    return std::make_unique<RecordingChromeWindows>(request);
}
