#pragma once
// What the heads-up panel and the preview show during a scrolling capture.
// Setting a field to the value it already has changes nothing and emits
// nothing.
#include <QImage>
#include <QObject>
#include <QString>

class ScrollHUDState : public QObject {
    Q_OBJECT
public:
    explicit ScrollHUDState(QObject *parent = nullptr);

    QString heightText() const { return m_heightText; }
    QString statusText() const { return m_statusText; }
    bool isFull() const { return m_isFull; }
    QImage preview() const { return m_preview; }
    int previewRevision() const { return m_previewRevision; }
    bool isAutoScrolling() const { return m_isAutoScrolling; }
    // Whether the automatic switch can be used, and its tooltip.
    bool canAutoScroll() const { return m_canAutoScroll; }
    QString autoScrollTip() const { return m_autoScrollTip; }

    void setHeightText(const QString &v);
    void setStatusText(const QString &v);
    void setIsFull(bool v);
    // Stores a new preview and counts the revision up (the preview scrolls to its bottom).
    void setPreview(const QImage &v);
    void setIsAutoScrolling(bool v);
    void setAutoScrollAvailability(bool enabled, const QString &tip);

signals:
    void changed();
    void previewChanged();

private:
    QString m_heightText;
    QString m_statusText;
    bool m_isFull = false;
    QImage m_preview;
    int m_previewRevision = 0;
    bool m_isAutoScrolling = false;
    bool m_canAutoScroll = true;
    QString m_autoScrollTip;
};

namespace ScrollStatus {
inline const QString manual = QStringLiteral("滚动页面以拼接长图");
inline const QString automatic = QStringLiteral("自动滚动中 · 到底自动完成");
inline const QString failing = QStringLiteral("未能对齐，请放慢或往回滚一点");
inline const QString full = QStringLiteral("已达拼接上限");
inline const QString noXTest = QStringLiteral("无法模拟滚动（缺少 XTEST）· 请手动滚动");
// The capture was finished while its last frames had not joined, or with a
// hole after the stitcher gave up on an old frame.
inline const QString incompleteNotice = QStringLiteral("长图不完整：最后的滚动未能拼接");
inline const QString takenOver = QStringLiteral("已切换手动 · 滚动页面继续拼接");
inline const QString autoTip = QStringLiteral("自动滚动 · 到底自动完成");
inline const QString tooShortTip = QStringLiteral("选区太矮，无法自动滚动");
} // namespace ScrollStatus
