#include "editor/toolbar/RecordingConfigBar.h"

#include "core/SettingsManager.h"
#include "editor/toolbar/BarStyle.h"
#include "editor/toolbar/PropertyChips.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace {
QPointer<SettingsManager> &settingsSlot()
{
    static QPointer<SettingsManager> slot;
    return slot;
}

class Separator : public QWidget
{
public:
    explicit Separator(QWidget *parent) : QWidget(parent) { setFixedSize(1, 16); }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), BarStyle::ink(0.16)); }
};

QString key(const char *field) { return QStringLiteral("recording.") + QLatin1String(field); }
} // namespace

RecordingStartButton::RecordingStartButton(QWidget *parent) : QPushButton(QStringLiteral("开始录制"), parent)
{
    setAccessibleName(text());
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
}

QSize RecordingStartButton::sizeHint() const
{
    const QFontMetrics fm(BarStyle::font(13));
    return QSize(int(std::ceil(11.2 * 2 + 8.4 + 5.6 + fm.horizontalAdvance(text()))),
                 int(std::ceil(5.6 * 2 + fm.height())));
}

void RecordingStartButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QColor danger = Theme::danger.resolve(Appearance::dark);
    QColor fill = danger;
    fill.setAlphaF(isDown() ? 0.3 : 0.16);
    BarStyle::fillRounded(p, r, r.height() / 2, fill);
    QColor line = danger;
    line.setAlphaF(0.5);
    BarStyle::strokeInside(p, r, r.height() / 2, line, 1);
    p.setPen(Qt::NoPen);
    p.setBrush(danger);
    p.drawEllipse(QRectF(11.2, r.center().y() - 4.2, 8.4, 8.4));
    p.setFont(BarStyle::font(13));
    p.setPen(BarStyle::ink());
    p.drawText(QRectF(11.2 + 8.4 + 5.6, 0, width(), height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

void RecordingConfigBar::setSettingsManager(SettingsManager *settings)
{
    settingsSlot() = settings;
}

RecordingSettings RecordingConfigBar::settings()
{
    return settingsSlot() ? settingsSlot()->settings().recording : RecordingSettings();
}

void RecordingConfigBar::store(const RecordingSettings &value)
{
    if (SettingsManager *manager = settingsSlot())
        manager->update([&value](AppSettings &s) { s.recording = value; });
}

RecordingConfigBar::RecordingConfigBar(std::function<void()> onStartRecording, QWidget *parent)
    : QWidget(parent), m_onStart(std::move(onStartRecording))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    BarStyle::applyBarShadow(this);
    setAccessibleName(QStringLiteral("录制设置"));

    // Each control edits one member and writes the whole section back.
    auto edit = [](auto member) {
        return [member](auto value) {
            RecordingSettings s = settings();
            s.*member = value;
            store(s);
        };
    };
    auto intChip = [&](const QString &label, const QString &id, QList<double> presets, int RecordingSettings::*member,
                       std::function<QString(double)> display) {
        ValueStepperChip::Config c;
        c.label = label;
        c.key = id;
        c.presets = std::move(presets);
        c.value = [member] { return double(settings().*member); };
        c.setValue = [member](double v) {
            RecordingSettings s = settings();
            s.*member = int(std::lround(v));
            store(s);
        };
        c.display = std::move(display);
        auto *chip = new ValueStepperChip(c, this);
        chip->setAccessibleName(label);
        m_byKey.insert(id, chip);
        return chip;
    };
    auto toggleChip = [&](const QString &title, const QString &id, bool RecordingSettings::*member) {
        auto *chip = new PropertyToggleChip(
            title, [member] { return settings().*member; }, edit(member), this);
        chip->setAccessibleName(title);
        m_byKey.insert(id, chip);
        return chip;
    };
    const auto plain = [](double v) { return QString::number(qint64(std::lround(v))); };

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 8); // 7.8 pt
    column->setSpacing(6);                  // 5.6 pt
    column->setSizeConstraint(QLayout::SetFixedSize);
    auto *first = new QHBoxLayout;
    auto *second = new QHBoxLayout;
    first->setSpacing(6);
    second->setSpacing(6);
    column->addLayout(first);
    column->addLayout(second);

    m_format = PropertySeg::make<RecordingFormat>({{RecordingFormat::mp4, QStringLiteral("MP4")},
                                                   {RecordingFormat::gif, QStringLiteral("GIF")}},
                                                  [] { return settings().format; },
                                                  edit(&RecordingSettings::format), this);
    m_format->setAccessibleName(QStringLiteral("格式"));
    first->addWidget(m_format);
    first->addWidget(new Separator(this));
    // The frame-rate presets follow the format; a stored value off the list
    // is kept until the next click.
    m_mp4Fps = intChip(QStringLiteral("帧率"), key("fps"), {15, 30, 60}, &RecordingSettings::fps, plain);
    m_gifFps = intChip(QStringLiteral("帧率"), key("fps.gif"), {8, 10, 12}, &RecordingSettings::fps, plain);
    first->addWidget(m_mp4Fps);
    first->addWidget(m_gifFps);
    first->addWidget(new Separator(this));
    m_quality = PropertySeg::make<RecordingQuality>({{RecordingQuality::original, QStringLiteral("原始")},
                                                     {RecordingQuality::high, QStringLiteral("高清")},
                                                     {RecordingQuality::light, QStringLiteral("流畅")}},
                                                    [] { return settings().quality; },
                                                    edit(&RecordingSettings::quality), this);
    m_quality->setAccessibleName(QStringLiteral("画质"));
    first->addWidget(m_quality);
    first->addWidget(new Separator(this));
    first->addWidget(intChip(QStringLiteral("倒计时"), key("countdownSeconds"), {0, 3, 5, 10},
                             &RecordingSettings::countdownSeconds, [plain](double v) {
                                 return std::lround(v) == 0 ? QStringLiteral("关") : plain(v) + QStringLiteral("s");
                             }));
    first->addWidget(intChip(QStringLiteral("上限"), key("maxDurationMinutes"), {0, 1, 5, 10, 30},
                             &RecordingSettings::maxDurationMinutes, [plain](double v) {
                                 return std::lround(v) == 0 ? QStringLiteral("∞") : plain(v) + QStringLiteral("m");
                             }));

    auto *audio = toggleChip(QStringLiteral("系统声音"), key("systemAudio"), &RecordingSettings::systemAudio);
    auto *mic = toggleChip(QStringLiteral("麦克风"), key("microphone"), &RecordingSettings::microphone);
    auto *keys = toggleChip(QStringLiteral("按键"), key("showKeystrokes"), &RecordingSettings::showKeystrokes);
    m_mp4Only = {audio, mic, keys};
    second->addWidget(audio);
    second->addWidget(mic);
    second->addWidget(toggleChip(QStringLiteral("光标"), key("showCursor"), &RecordingSettings::showCursor));
    second->addWidget(toggleChip(QStringLiteral("点击波纹"), key("showClicks"), &RecordingSettings::showClicks));
    second->addWidget(keys);
    second->addWidget(new Separator(this));
    m_start = new RecordingStartButton(this);
    connect(m_start, &QPushButton::clicked, this, &RecordingConfigBar::startRecording);
    second->addWidget(m_start);
    first->addStretch(1);
    second->addStretch(1);

    if (SettingsManager *manager = settingsSlot())
        connect(manager, &SettingsManager::changed, this, &RecordingConfigBar::sync);
    sync();
}

void RecordingConfigBar::sync()
{
    const bool mp4 = settings().format == RecordingFormat::mp4;
    for (QWidget *w : m_mp4Only)
        w->setVisible(mp4);
    m_mp4Fps->setVisible(mp4);
    m_gifFps->setVisible(!mp4);
    for (QWidget *w : findChildren<QWidget *>())
        w->update();
    adjustSize();
}

void RecordingConfigBar::startRecording()
{
    if (m_onStart)
        m_onStart();
}

ValueStepperChip *RecordingConfigBar::stepper(const QString &id) const
{
    return qobject_cast<ValueStepperChip *>(m_byKey.value(id));
}

PropertyToggleChip *RecordingConfigBar::toggle(const QString &id) const
{
    return qobject_cast<PropertyToggleChip *>(m_byKey.value(id));
}

void RecordingConfigBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    BarStyle::paintBar(p, rect(), 11, 0.96);
}
