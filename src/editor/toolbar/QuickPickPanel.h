#pragma once
// The frame shared by the template and watermark quick picks: a 250-wide
// card of the surface colour (0.97) with the panel chrome's border and drop
// shadow, 8 of padding inside, and its small building blocks. The widget is
// larger than the card by the room its shadow needs on every side; laid out
// through quickPickLayoutItem, the room above overlaps what sits above it.
#include <QAbstractButton>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>

class QuickPickPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 250;
    static constexpr double kRadius = 12;

    explicit QuickPickPanel(QWidget *parent = nullptr);
    // The column the content goes into (spacing 2.8).
    QVBoxLayout *column() const { return m_column; }
    // The card inside the widget.
    QRect cardRect() const;
    // The room for the shadow around the card.
    static QMargins shadowRoom();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVBoxLayout *m_column;
};

// The item to put a panel into a column with: the column lays out the card
// and the room beside and below it, while the widget reaches up by the room
// above, so the shadow shows in the gap to the bar above. Stack the panel
// under that bar, which keeps its clicks.
class QLayoutItem;
QLayoutItem *quickPickLayoutItem(QuickPickPanel *panel);

// A 1-high hairline (ink at 0.16) with 2.8 above and below.
QWidget *makeQuickPickDivider(QWidget *parent);
// A 10-pt caption in ink at 0.55, 5.6 in from both sides.
QWidget *makeQuickPickHeading(const QString &text, QWidget *parent);

// The row background both pickers share: the accent at 0.14 while hovered.
class QPainter;
void paintQuickPickRowBackground(QPainter &p, const QRectF &r, bool hovered);

// A full-width row of a picker: a button that runs its action on a click,
// never takes the focus and remembers whether the pointer is over it.
class QuickPickRow : public QAbstractButton {
    Q_OBJECT
public:
    QuickPickRow(int height, const QString &accessibleName, std::function<void()> action, QWidget *parent);
    bool isHovered() const { return m_hovered; }
    QSize sizeHint() const override;

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    int m_height;
    bool m_hovered = false;
};
