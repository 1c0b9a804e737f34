#include "editor/SelectionOverlayView.h"

#include "editor/OverlayAnnotationDelegate.h"
#include "editor/OverlayGeometry.h"
#include "editor/OverlayHintAnnouncer.h"
#include "editor/OverlayPalette.h"
#include "editor/SelectionModel.h"

#include <QFontDatabase>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

using namespace OverlayPalette;

namespace {

QFont uiFont(int pixelSize, bool monospaced = false)
{
    QFont f = monospaced ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : QFont();
    f.setPixelSize(pixelSize);
    return f;
}

void drawHandle(QPainter &p, QPointF center)
{
    p.setPen(Qt::NoPen);
    p.setBrush(accent());
    p.drawRoundedRect(QRectF(center.x() - 5, center.y() - 5, 10, 10), 2, 2);
}

} // namespace

SelectionOverlayView::SelectionOverlayView(SelectionModel *model, int screenIndex, QImage baseImage,
                                           double screenScale, QWidget *parent)
    : QWidget(parent), m_model(model), m_screenIndex(screenIndex), m_baseImage(std::move(baseImage)),
      m_screenScale(screenScale), m_drag(*this)
{
    // The frozen image covers every pixel: nothing behind it needs painting.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setMouseTracking(true);
    m_annotations = makeOverlayAnnotationDelegate(*this);
    m_windowHoverTimer.setSingleShot(true);
    m_windowHoverTimer.setInterval(250);
    connect(&m_windowHoverTimer, &QTimer::timeout, this, [this] {
        if (m_pendingHoverRect)
            showWindowHighlight(*m_pendingHoverRect);
    });
    connect(model, &SelectionModel::changed, this, &SelectionOverlayView::modelChanged);
    auto *announcer = new OverlayHintAnnouncer(this, [this] { return hintText(); });
    connect(model, &SelectionModel::changed, announcer, &OverlayHintAnnouncer::refresh);
    m_toolbarGroup = m_annotations->createToolbarGroup(this);
    if (m_toolbarGroup)
        m_toolbarGroup->installEventFilter(this);
    m_annotations->createTextEditor(this);
    layoutToolbar();
}

SelectionOverlayView::~SelectionOverlayView() = default;

QImage SelectionOverlayView::paintableImage(QImage image)
{
    switch (image.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32_Premultiplied:
        return image;   // shared, no copy
    default:
        return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                             : QImage::Format_RGB32);
    }
}

std::optional<QRectF> SelectionOverlayView::shownSelection() const
{
    if (!m_model || m_model->activeScreenIndex() != m_screenIndex)
        return std::nullopt;
    if (auto draft = m_model->draftSelection())
        return draft;
    return m_model->selectionRect();
}

std::optional<QRectF> SelectionOverlayView::toolbarFrame() const
{
    if (!m_model)
        return std::nullopt;
    auto committed = m_model->selectionRect();
    if (!committed || m_model->activeScreenIndex() != m_screenIndex)
        return std::nullopt;
    return OverlayGeometry::toolbarFrame(*committed, bounds(), m_toolbarsSize);
}

void SelectionOverlayView::setHoverLocation(std::optional<QPointF> p)
{
    if (p == m_hoverLocation)
        return;
    // Only the magnifier follows the pointer: repaint its old and new place.
    QRegion dirty;
    if (m_hoverLocation)
        dirty += loupeRect(*m_hoverLocation).toAlignedRect();
    m_hoverLocation = p;
    if (m_hoverLocation)
        dirty += loupeRect(*m_hoverLocation).toAlignedRect();
    if (m_model && !m_model->selectionRect() && !dirty.isEmpty())
        update(dirty);
}

void SelectionOverlayView::modelChanged()
{
    layoutToolbar();
    update();
}

bool SelectionOverlayView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_toolbarGroup && event->type() == QEvent::Resize && m_toolbarGroup->isVisible())
        QMetaObject::invokeMethod(this, &SelectionOverlayView::layoutToolbar, Qt::QueuedConnection);
    return QWidget::eventFilter(watched, event);
}

void SelectionOverlayView::layoutToolbar()
{
    if (!m_toolbarGroup || !m_model)
        return;
    const auto s = shownSelection();
    if (!s) {
        m_toolbarGroup->hide();
        return;
    }
    m_toolbarGroup->adjustSize();
    m_toolbarsSize = m_toolbarGroup->size();
    const QPointF c = OverlayGeometry::toolbarCenter(*s, bounds(), m_toolbarsSize);
    m_toolbarGroup->move(int(c.x() - m_toolbarsSize.width() / 2), int(c.y() - m_toolbarsSize.height() / 2));
    m_toolbarGroup->show();
    m_toolbarGroup->raise();
}

