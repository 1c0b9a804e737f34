#pragma once
// A small mock-up of an application window with the watermark over it, on a
// checkerboard: the mock-up is painted into an image and the watermark
// renderer draws on it, so what shows is what a capture of that window would
// get. A caption "仅供：<user> · <date>" sits in the bottom-trailing corner.
#include "decor/WatermarkModel.h"
#include "settings/DecorPageParts.h"
#include "ui/Appearance.h"

#include <QImage>
#include <QWidget>

class WatermarkPreview : public QWidget {
    Q_OBJECT
public:
    explicit WatermarkPreview(const WatermarkModel &watermark, QWidget *parent = nullptr);

    const WatermarkModel &watermark() const { return m_watermark; }
    // Renders again when the watermark differs.
    void setWatermark(const WatermarkModel &watermark);

    // The mock-up with the watermark (device pixels, ratio set), as drawn.
    const QImage &renderedImage();
    // The mock-up's rectangle in widget coordinates.
    QRectF windowRect() const;
    QString caption() const;

    // The window mock-up of `size` points, without watermark.
    static QImage windowMockup(QSizeF size, double devicePixelRatio, Appearance appearance);

    QSize sizeHint() const override { return QSize(480, 300); }

    static constexpr double kInset = 24;
    static constexpr double kCorner = 10;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    void ensureRendered();

    WatermarkModel m_watermark;
    QImage m_rendered;
    bool m_stale = true;
    RoundedCheckerboard m_backdrop;
};
