#include "settings/FeaturedAppsPage.h"

#include "core/OutboundUrl.h"
#include "ocr/HttpExchange.h"
#include "settings/SettingsForm.h"
#include "ui/Appearance.h"
#include "ui/StatusTag.h"
#include "ui/SystemStyle.h"

#include <QBuffer>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kIconSide = 40;
constexpr int kIconRadius = 10;
constexpr int kMaxIconPixelsASide = 4096;

QLabel *secondaryText(const QString &text, QWidget *parent = nullptr)
{
    auto *label = new QLabel(text, parent);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText,
               SystemStyle::foreground(SystemStyle::Foreground::secondary, effectiveAppearance(parent)));
    label->setPalette(p);
    label->setAccessibleName(text);
    return label;
}

QPixmap roundedPlaceholder(qreal dpr, const QWidget *widget)
{
    QPixmap pixmap(QSize(kIconSide, kIconSide) * dpr);
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(SystemStyle::quaternaryFill(effectiveAppearance(widget)));
    p.drawRoundedRect(QRectF(0, 0, kIconSide, kIconSide), kIconRadius, kIconRadius);
    return pixmap;
}

QPixmap roundedIcon(const QImage &image, qreal dpr)
{
    QPixmap pixmap(QSize(kIconSide, kIconSide) * dpr);
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, kIconSide, kIconSide), kIconRadius, kIconRadius);
    p.setClipPath(clip);
    // Scaled to fit, centred.
    QSizeF fitted = QSizeF(image.size()).scaled(QSizeF(kIconSide, kIconSide), Qt::KeepAspectRatio);
    p.drawImage(QRectF(QPointF((kIconSide - fitted.width()) / 2, (kIconSide - fitted.height()) / 2), fitted), image);
    return pixmap;
}

// The body of a status-200 reply within the deadline and the size cap, or
// nothing on any failure.
QCoro::Task<std::optional<QByteArray>> fetchBody(QUrl url, int timeoutMs, qint64 maxBytes)
{
    HttpOutgoing outgoing;
    outgoing.url = url;
    outgoing.timeoutMs = timeoutMs;
    outgoing.maxBodyBytes = maxBytes;
    auto exchange = sendHttp(sharedNetworkAccess(), outgoing);
    const Expected<HttpResponse, HttpFailure> response = co_await exchange;
    if (!response || response->status != 200)
        co_return std::nullopt;
    co_return response->body;
}

QCoro::Task<> fetchIcon(QPointer<FeaturedAppRow> row, QUrl url, int timeoutMs, int side)
{
    auto fetch = fetchBody(url, timeoutMs, FeaturedAppsPage::kMaxIconBytes);
    const std::optional<QByteArray> bytes = co_await fetch;
    if (row && bytes)
        row->setIcon(decodeFeaturedIcon(*bytes, side));
}

} // namespace

QImage decodeFeaturedIcon(const QByteArray &bytes, int side)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The header's size is checked before any pixel is allocated.
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > kMaxIconPixelsASide || size.height() > kMaxIconPixelsASide)
        return {};
    reader.setScaledSize(size.scaled(QSize(side, side), Qt::KeepAspectRatio));
    return reader.read();
}

// ---- row ----

FeaturedAppRow::FeaturedAppRow(const FeaturedApp &app, bool chinese, std::function<void(const QUrl &)> openUrl,
                               QWidget *parent)
    : QWidget(parent), m_app(app), m_chinese(chinese), m_openUrl(std::move(openUrl))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(12);

    m_icon = new QLabel(this);
    m_icon->setFixedSize(kIconSide, kIconSide);
    m_icon->setPixmap(roundedPlaceholder(devicePixelRatioF(), this));
    m_icon->setAccessibleName(m_app.name(m_chinese));
    row->addWidget(m_icon, 0, Qt::AlignVCenter);

    auto *column = new QVBoxLayout;
    column->setSpacing(2);
    auto *title = new QHBoxLayout;
    title->setSpacing(6);
    auto *name = new QLabel(m_app.name(m_chinese), this);
    name->setObjectName(QStringLiteral("name"));
    name->setFont(SystemStyle::font(SystemStyle::TextStyle::body, QFont::Medium));
    name->setAccessibleName(name->text());
    title->addWidget(name);
    const int stars = m_app.displayedStars();
    auto *starLabel = new QLabel(QString(stars, QChar(0x2605)), this);
    starLabel->setObjectName(QStringLiteral("stars"));
    starLabel->setFont(SystemStyle::font(SystemStyle::TextStyle::caption));
    starLabel->setStyleSheet(QStringLiteral("color: #FF9500;"));
    starLabel->setAccessibleName(QString::number(stars) + QStringLiteral("/5"));
    title->addWidget(starLabel);
    if (const QString badge = m_app.badge(m_chinese); !badge.isEmpty()) {
        auto *tag = new StatusTag(badge, true, this);
        tag->setAccessibleName(badge);
        title->addWidget(tag);
    }
    title->addStretch(1);
    column->addLayout(title);
    auto *intro = secondaryText(m_app.intro(m_chinese), this);
    intro->setObjectName(QStringLiteral("intro"));
    intro->setFont(SystemStyle::font(SystemStyle::TextStyle::callout));
    intro->setWordWrap(true);
    intro->setMaximumHeight(QFontMetrics(intro->font()).lineSpacing() * 2 + 2);
    column->addWidget(intro);
    row->addLayout(column, 1);
    row->addSpacing(8);

    // The listed apps are for another platform: nothing here is "installed",
    // the button always downloads.
    auto *download = new QPushButton(QStringLiteral("免费下载"), this);
    download->setAccessibleName(QStringLiteral("免费下载"));
    connect(download, &QPushButton::clicked, this, [this] {
        if (auto url = m_app.downloadTarget(m_chinese); url && m_openUrl)
            m_openUrl(*url);
    });
    row->addWidget(download, 0, Qt::AlignVCenter);

    const auto homepage = webURL(m_app.homepage(m_chinese));
    setToolTip(homepage ? homepage->toString() : QString());
    setAccessibleName(m_app.name(m_chinese));
    if (homepage)
        setCursor(Qt::PointingHandCursor);
}

