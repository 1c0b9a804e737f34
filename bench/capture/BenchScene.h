#pragma once
// A full-screen window that looks like a working desktop (window chrome, text
// in several sizes and scripts, flat UI blocks, a gradient and a photo-like
// area), so that grab and PNG figures reflect what users actually keep.
#include <QWidget>

class BenchScene : public QWidget {
public:
    explicit BenchScene(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *) override;
};
