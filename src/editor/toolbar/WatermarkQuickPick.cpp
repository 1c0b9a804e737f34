#include "editor/toolbar/WatermarkQuickPick.h"

#include "core/HorizontalSpace.h"
#include "decor/TextVariables.h"
#include "decor/WatermarkColorSwatches.h"
#include "editor/toolbar/BarStyle.h"
#include "editor/toolbar/PropertyChips.h"
#include "editor/toolbar/ToolbarSession.h"
#include "ui/PercentText.h"
#include "ui/ThemeButton.h"
#include "ui/ThemeTextField.h"

#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <cmath>

namespace {

const QList<WatermarkPosition> &allPositions()
{
    static const QList<WatermarkPosition> positions{WatermarkPosition::topLeft,     WatermarkPosition::topRight,
                                                    WatermarkPosition::bottomLeft,  WatermarkPosition::bottomRight,
                                                    WatermarkPosition::center,      WatermarkPosition::tiled};
    return positions;
}

WatermarkPosition positionAt(double index)
{
    const int i = std::clamp(int(index), 0, int(allPositions().size()) - 1);
    return allPositions().at(i);
}

} // namespace

// ---------------------------------------------------------------------------

WatermarkQuickPickRow::WatermarkQuickPickRow(WatermarkModel watermark, std::function<void()> action, QWidget *parent)
    : QuickPickRow(40, watermark.name, std::move(action), parent), m_watermark(std::move(watermark))
{
}

QRectF WatermarkQuickPickRow::iconRect() const
{
    // A 16-point symbol centred in its 30-point column.
    const QRectF column(5.6, 0, 30, height());
    return QRectF(column.center().x() - 8, column.center().y() - 8, 16, 16);
}

