#include "editor/SelectionOverlayView.h"

#include "editor/OverlayAnnotationDelegate.h"
#include "editor/OverlayGeometry.h"
#include "editor/OverlayHintAnnouncer.h"
#include "editor/OverlayPalette.h"
#include "editor/SelectionModel.h"
#include "ui/ChromeBackground.h"

#include <QFontDatabase>
#include <QLayout>
#include <QPaintEvent>
#include <QBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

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

// The magnifier's frame casts a soft shadow: black at 40 %, blurred 12,
// 4 below (its outline is drawn by hand over the clipped content).
const ChromeStyle loupeChrome{ThemeColor(0u), ThemeColor(Theme::blackAt(0.4)), 12, 4};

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

QColor SelectionOverlayView::veilColor(bool withSelection)
{
    return withAlpha(veil(), withSelection ? 0.55 : 0.62);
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
    // Where the bars really are, once placed for this selection.
    if (m_toolbarGroup && m_toolbarGroup->isVisible() && shownSelection() == committed && !m_toolbarRect.isEmpty())
        return m_toolbarRect;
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

void SelectionOverlayView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A session that opens with a selection (the editor's canvas) lays its
    // toolbar out before the window has given the view its size: place it
    // again now that the display's edges are known.
    layoutToolbar();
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
    // The group widget carries room for the bars' drop shadows around them;
    // the distances to the selection and the display's edges are those of
    // the bars themselves, so place the bars and let the shadow room overhang.
    auto *column = qobject_cast<QBoxLayout *>(m_toolbarGroup->layout());
    const QMargins shadow = column ? column->contentsMargins() : QMargins();
    const QSize outer = m_toolbarGroup->size();
    const QSizeF inner(outer.width() - shadow.left() - shadow.right(), outer.height() - shadow.top() - shadow.bottom());
    // The tool strip is the group's first row; what a chosen tool adds (its
    // property bar, a picker) comes after it. The strip must never move
    // under the pointer when a tool is chosen, so the group is placed as if
    // the next row were already there, and that row opens on the side away
    // from the selection: below the strip under the selection, above it over
    // the selection.
    const double stripHeight =
        column && column->count() > 0 ? column->itemAt(0)->sizeHint().height() : inner.height();
    m_rowsRoom = std::max(m_rowsRoom, inner.height() - stripHeight);
    const QSizeF reserved(inner.width(), stripHeight + m_rowsRoom);
    const QPointF c = OverlayGeometry::toolbarCenter(*s, bounds(), reserved);
    const bool opensUpward = c.y() + reserved.height() / 2 <= s->top() + 0.5;
    if (column && column->direction() != (opensUpward ? QBoxLayout::BottomToTop : QBoxLayout::TopToBottom))
        column->setDirection(opensUpward ? QBoxLayout::BottomToTop : QBoxLayout::TopToBottom);
    const double reservedTop = c.y() - reserved.height() / 2;
    const double top = opensUpward ? reservedTop + reserved.height() - inner.height() : reservedTop;
    m_toolbarsSize = inner;
    m_toolbarRect = QRectF(c.x() - inner.width() / 2, top, inner.width(), inner.height());
    m_toolbarGroup->move(int(std::lround(m_toolbarRect.left())) - shadow.left(),
                         int(std::lround(m_toolbarRect.top())) - shadow.top());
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
    p.fillPath(veilPath, veilColor(s.has_value()));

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

QString SelectionOverlayView::sizeLabelText(const QRectF &selection) const
{
    // The canvas carries the image at its own resolution, denser than the
    // display: measured at the display's scale the label would read screen
    // points of a downscaled view. Measure it the way the crop is cut.
    if (m_model && m_model->isCanvasMode() && width() > 0 && !m_baseImage.isNull()) {
        const double density = double(m_baseImage.width()) / width();
        if (const auto crop = OverlayGeometry::cropRect(selection, density, m_baseImage.size()))
            return QStringLiteral("%1 × %2").arg(crop->width()).arg(crop->height());
    }
    return OverlayGeometry::sizeLabelText(selection, m_screenScale);
}

void SelectionOverlayView::paintSizeLabel(QPainter &p, const QRectF &s)
{
    const QFont font = uiFont(11, true);
    const QFontMetricsF fm(font);
    const QString first = sizeLabelText(s);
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

QRectF SelectionOverlayView::hintLineRect() const
{
    const QFontMetricsF fm(uiFont(11));
    const QRectF b = bounds();
    return QRectF(b.left(), b.bottom() - 27 - fm.height() / 2, b.width(), fm.height());
}

void SelectionOverlayView::paintHintLine(QPainter &p)
{
    p.setFont(uiFont(11));
    p.setPen(withAlpha(ink(), 0.55));
    p.drawText(hintLineRect(), Qt::AlignCenter, hintText());
}

QImage SelectionOverlayView::startHintImage(QPoint *at)
{
    const QRectF line = hintLineRect();
    const QRect box = QFontMetricsF(uiFont(11)).boundingRect(line, Qt::AlignCenter, hintText()).adjusted(-3, -3, 3, 3)
                          .toAlignedRect() & rect();
    if (box.isEmpty())
        return {};
    QImage image(box.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.translate(-box.topLeft());
    p.setRenderHint(QPainter::Antialiasing);
    paintHintLine(p);
    p.end();
    *at = box.topLeft();
    return image;
}

QRegion SelectionOverlayView::startChromeRegion() const
{
    QRegion region;
    if (!m_model || shownSelection() || m_model->selectionRect())
        return region;
    // The text's own box, with room for antialiased edges.
    const QRectF line = hintLineRect();
    const QRectF text = QFontMetricsF(uiFont(11)).boundingRect(line, Qt::AlignCenter, hintText());
    region += text.adjusted(-3, -3, 3, 3).toAlignedRect();
    if (m_hoverLocation && !m_baseImage.isNull() && !m_model->editingText())
        region += loupeRect(*m_hoverLocation).toAlignedRect();
    return region & rect();
}

QRectF SelectionOverlayView::loupeRect(QPointF at) const
{
    const QPointF o = OverlayGeometry::loupeOrigin(at, bounds());
    // Room for the shadow around the nominal size (and a point for rounding).
    const QMargins m = chromeShadowMargins(loupeChrome) + QMargins(1, 1, 1, 1);
    return QRectF(o.x() - m.left(), o.y() - m.top(), OverlayGeometry::loupeSize + m.left() + m.right(),
                  OverlayGeometry::loupeNominalHeight + m.top() + m.bottom());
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
    paintChromeShadow(p, whole, 8, loupeChrome, Appearance::dark);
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
