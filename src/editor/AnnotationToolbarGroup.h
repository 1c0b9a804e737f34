#pragma once
// The bars under a selection: the tool strip and, when a tool is in play,
// the property bar of that tool. The overlay view places the group.
#include "editor/toolbar/AnnotationTool.h"

#include <QWidget>
#include <functional>
#include <optional>

class PrimaryToolStrip;
class PropertyBar;
class RecordingConfigBar;
class TemplateQuickPick;
class WatermarkQuickPick;
class ToolbarSession;
class QVBoxLayout;

class AnnotationToolbarGroup : public QWidget {
    Q_OBJECT
public:
    AnnotationToolbarGroup(ToolbarSession *session, std::function<void()> onTemplate, std::function<bool()> isRecordMode,
                           QWidget *parent = nullptr);
    PrimaryToolStrip *toolStrip() const { return m_strip; }
    PropertyBar *propertyBar() const { return m_bar; }
    TemplateQuickPick *templatePick() const { return m_templatePick; }
    WatermarkQuickPick *watermarkPick() const { return m_watermarkPick; }
    // The recording options and start button, shown in record mode in place of the strip.
    RecordingConfigBar *recordingBar() const { return m_recordingBar; }
    void setRecordingStart(std::function<void()> start) { m_startRecording = std::move(start); }

public slots:
    // Swaps the property bar when the tool it should show changes.
    void refresh();

private:
    // The template and watermark pickers under the strip, made at each
    // opening and dropped at each closing.
    void refreshPickers(bool record);
    void refreshRecordingBar(bool record);

    ToolbarSession *m_session;
    std::function<bool()> m_isRecordMode;
    QVBoxLayout *m_column;
    PrimaryToolStrip *m_strip;
    PropertyBar *m_bar = nullptr;
    std::optional<AnnotationTool> m_barTool;
    TemplateQuickPick *m_templatePick = nullptr;
    WatermarkQuickPick *m_watermarkPick = nullptr;
    RecordingConfigBar *m_recordingBar = nullptr;
    std::function<void()> m_startRecording;
};