QString WatermarkQuickPickRow::previewText() const
{
    QString text = expandTextVariables(m_watermark.text);
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

void WatermarkQuickPickRow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    paintQuickPickRowBackground(p, r, isHovered());
    const QColor accent = BarStyle::accent();
    const QRectF icon(5.6, 0, 30, r.height());
    BarStyle::paintSymbol(p, iconRect(), m_watermark.icon,
                          isHovered() ? accent : BarStyle::inkSecondary());

    const QFont small = BarStyle::font(10);
    const QString position = title(m_watermark.position);
    const double positionWidth = QFontMetricsF(small).horizontalAdvance(position);
    const double textX = icon.right() + 8.4;
    const double textWidth = std::max(0.0, r.width() - 5.6 - positionWidth - 8.4 - textX);

    const QFont nameFont = BarStyle::font(13);
    const QFontMetricsF nameMetrics(nameFont), smallMetrics(small);
    const double block = nameMetrics.height() + smallMetrics.height();
    const double top = (r.height() - block) / 2;
    p.setFont(nameFont);
    p.setPen(isHovered() ? accent : BarStyle::ink());
    p.drawText(QRectF(textX, top, textWidth, nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
               nameMetrics.elidedText(m_watermark.name, Qt::ElideRight, textWidth));
    p.setFont(small);
    p.setPen(BarStyle::ink(0.55));
    p.drawText(QRectF(textX, top + nameMetrics.height(), textWidth, smallMetrics.height()),
               Qt::AlignLeft | Qt::AlignVCenter, smallMetrics.elidedText(previewText(), Qt::ElideRight, textWidth));
    p.drawText(QRectF(r.width() - 5.6 - positionWidth, 0, positionWidth, r.height()), Qt::AlignVCenter | Qt::AlignRight,
               position);
}

// ---------------------------------------------------------------------------

WatermarkQuickPick::WatermarkQuickPick(ToolbarSession *session, QWidget *parent)
    : QuickPickPanel(parent), m_session(session)
{
    setAccessibleName(QStringLiteral("水印"));
    m_rows = new QWidget(this);
    auto *rowsColumn = new QVBoxLayout(m_rows);
    rowsColumn->setContentsMargins(0, 0, 0, 0);
    rowsColumn->setSpacing(3);
    column()->addWidget(m_rows);
    column()->addWidget(makeQuickPickDivider(this));
    column()->addWidget(makeQuickPickHeading(QStringLiteral("临时自定义"), this));

    m_field = new ThemeTextField(QStringLiteral("水印文字，支持 {{用户名}} 等"), QString(), QString(), this);
    m_field->setAccessibleName(QStringLiteral("水印文字"));
    connect(m_field, &ThemeTextField::textChanged, this, [this](const QString &text) {
        m_customText = text;
        refreshControls();
    });
    column()->addWidget(m_field);

    m_swatches = new WatermarkColorSwatches([this] { return m_customColor; },
                                            [this](const QString &hex) { m_customColor = hex; }, this);
    auto *swatchRow = new QHBoxLayout;
    swatchRow->setContentsMargins(6, 0, 6, 0);
    swatchRow->addWidget(m_swatches);
    swatchRow->addStretch(1);
    column()->addLayout(swatchRow);

    ValueStepperChip::Config position;
    position.label = QStringLiteral("位置");
    position.key = QStringLiteral("watermark.position");
    position.presets = {0, 1, 2, 3, 4, 5};
    position.value = [this] { return double(std::max<qsizetype>(0, allPositions().indexOf(m_customPosition))); };
    position.setValue = [this](double v) {
        m_customPosition = positionAt(v);
        refreshControls();
    };
    position.display = [](double v) { return title(positionAt(v)); };
    m_positionChip = new ValueStepperChip(position, this);
    m_positionChip->setAccessibleName(QStringLiteral("位置"));

    ValueStepperChip::Config opacity;
    opacity.label = QStringLiteral("透明度");
    // Its own popover identity: the property bar's "透明度" chip is another control.
    opacity.key = QStringLiteral("watermark.opacity");
    opacity.slidable = true;
    opacity.range = std::make_pair(0.05, 1.0);
    opacity.model = session;
    opacity.value = [this] { return m_customOpacity; };
    opacity.setValue = [this](double v) {
        m_customOpacity = v;
        refreshControls();
    };
    opacity.display = &percentText;
    m_opacityChip = new ValueStepperChip(opacity, this);
    m_opacityChip->setAccessibleName(QStringLiteral("透明度"));

    m_apply = new ThemeButton(QStringLiteral("应用"), QString(), ThemeButton::Kind::primary, 12, this);
    m_apply->setAccessibleName(QStringLiteral("应用"));
    m_apply->setGraphicsEffect(new QGraphicsOpacityEffect(m_apply));
    connect(m_apply, &QAbstractButton::clicked, this, &WatermarkQuickPick::applyTemporaryWatermark);

    auto *controls = new QHBoxLayout;
    controls->setSpacing(6);
    controls->setContentsMargins(0, 0, 0, 0);
    controls->addWidget(m_positionChip);
    controls->addWidget(m_opacityChip);
    controls->addStretch(1);
    controls->addWidget(m_apply);
    column()->addLayout(controls);

    rebuildRows();
    prefillFromDefault();
    refreshControls();
    connect(session, &ToolbarSession::changed, this, [this] {
        if (m_session->watermarks() != m_shown)
            rebuildRows();
        prefillFromDefault();
    });
}

QString WatermarkQuickPick::temporaryText() const { return trimHorizontal(m_customText); }

double WatermarkQuickPick::applyButtonOpacity() const { return temporaryText().isEmpty() ? 0.45 : 1.0; }

void WatermarkQuickPick::setCustomText(const QString &text)
{
    m_customText = text;
    if (m_field->text() != text)
        m_field->setText(text);
    refreshControls();
}

void WatermarkQuickPick::refreshControls()
{
    if (auto *effect = qobject_cast<QGraphicsOpacityEffect *>(m_apply->graphicsEffect()))
        effect->setOpacity(applyButtonOpacity());
    m_positionChip->update();
    m_opacityChip->update();
    m_swatches->update();
    for (QWidget *w : m_swatches->findChildren<QWidget *>())
        w->update();
}

void WatermarkQuickPick::rebuildRows()
{
    m_shown = m_session->watermarks();
    for (WatermarkQuickPickRow *row : rows()) {
        row->hide();
        row->setParent(nullptr);
        row->deleteLater();
    }
    for (const WatermarkModel &w : m_shown)
        m_rows->layout()->addWidget(new WatermarkQuickPickRow(w, [this, w] { pickWatermark(w); }, m_rows));
    m_rows->setVisible(!m_shown.isEmpty());
    adjustSize();
}

void WatermarkQuickPick::pickWatermark(const WatermarkModel &watermark)
{
    QPointer<ToolbarSession> session = m_session;
    session->setWatermarkPickerVisible(false);
    if (session)
        session->applyWatermark(watermark);
}

void WatermarkQuickPick::applyTemporaryWatermark()
{
    const QString text = temporaryText();
    if (text.isEmpty())
        return;
    WatermarkModel mark;
    mark.id = QUuid::createUuid();
    mark.name = QStringLiteral("临时水印");
    mark.kind = WatermarkKind::plain;
    mark.text = text;
    mark.position = m_customPosition;
    mark.opacity = m_customOpacity;
    mark.fontSize = 14;
    mark.colorHex = m_customColor;
    mark.icon = QStringLiteral("drop");
    QPointer<ToolbarSession> session = m_session;
    session->setWatermarkPickerVisible(false);
    if (session)
        session->applyWatermark(mark);
}

void WatermarkQuickPick::prefillFromDefault()
{
    if (m_prefilled)
        return;
    const std::optional<WatermarkModel> fallback = m_session->defaultWatermark();
    if (!fallback)
        return;
    m_prefilled = true;
    m_customPosition = fallback->position;
    m_customOpacity = fallback->opacity;
    m_customColor = fallback->colorHex;
    setCustomText(fallback->text);
}
