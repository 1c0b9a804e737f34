#pragma once
// The two-tone pattern that shows transparency behind content.
#include "ui/Appearance.h"

#include <QWidget>

class QPainter;

class CheckerboardView : public QWidget {
    Q_OBJECT
public:
    explicit CheckerboardView(QWidget *parent = nullptr);

    static constexpr int kSquare = 8;
    // Squares of `kSquare` from the top-left corner of `rect`, light where
    // row + column is even. The last row and column may reach past the rect.
    static void paint(QPainter &p, const QRect &rect, Appearance appearance);

protected:
    void paintEvent(QPaintEvent *event) override;
};
