#pragma once
// What a template makes of a capture, shown in the template editor: a stand-in
// capture (the placeholder surface with three bars for lines of text) put
// through the template renderer at the screen's pixel ratio, so the preview
// is the output itself, centred on a checkerboard and fitted into 360 points.
#include "decor/TemplateModel.h"
#include "settings/DecorPageParts.h"
#include "ui/Appearance.h"

#include <QImage>
#include <QWidget>

class TemplateCanvasPreview : public QWidget {
    Q_OBJECT
public:
    explicit TemplateCanvasPreview(const TemplateModel &templ, QWidget *parent = nullptr);

    const TemplateModel &templ() const { return m_template; }
    // Renders again when the template differs.
    void setTemplate(const TemplateModel &templ);
    // Renders again: what the texts resolve to (the custom fields) changed.
    void refresh();

    // The renderer's output for the stand-in capture at `devicePixelRatio`
    // (device pixels, the ratio set on the image); null when rendering failed.
    const QImage &renderedImage();
    // Where the output is drawn, in widget coordinates.
    QRectF imageRect();

    // 300 × 96 points of the placeholder surface with the three bars.
    static QImage placeholderCapture(double devicePixelRatio, Appearance appearance);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    static constexpr double kCaptureWidth = 300;
    static constexpr double kCaptureHeight = 96;
    static constexpr double kMaxWidth = 360;
    static constexpr double kInset = 24;
    static constexpr int kMinHeight = 300;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    void ensureRendered();
    QSizeF shownSize();

    TemplateModel m_template;
    QImage m_rendered;
    bool m_stale = true;
    double m_renderedRatio = 0;
    RoundedCheckerboard m_backdrop;
};
