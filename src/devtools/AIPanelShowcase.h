#pragma once
// The text-recognition panel for review without running anything:
//  - AIPanelShowcase: a static mock-up of the panel with a recognised word, the
//    translate and copy buttons and a dictionary card, in English (a Chinese
//    word explained in English) or Chinese (an English word explained in
//    Chinese); its buttons do nothing;
//  - renderAIResultPanelStates(): the real panel view in each of its states,
//    for the snapshot renderer.
#include <QImage>
#include <QList>
#include <QString>
#include <QWidget>

#include <utility>

class AIPanelShowcase : public QWidget
{
    Q_OBJECT
public:
    explicit AIPanelShowcase(bool isEN, QWidget *parent = nullptr);
    bool isEN() const { return m_isEN; }
    // The card's width plus the page around it, and the height the content
    // needs at that width.
    QSize naturalSize() const;
    // 440 px of card and 11.2 px of page on each side.
    static constexpr int cardWidth = 440;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_isEN;
};

// The showcase as the snapshot renderer stores it ("ai-result-panel").
QImage renderAIPanelShowcase(bool isEN);

// One image per state of the real result view, named for the snapshot files:
// "ai-panel-recognizing", "ai-panel-recognized", "ai-panel-no-text",
// "ai-panel-error", "ai-panel-translating", "ai-panel-translated".
QList<std::pair<QString, QImage>> renderAIResultPanelStates();