void SelectionOverlayView::toggleTemplatePicker()
{
    const bool visible = !m_model->isTemplatePickerVisible();
    m_model->setTemplatePickerVisible(visible);
    if (visible && m_model->isWatermarkPickerVisible())
        m_model->setWatermarkPickerVisible(false);
}

QString SelectionOverlayView::hintText() const
{
    if (!m_model->selectionRect()) {
        if (m_model->isColorPickMode())
            return QStringLiteral("单击或 H 复制 #Hex · R 复制 rgb() · Esc 退出");
        if (m_model->isWindowPickMode())
            return QStringLiteral("拖拽框选 · 单击截取虚线提示的窗口 · R/H 取色 · Esc 退出");
        return QStringLiteral("拖拽框选 · R/H 取色 · Esc 退出");
    }
    if (!m_model->tool())
        return m_model->selectionKeyHint();
    return QStringLiteral("属性条跟随所选工具切换 · Alt 滚轮调粗细 · 数字键切颜色 · 贴图可常驻");
}

void SelectionOverlayView::paintEvent(QPaintEvent *event)
{
    if (!m_model)
        return;
    QPainter p(this);
    const QRectF b = bounds();
    p.setClipRegion(event->region());

    // 1. The frozen image, one image pixel per device pixel.
    if (!m_baseImage.isNull()) {
        const double dpr = p.device()->devicePixelRatioF();
        if (m_baseImage.size() == (b.size() * dpr).toSize()) {
            // One image pixel per device pixel: a plain blit. Drawing into a
            // logical rectangle would take the scaling path (~25 ms at 4K).
            QImage frame = m_baseImage; // shares the pixels
            frame.setDevicePixelRatio(dpr);
            p.drawImage(QPointF(0, 0), frame);
        } else {
            p.drawImage(b, m_baseImage, QRectF(m_baseImage.rect()));
        }
    } else {
        p.fillRect(b, Qt::black);
    }

    // 2. The veil with the selection cut out.
    const auto s = shownSelection();
    QPainterPath veilPath;
    veilPath.setFillRule(Qt::OddEvenFill);
    veilPath.addRect(b);
    if (s)
        veilPath.addRect(*s);
    p.fillPath(veilPath, withAlpha(veil(), s ? 0.55 : 0.62));

    p.setRenderHint(QPainter::Antialiasing);
    // 3. The highlighted window of window-pick mode.
    if (m_model->isWindowPickMode() && !m_model->selectionRect() && !m_model->draftSelection() &&
        m_model->hoveredWindowScreen() == m_screenIndex && m_model->hoveredWindowRect()) {
        QPen pen(withAlpha(accent(), 0.8), 2);
        pen.setDashPattern({3, 2});   // 6 on / 4 off at width 2
        pen.setCapStyle(Qt::FlatCap);
        pen.setJoinStyle(Qt::MiterJoin);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(m_model->hoveredWindowRect()->adjusted(1, 1, -1, -1), 4, 4);
    }

    // 4. The selection group.
    if (s) {
        p.save();
        m_annotations->paintAnnotations(p, *s);
        p.restore();
        paintSelectionChrome(p, *s);
        paintSizeLabel(p, *s);
    }
    paintHintLine(p);
    paintLoupe(p);
}

