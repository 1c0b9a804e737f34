#pragma once
// Makes the selection overlay speak: assistive technology reads the overlay
// by its hint line ("拖拽框选 · …", what it expects next), and hears the line
// again each time it changes (a selection made, a tool taken up).
#include <QObject>
#include <QString>
#include <functional>

class QWidget;

class OverlayHintAnnouncer : public QObject {
    Q_OBJECT
public:
    // `hint` gives the line the overlay shows now; call `refresh` after the
    // overlay's model changed.
    OverlayHintAnnouncer(QWidget *overlay, std::function<QString()> hint);
    void refresh();
    QString lastAnnounced() const { return m_last; }

private:
    QWidget *m_overlay;
    std::function<QString()> m_hint;
    QString m_last;
};
