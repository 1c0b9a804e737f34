#include "editor/toolbar/PrimaryToolStrip.h"

#include "editor/toolbar/BarStyle.h"
#include "editor/toolbar/ToolbarSession.h"
#include "ui/HoverTip.h"
#include "ui/PaintedAccessible.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPainter>

namespace {

class StripSeparator : public QWidget {
public:
    explicit StripSeparator(QWidget *parent) : QWidget(parent)
    {
        // 1 pt line with 2.8 pt on either side.
        setFixedSize(7, 20);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(QRectF(3, 0.4, 1, 19.2), BarStyle::ink(0.16));
    }
};

QColor accentAt(double opacity)
{
    QColor c = BarStyle::accent();
    c.setAlphaF(float(opacity));
    return c;
}

} // namespace

ToolStripButton::ToolStripButton(QString icon, QString help, QWidget *parent)
    : QAbstractButton(parent), m_icon(std::move(icon)), m_help(std::move(help))
{
    setToolTip(m_help);
    setHoverTip(this, m_help);
    setFixedSize(32, 32);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::NoFocus);
    PaintedAccessibleSpec a11y;
    a11y.name = [this] { return m_help; };
    a11y.checked = [this] { return m_toggle ? std::optional<bool>(m_active) : std::nullopt; };
    a11y.press = [this] { click(); };
    setPaintedAccessible(this, std::move(a11y));
}

void ToolStripButton::setActive(bool active)
{
    if (m_active != active) {
        m_active = active;
        update();
        if (m_toggle)
            notifyPaintedAccessibleChanged(this);
    }
}

QColor ToolStripButton::backgroundColor() const
{
    if (isDown())
        return accentAt(0.2);
    if (m_active)
        return accentAt(0.16);
    if (m_hovered)
        return accentAt(0.12);
    return Qt::transparent;
}

void ToolStripButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    BarStyle::fillRounded(p, rect(), 8, backgroundColor());
    BarStyle::paintSymbol(p, QRectF(8, 8, 16, 16), m_icon, m_active ? BarStyle::accent() : BarStyle::inkSecondary());
}

void ToolStripButton::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void ToolStripButton::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

// ---------------------------------------------------------------------------

PrimaryToolStrip::PrimaryToolStrip(ToolbarSession *session, std::function<void()> onTemplate, QWidget *parent)
    : QWidget(parent), m_session(session), m_onTemplate(std::move(onTemplate))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    BarStyle::applyBarShadow(this);
    build();
    connect(m_session, &ToolbarSession::changed, this, &PrimaryToolStrip::refresh);
    refresh();
}

void PrimaryToolStrip::build()
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(5, 5, 5, 5);
    row->setSpacing(2);
    auto button = [&](const QString &icon, const QString &help, std::function<void()> action) {
        auto *b = new ToolStripButton(icon, help, this);
        connect(b, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
        row->addWidget(b, 0, Qt::AlignVCenter);
        return b;
    };
    auto separator = [&] { row->addWidget(new StripSeparator(this), 0, Qt::AlignVCenter); };
    auto callback = [this](ToolbarSession::Action a) { return [this, a] { m_session->invoke(a); }; };

    for (AnnotationTool tool : allAnnotationTools()) {
        m_toolButtons << button(symbolName(tool), displayName(tool), [this, tool] { selectTool(tool); });
        m_toolButtons.last()->setToggle(true);
        // The text tool shows "Aa", which reads as two letters: say what it is.
        if (tool == AnnotationTool::text)
            m_toolButtons.last()->setAccessibleName(QStringLiteral("文字"));
    }
    separator();
    button(QStringLiteral("text.viewfinder"), QStringLiteral("OCR 识别（翻译 / 复制）"),
           callback(ToolbarSession::Action::aiProcess));
    m_template = button(QStringLiteral("rectangle.split.2x1"), QStringLiteral("模板"), [this] {
        if (m_onTemplate)
            m_onTemplate();
    });
    m_watermark = button(QStringLiteral("drop"), QStringLiteral("水印"), [this] { toggleWatermarkPicker(); });
    m_template->setToggle(true);
    m_watermark->setToggle(true);
    separator();
    button(QStringLiteral("scroll"), QStringLiteral("滚动长截图"), callback(ToolbarSession::Action::scrollCapture));
    button(QStringLiteral("arrow.uturn.backward"), QStringLiteral("撤销"), [this] { m_session->undo(); });
    m_rotate = button(QStringLiteral("rotate.right"), QStringLiteral("旋转 90°"), callback(ToolbarSession::Action::rotate));
    separator();
    button(QStringLiteral("pin"), QStringLiteral("贴图（钉在屏幕上）"), callback(ToolbarSession::Action::pin));
    button(QStringLiteral("square.and.arrow.down"), QStringLiteral("保存（按设置目录）· Alt 另存为…"),
           [this] { saveOrSaveAs(QApplication::keyboardModifiers()); });
    button(QStringLiteral("doc.on.doc"), QStringLiteral("复制"), callback(ToolbarSession::Action::copy));
    button(QStringLiteral("checkmark"), QStringLiteral("完成"), callback(ToolbarSession::Action::finish))->setActive(true);
}

void PrimaryToolStrip::selectTool(AnnotationTool tool)
{
    const auto current = m_session->tool();
    m_session->setTool(current && *current == tool ? std::nullopt : std::optional<AnnotationTool>(tool));
    if (m_session->expandedSliderLabel())
        m_session->setExpandedSliderLabel(std::nullopt);
}

void PrimaryToolStrip::toggleWatermarkPicker()
{
    m_session->setWatermarkPickerVisible(!m_session->isWatermarkPickerVisible());
    if (m_session->isWatermarkPickerVisible() && m_session->isTemplatePickerVisible())
        m_session->setTemplatePickerVisible(false);
}

void PrimaryToolStrip::saveOrSaveAs(Qt::KeyboardModifiers modifiers)
{
    m_session->invoke(modifiers & Qt::AltModifier ? ToolbarSession::Action::saveAs : ToolbarSession::Action::finish);
}

ToolStripButton *PrimaryToolStrip::toolButton(AnnotationTool tool) const
{
    return m_toolButtons.value(allAnnotationTools().indexOf(tool));
}

ToolStripButton *PrimaryToolStrip::buttonWithIcon(const QString &icon) const
{
    for (auto *b : findChildren<ToolStripButton *>())
        if (b->iconName() == icon)
            return b;
    return nullptr;
}

QList<QWidget *> PrimaryToolStrip::elements() const
{
    QList<QWidget *> list;
    for (int i = 0; i < layout()->count(); ++i)
        if (QWidget *w = layout()->itemAt(i)->widget(); w && !w->isHidden())
            list << w;
    return list;
}

void PrimaryToolStrip::refresh()
{
    const auto tool = m_session->tool();
    for (AnnotationTool t : allAnnotationTools())
        toolButton(t)->setActive(tool && *tool == t);
    m_template->setActive(m_session->isTemplatePickerVisible());
    m_watermark->setActive(m_session->isWatermarkPickerVisible());
    const bool rotate = m_session->isCanvasMode();
    if (m_rotate->isHidden() == rotate) {
        m_rotate->setVisible(rotate);
        adjustSize();
    }
}

void PrimaryToolStrip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    BarStyle::paintBar(p, rect(), 11, 0.96);
}
