#pragma once
// The featured-apps section: the maker's other apps, fetched from the web
// platform each time the page is built, one row per app with its icon, name,
// stars, badge, introduction and a download button.
#include "settings/FeaturedApps.h"

#include <QPointer>
#include <QUrl>
#include <QWidget>
#include <functional>

#include <QCoro/QCoroTask>

class QLabel;
class SettingsForm;

class FeaturedAppsPage : public QWidget
{
    Q_OBJECT
public:
    struct Options {
        QUrl platformBase;                        // empty: no request, an empty list
        std::function<void(const QUrl &)> openUrl; // the browser
        bool allowLoopbackHttp = false;           // tests: http to 127.0.0.1 for the list and icons
        bool chinese = prefersChineseContent();
        int timeoutMs = 10000;
    };
    enum class LoadState { loading, loaded, failed };

    explicit FeaturedAppsPage(Options options, QWidget *parent = nullptr);

    LoadState loadState() const { return m_state; }
    int attempt() const { return m_attempt; }

    static constexpr qint64 kMaxListBytes = 1024 * 1024;
    static constexpr qint64 kMaxIconBytes = 512 * 1024;

private:
    void load();
    static QCoro::Task<> runLoad(QPointer<FeaturedAppsPage> page, QUrl endpoint, int attempt);
    void retry();
    void showLoading();
    void showFailed();
    void showLoaded(const QList<FeaturedApp> &apps);

    Options m_options;
    SettingsForm *m_form;
    LoadState m_state = LoadState::loading;
    int m_attempt = 0;
};

// One app of the list. A click outside the button opens the homepage.
class FeaturedAppRow : public QWidget
{
    Q_OBJECT
public:
    FeaturedAppRow(const FeaturedApp &app, bool chinese, std::function<void(const QUrl &)> openUrl,
                   QWidget *parent = nullptr);
    const FeaturedApp &app() const { return m_app; }
    // The icon's picture arrived (decoded and scaled); the placeholder goes.
    void setIcon(const QImage &image);
    bool hasIcon() const { return m_hasIcon; }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    FeaturedApp m_app;
    bool m_chinese;
    std::function<void(const QUrl &)> m_openUrl;
    QLabel *m_icon;
    bool m_hasIcon = false;
};

// Decodes an icon's bytes into a square picture of `side` device pixels, or a
// null image when the bytes are not a picture or claim more than 4096 pixels a side.
QImage decodeFeaturedIcon(const QByteArray &bytes, int side);
