#pragma once
// The watermark picker under the tool strip: the session's watermarks as
// rows, then a one-off watermark typed on the spot (text, colour, position,
// opacity) applied with "应用". A new picker is made at each opening, so the
// typed values never outlive it; they start from the default watermark.
#include "decor/WatermarkModel.h"
#include "editor/toolbar/QuickPickPanel.h"

#include <QAbstractButton>
#include <QList>
#include <functional>

class ThemeButton;
class ThemeTextField;
class ToolbarSession;
class ValueStepperChip;
class WatermarkColorSwatches;

class WatermarkQuickPickRow : public QuickPickRow {
    Q_OBJECT
public:
    WatermarkQuickPickRow(WatermarkModel watermark, std::function<void()> action, QWidget *parent = nullptr);
    const WatermarkModel &watermark() const { return m_watermark; }
    // The second line: the text with its variables resolved, on one line.
    QString previewText() const;
    // Where the watermark's symbol is drawn: 16 points, centred in a 30-point column.
    QRectF iconRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    WatermarkModel m_watermark;
};

class WatermarkQuickPick : public QuickPickPanel {
    Q_OBJECT
public:
    explicit WatermarkQuickPick(ToolbarSession *session, QWidget *parent = nullptr);

    void pickWatermark(const WatermarkModel &watermark);
    // Applies the one-off watermark; nothing for a blank text.
    void applyTemporaryWatermark();
    // Fills the one-off fields from the default watermark, once.
    void prefillFromDefault();

    // The one-off text trimmed of horizontal white space (full-width spaces too): what "应用" would use,
    // and empty exactly when the button is dimmed.
    QString temporaryText() const;

    QString customText() const { return m_customText; }
    void setCustomText(const QString &text);
    double customOpacity() const { return m_customOpacity; }
    WatermarkPosition customPosition() const { return m_customPosition; }
    QString customColor() const { return m_customColor; }
    bool isPrefilled() const { return m_prefilled; }
    // Opacity of the apply button: 0.45 while there is nothing to apply.
    double applyButtonOpacity() const;

    QList<WatermarkQuickPickRow *> rows() const { return findChildren<WatermarkQuickPickRow *>(); }
    ThemeTextField *textField() const { return m_field; }
    WatermarkColorSwatches *swatches() const { return m_swatches; }
    ValueStepperChip *positionChip() const { return m_positionChip; }
    ValueStepperChip *opacityChip() const { return m_opacityChip; }
    ThemeButton *applyButton() const { return m_apply; }

private:
    void rebuildRows();
    void refreshControls();

    ToolbarSession *m_session;
    QString m_customText;
    double m_customOpacity = 0.3;
    WatermarkPosition m_customPosition = WatermarkPosition::tiled;
    QString m_customColor = QStringLiteral("#000000");
    bool m_prefilled = false;

    QList<WatermarkModel> m_shown;
    QWidget *m_rows = nullptr;
    ThemeTextField *m_field = nullptr;
    WatermarkColorSwatches *m_swatches = nullptr;
    ValueStepperChip *m_positionChip = nullptr;
    ValueStepperChip *m_opacityChip = nullptr;
    ThemeButton *m_apply = nullptr;
};
