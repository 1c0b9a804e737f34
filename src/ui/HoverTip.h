#pragma once
// The app's own tooltips: a small bubble under (or, near the bottom edge,
// above) a view, 0.45 s after the pointer came to rest on it.
//
// Two halves work together, as with any tooltip that lives inside a window:
//   setHoverTip(button, "撤销");      // a view asks for a tip
//   new HoverTipOverlay(rootWidget);  // a root shows the first pending one
// A tip without an overlay above it shows nothing.
//
// The bubble is a small top-level tool window that never takes focus or
// input, so tips work in override-redirect windows (the capture overlay) that
// cannot rely on focus, and may reach past the root's edges.
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QTimer>
#include <optional>

class QWidget;
class HoverTipBubble;

// Gives `view` a tip, or removes it when `text` is empty.
void setHoverTip(QWidget *view, const QString &text);
QString hoverTip(const QWidget *view);

class HoverTipOverlay : public QObject {
    Q_OBJECT
public:
    // Lives as long as `root` (it is the root's child).
    explicit HoverTipOverlay(QWidget *root);
    ~HoverTipOverlay() override;

    // The overlay on `widget` or its nearest ancestor that has one (or that
    // was attached to this overlay).
    static HoverTipOverlay *of(const QWidget *widget);

    // Lets tipped views inside `window`, a separate top-level window such as
    // a toolbar floating over the root, use this overlay: their bubbles are
    // placed by the root's bottom edge, as if the window were inside it.
    void attach(QWidget *window);

    QWidget *root() const;
    // The text whose delay has run out, if any.
    std::optional<QString> visibleText() const { return m_visibleText; }
    // The bubble window while a tip is shown, else null.
    QWidget *bubble() const;
    bool isShowing() const;

    static constexpr int kDelayMs = 450;
    // Where the bubble goes, in the root's coordinates: under the anchor
    // (6 below it) unless the anchor's bottom lies within 40 of the root's
    // bottom edge, then above it (6 above). Centred on the anchor and never
    // moved to stay inside the root.
    static QRectF bubbleRect(const QRectF &anchor, double rootHeight, const QSizeF &bubbleSize);

    // Called by tipped views as the pointer enters or leaves them.
    void setHovered(QWidget *view, bool hovered);

private:
    void requestsChanged();
    void showVisible();
    void reposition();
    QList<QWidget *> pending() const;
    bool eventFilter(QObject *watched, QEvent *event) override;

    QPointer<QWidget> m_root;
    QList<QPointer<QWidget>> m_attached;
    QList<QPointer<QWidget>> m_hovered;
    std::optional<QString> m_key;
    std::optional<QString> m_visibleText;
    QPointer<QWidget> m_anchor;
    QTimer m_delay;
    QPointer<HoverTipBubble> m_bubble;
};
