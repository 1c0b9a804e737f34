#pragma once
// Children left to right in rows, a new row when the next child would cross
// the width; every child at its own size hint, rows top- and left-aligned.
// `spacing` is both the gap between neighbours and between rows. The
// template editor lays its field chips out with it.
#include <QLayout>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <optional>

// The size the children need: the given width (or, with none, one row whose
// width counts a spacing after every child, the last included) and the
// height of the rows without a trailing spacing.
QSizeF flowLayoutSize(const QList<QSizeF> &sizes, std::optional<double> width, double spacing);
// The top-left corner of each child inside `bounds`. The first child of a
// row never wraps, so one wider than the bounds sits alone and overflows.
QList<QPointF> flowLayoutPositions(const QList<QSizeF> &sizes, const QRectF &bounds, double spacing);

class FlowLayout : public QLayout {
public:
    explicit FlowLayout(double spacing, QWidget *parent = nullptr);
    ~FlowLayout() override;

    double flowSpacing() const { return m_spacing; }

    void addItem(QLayoutItem *item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;

private:
    QList<QSizeF> itemSizes() const;

    QList<QLayoutItem *> m_items;
    double m_spacing;
};