void SelectionOverlayView::paintSelectionChrome(QPainter &p, const QRectF &s)
{
    p.setPen(QPen(accent(), 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawRect(s.adjusted(0.75, 0.75, -0.75, -0.75));
    for (HitTest::Corner c : HitTest::allCorners)
        drawHandle(p, HitTest::cornerPoint(s, c));
}

void SelectionOverlayView::paintSizeLabel(QPainter &p, const QRectF &s)
{
    const QFont font = uiFont(11, true);
    const QFontMetricsF fm(font);
    const QString first = OverlayGeometry::sizeLabelText(s, m_screenScale);
    const auto second = OverlayGeometry::sizeLabelScaleText(m_screenScale);
    auto pillSize = [&](const QString &t) { return QSizeF(fm.horizontalAdvance(t) + 16, fm.height() + 6); };
    QSizeF size = pillSize(first);
    if (second)
        size = QSizeF(size.width() + 5.6 + pillSize(*second).width(), size.height());
    m_sizeLabelSize = size;
    const QPointF c = OverlayGeometry::sizeLabelCenter(s, bounds(), size);
    QPointF at(c.x() - size.width() / 2, c.y() - size.height() / 2);
    p.setFont(font);
    auto drawPill = [&](const QString &t, const QColor &color) {
        const QRectF r(at, pillSize(t));
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(surface(), 0.95));
        p.drawRoundedRect(r, 6, 6);
        p.setPen(color);
        p.drawText(r, Qt::AlignCenter, t);
        at.rx() += r.width() + 5.6;
    };
    drawPill(first, accent());
    if (second)
        drawPill(*second, withAlpha(ink(), 0.55));
}

void SelectionOverlayView::paintHintLine(QPainter &p)
{
    const QFont font = uiFont(11);
    const QFontMetricsF fm(font);
    const QRectF b = bounds();
    p.setFont(font);
    p.setPen(withAlpha(ink(), 0.55));
    p.drawText(QRectF(b.left(), b.bottom() - 27 - fm.height() / 2, b.width(), fm.height()), Qt::AlignCenter,
               hintText());
}

QRectF SelectionOverlayView::loupeRect(QPointF at) const
{
    const QPointF o = OverlayGeometry::loupeOrigin(at, bounds());
    // Room for the shadow around the nominal size.
    return QRectF(o.x() - 14, o.y() - 10, OverlayGeometry::loupeSize + 28, OverlayGeometry::loupeNominalHeight + 30);
}

void SelectionOverlayView::paintLoupe(QPainter &p)
{
    if (m_baseImage.isNull() || m_model->selectionRect() || m_model->editingText() || !m_hoverLocation)
        return;
    const auto info = OverlayGeometry::loupeInfo(m_baseImage, *m_hoverLocation, bounds());
    if (!info)
        return;
    const double w = OverlayGeometry::loupeSize;
    const QFont hexFont = uiFont(11, true), rgbFont = uiFont(9, true), keyFont = uiFont(9);
    const double panelHeight = 5.6 + 12 + 2.8 + QFontMetricsF(rgbFont).height() + 2.8 +
                               QFontMetricsF(keyFont).height() + 5.6;
    const QPointF o = OverlayGeometry::loupeOrigin(*m_hoverLocation, bounds());
    const QRectF whole(o, QSizeF(w, w + panelHeight));

    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 40));
    p.drawRoundedRect(whole.translated(0, 4).adjusted(-3, -3, 3, 3), 10, 10);
    QPainterPath clip;
    clip.addRoundedRect(whole, 8, 8);
    p.setClipPath(clip, Qt::IntersectClip);
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    p.drawImage(QRectF(o, QSizeF(w, w)), info->crop);
    p.setPen(QPen(accent(), 1));
    p.setBrush(Qt::NoBrush);
    const QPointF m = o + info->marker;
    p.drawRect(QRectF(m.x() - info->cell / 2 + 0.5, m.y() - info->cell / 2 + 0.5, info->cell - 1, info->cell - 1));

    const QRectF panel(o.x(), o.y() + w, w, panelHeight);
    p.fillRect(panel, surface());
    double y = panel.top() + 5.6;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(info->color));
    p.drawRoundedRect(QRectF(panel.left() + 5.6, y, 12, 12), 3, 3);
    p.setFont(hexFont);
    p.setPen(ink());
    p.drawText(QRectF(panel.left() + 5.6 + 12 + 5.6, y - 2, w, 16), Qt::AlignLeft | Qt::AlignVCenter, info->hex);
    y += 12 + 2.8;
    p.setFont(rgbFont);
    p.setPen(withAlpha(ink(), 0.55));
    p.drawText(QRectF(panel.left() + 5.6, y, w, QFontMetricsF(rgbFont).height()), Qt::AlignLeft, info->rgb);
    y += QFontMetricsF(rgbFont).height() + 2.8;
    p.setFont(keyFont);
    p.drawText(QRectF(panel.left() + 5.6, y, w, QFontMetricsF(keyFont).height()), Qt::AlignLeft,
               QStringLiteral("R 复制 RGB · H 复制 Hex"));
    p.restore();
    p.setPen(QPen(withAlpha(ink(), 0.15), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(whole.adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
}
