#include "settings/DecorPageParts.h"

#include "core/SymbolIcon.h"
#include "settings/SettingsForm.h"
#include "ui/CheckerboardView.h"
#include "ui/Shapes.h"
#include "ui/SystemStyle.h"
#include "ui/ThemeSlider.h"

#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSizePolicy>
#include <algorithm>
#include <cmath>

QString pointsText(double value)
{
    // A hand-edited file may hold anything; the label stays a number.
    const double shown = std::isfinite(value) ? std::clamp(value, -1e15, 1e15) : 0.0;
    return QString::number(qint64(std::trunc(shown))) + QStringLiteral(" px");
}

QWidget *sliderWithLabel(ThemeSlider *slider, QLabel *label, int labelWidth)
{
    auto *box = new QWidget;
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    slider->setFixedWidth(180);
    // A fixed size: a new value then repaints the label without laying the page out again.
    label->setFixedSize(labelWidth, label->sizeHint().height());
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(label->font().pointSizeF());
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText,
                     SystemStyle::foreground(SystemStyle::Foreground::secondary, systemAppearance()));
    label->setPalette(palette);
    layout->addWidget(slider, 0, Qt::AlignVCenter);
    layout->addWidget(label, 0, Qt::AlignVCenter);
    return box;
}

void removeRowInsets(SettingsFormSection *section)
{
    if (auto *box = section->findChild<QFrame *>(QStringLiteral("settingsFormBox"), Qt::FindDirectChildrenOnly)) {
        if (QLayout *rows = box->layout())
            rows->setContentsMargins(0, 0, 0, 0);
    }
}

void keepRoomWhenHidden(QWidget *widget)
{
    QSizePolicy policy = widget->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    widget->setSizePolicy(policy);
}

void RoundedCheckerboard::draw(QPainter &p, const QWidget *widget)
{
    const double ratio = widget->devicePixelRatioF();
    const QSize pixels = (QSizeF(widget->size()) * ratio).toSize();
    const Appearance appearance = effectiveAppearance(widget);
    if (m_image.size() != pixels || m_image.devicePixelRatio() != ratio || m_appearance != int(appearance)) {
        m_appearance = int(appearance);
        m_image = QImage(pixels.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
        m_image.setDevicePixelRatio(ratio);
        m_image.fill(Qt::transparent);
        QPainter paint(&m_image);
        paint.setRenderHint(QPainter::Antialiasing);
        paint.setClipPath(continuousRoundedRect(QRectF(widget->rect()), 8));
        CheckerboardView::paint(paint, widget->rect(), appearance);
    }
    p.drawImage(QPointF(0, 0), m_image);
}

QPushButton *addItemButton(const QString &text)
{
    auto *button = new QPushButton(SymbolIcon::icon(QStringLiteral("plus"), SystemStyle::accent()), text);
    button->setFlat(true);
    button->setAccessibleName(text);
    return button;
}

QLabel *secondaryLabel(const QString &text, const QString &accessibleName)
{
    auto *label = new QLabel(text);
    // It shows user names ("默认模板"): never markup.
    label->setTextFormat(Qt::PlainText);
    label->setAccessibleName(accessibleName);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText,
                     SystemStyle::foreground(SystemStyle::Foreground::secondary, systemAppearance()));
    label->setPalette(palette);
    return label;
}
