#include "editor/toolbar/TemplateQuickPick.h"

#include "decor/TemplateBackgroundPaint.h"
#include "editor/toolbar/BarStyle.h"
#include "editor/toolbar/ToolbarSession.h"
#include "ui/HoverTip.h"
#include "ui/PlainText.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace {
// The overlay is dark, so background fallbacks take their dark values.
void paintBackgroundTile(QPainter &p, const TemplateBackground &background, const QRectF &r, double radius)
{
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    p.fillPath(path, templateBackgroundBrush(background, r, Appearance::dark));
    BarStyle::strokeInside(p, r, radius, BarStyle::ink(0.16));
}
} // namespace

TemplateSwatchButton::TemplateSwatchButton(TemplateModel templ, QWidget *parent)
    : QAbstractButton(parent), m_template(std::move(templ))
{
    setFixedSize(34, 34);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setPlainToolTip(this, m_template.name);
    setHoverTip(this, m_template.name);
    setAccessibleName(m_template.name);
}

void TemplateSwatchButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintBackgroundTile(p, m_template.background, rect(), 5);
}

TemplateQuickPickRow::TemplateQuickPickRow(TemplateModel templ, std::function<void()> action, QWidget *parent)
    : QuickPickRow(34, templ.name, std::move(action), parent), m_template(std::move(templ))
{
}

QColor TemplateQuickPickRow::nameColor() const { return isHovered() ? BarStyle::accent() : BarStyle::ink(); }

void TemplateQuickPickRow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    paintQuickPickRowBackground(p, r, isHovered());
    const QRectF preview(5.6, (r.height() - 22) / 2, 30, 22);
    paintBackgroundTile(p, m_template.background, preview, 4);
    p.setFont(BarStyle::font(13));
    p.setPen(nameColor());
    const QRectF text(preview.right() + 8.4, 0, r.width() - preview.right() - 8.4 - 5.6, r.height());
    p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
               p.fontMetrics().elidedText(m_template.name, Qt::ElideRight, int(text.width())));
}

TemplateQuickPick::TemplateQuickPick(ToolbarSession *session, QWidget *parent)
    : QuickPickPanel(parent), m_session(session)
{
    setAccessibleName(QStringLiteral("模板"));
    rebuild();
    connect(session, &ToolbarSession::changed, this, [this] {
        if (m_session->templates() != m_shown)
            rebuild();
    });
}

QList<TemplateModel> TemplateQuickPick::backgroundTemplates() const
{
    QList<TemplateModel> out;
    for (const TemplateModel &t : m_session->templates())
        if (!t.showsChrome)
            out << t;
    return out;
}

void TemplateQuickPick::applyTemplate(const TemplateModel &templ)
{
    // The picker closes first; the session may end inside the callback.
    QPointer<ToolbarSession> session = m_session;
    session->setTemplatePickerVisible(false);
    if (session)
        session->applyTemplate(templ);
}

void TemplateQuickPick::rebuild()
{
    m_shown = m_session->templates();
    QLayoutItem *item;
    while ((item = column()->takeAt(0)) != nullptr) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete item->layout();
        delete item;
    }
    const QList<TemplateModel> backgrounds = backgroundTemplates();
    m_hasBackgroundGroup = !backgrounds.isEmpty();
    if (m_hasBackgroundGroup) {
        column()->addWidget(makeQuickPickHeading(QStringLiteral("美化背景"), this));
        auto *row = new QHBoxLayout;
        row->setSpacing(6);
        row->setContentsMargins(6, 0, 6, 3);
        for (const TemplateModel &t : backgrounds) {
            auto *swatch = new TemplateSwatchButton(t, this);
            connect(swatch, &QAbstractButton::clicked, this, [this, t] { applyTemplate(t); });
            row->addWidget(swatch);
        }
        row->addStretch(1);
        column()->addLayout(row);
        column()->addWidget(makeQuickPickDivider(this));
    }
    for (const TemplateModel &t : m_shown) {
        if (!t.showsChrome)
            continue;
        column()->addWidget(new TemplateQuickPickRow(t, [this, t] { applyTemplate(t); }, this));
    }
    adjustSize();
}