void FeaturedAppRow::setIcon(const QImage &image)
{
    if (image.isNull())
        return;
    m_icon->setPixmap(roundedIcon(image, devicePixelRatioF()));
    m_hasIcon = true;
}

void FeaturedAppRow::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        if (auto url = webURL(m_app.homepage(m_chinese)); url && m_openUrl)
            m_openUrl(*url);
    }
    QWidget::mouseReleaseEvent(event);
}

// ---- page ----

FeaturedAppsPage::FeaturedAppsPage(Options options, QWidget *parent) : QWidget(parent), m_options(std::move(options))
{
    m_form = installForm(this);
    load();
}

void FeaturedAppsPage::load()
{
    showLoading();
    const QUrl endpoint = featuredAppsEndpoint(m_options.platformBase);
    // No platform address in this build: there is nothing to ask.
    if (endpoint.isEmpty() || !isAllowedOutboundUrl(endpoint, m_options.allowLoopbackHttp)) {
        showLoaded({});
        return;
    }
    runLoad(QPointer<FeaturedAppsPage>(this), endpoint, m_attempt);
}

QCoro::Task<> FeaturedAppsPage::runLoad(QPointer<FeaturedAppsPage> page, QUrl endpoint, int attempt)
{
    auto fetch = fetchBody(endpoint, page->m_options.timeoutMs, kMaxListBytes);
    const std::optional<QByteArray> body = co_await fetch;
    // The page left the screen, or a retry replaced this run.
    if (!page || attempt != page->m_attempt)
        co_return;
    const auto response = body ? decodeFeaturedApps(*body) : std::nullopt;
    if (!response || !response->ok)
        page->showFailed();
    else
        page->showLoaded(response->apps);
}

void FeaturedAppsPage::retry()
{
    ++m_attempt;
    load();
}

void FeaturedAppsPage::showLoading()
{
    m_state = LoadState::loading;
    m_form->removeSectionsFrom(0);
    auto *section = m_form->addSection();
    auto *content = new QWidget;
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    auto *spinner = new QProgressBar(content);
    spinner->setRange(0, 0);
    spinner->setFixedWidth(60);
    spinner->setTextVisible(false);
    spinner->setAccessibleName(QStringLiteral("加载中…"));
    row->addWidget(spinner);
    row->addWidget(secondaryText(QStringLiteral("加载中…"), content));
    row->addStretch(1);
    section->addWideRow(content);
    section->setFooter(QStringLiteral("同一位开发者的其他应用。"));
}

void FeaturedAppsPage::showFailed()
{
    m_state = LoadState::failed;
    m_form->removeSectionsFrom(0);
    auto *section = m_form->addSection();
    auto *content = new QWidget;
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(secondaryText(QStringLiteral("暂时无法加载应用列表，请检查网络。"), content));
    row->addStretch(1);
    auto *retryButton = new QPushButton(QStringLiteral("重试"), content);
    retryButton->setAccessibleName(QStringLiteral("重试"));
    // Queued: the button is destroyed by the rebuild it starts.
    connect(retryButton, &QPushButton::clicked, this, [this] { retry(); }, Qt::QueuedConnection);
    row->addWidget(retryButton);
    section->addWideRow(content);
    section->setFooter(QStringLiteral("同一位开发者的其他应用。"));
}

void FeaturedAppsPage::showLoaded(const QList<FeaturedApp> &apps)
{
    m_state = LoadState::loaded;
    m_form->removeSectionsFrom(0);
    auto *section = m_form->addSection();
    section->setFooter(QStringLiteral("同一位开发者的其他应用。"));
    if (apps.isEmpty()) {
        section->addWideRow(secondaryText(QStringLiteral("暂无推荐应用。")));
        return;
    }
    for (const FeaturedApp &app : apps) {
        auto *row = new FeaturedAppRow(app, m_options.chinese, m_options.openUrl);
        section->addWideRow(row);
        // Icons come over https only, small, and decoded within a size limit.
        const auto icon = app.iconURL();
        if (!icon || !isAllowedOutboundUrl(*icon, m_options.allowLoopbackHttp))
            continue;
        fetchIcon(QPointer<FeaturedAppRow>(row), *icon, m_options.timeoutMs, qRound(kIconSide * devicePixelRatioF()));
    }
}
