#include "editor/AnnotationToolbarGroup.h"

#include "editor/toolbar/PrimaryToolStrip.h"
#include "editor/toolbar/PropertyBar.h"
#include "editor/toolbar/RecordingConfigBar.h"
#include "editor/toolbar/TemplateQuickPick.h"
#include "editor/toolbar/WatermarkQuickPick.h"
#include "editor/toolbar/ToolbarSession.h"

#include <QVBoxLayout>

AnnotationToolbarGroup::AnnotationToolbarGroup(ToolbarSession *session, std::function<void()> onTemplate,
                                               std::function<bool()> isRecordMode, QWidget *parent)
    : QWidget(parent), m_session(session), m_isRecordMode(std::move(isRecordMode)), m_column(new QVBoxLayout(this)),
      m_strip(new PrimaryToolStrip(session, std::move(onTemplate), this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    // Room for the bars' drop shadows inside the group.
    m_column->setContentsMargins(10, 4, 10, 14);
    m_column->setSpacing(7);
    m_column->addWidget(m_strip, 0, Qt::AlignHCenter);
    connect(session, &ToolbarSession::changed, this, &AnnotationToolbarGroup::refresh);
    refresh();
}

void AnnotationToolbarGroup::refresh()
{
    // A recording selection has its own bar; the annotation bars stay away.
    const bool record = m_isRecordMode && m_isRecordMode();
    m_strip->setVisible(!record);
    refreshPickers(record);
    refreshRecordingBar(record);
    const auto tool = record ? std::nullopt : m_session->propertyBarTool();
    if (tool == m_barTool && (m_bar != nullptr) == tool.has_value())
        return;
    m_barTool = tool;
    if (m_bar) {
        m_bar->hide();
        m_bar->deleteLater();
        m_bar = nullptr;
    }
    if (tool) {
        m_bar = new PropertyBar(*tool, m_session, this);
        m_column->addWidget(m_bar, 0, Qt::AlignHCenter);
        m_bar->show();
    }
    adjustSize();
}

void AnnotationToolbarGroup::refreshPickers(bool record)
{
    auto sync = [this](auto *&pick, bool wanted, int index, auto make) {
        if (wanted == (pick != nullptr))
            return;
        if (pick) {
            // Later: the pick may be inside its own click handler.
            pick->hide();
            pick->deleteLater();
            pick = nullptr;
        } else {
            pick = make();
            // Its shadow reaches up into the gap under the strip, behind it.
            m_column->insertItem(index, quickPickLayoutItem(pick));
            pick->stackUnder(m_strip);
            pick->show();
        }
        adjustSize();
    };
    const int below = m_column->indexOf(m_strip) + 1;
    sync(m_templatePick, !record && m_session->isTemplatePickerVisible(), below,
         [this] { return new TemplateQuickPick(m_session, this); });
    sync(m_watermarkPick, !record && m_session->isWatermarkPickerVisible(), below + (m_templatePick ? 1 : 0),
         [this] { return new WatermarkQuickPick(m_session, this); });
}

void AnnotationToolbarGroup::refreshRecordingBar(bool record)
{
    if (record == (m_recordingBar != nullptr))
        return;
    if (m_recordingBar) {
        m_recordingBar->hide();
        m_recordingBar->deleteLater();
        m_recordingBar = nullptr;
    } else {
        m_recordingBar = new RecordingConfigBar(
            [this] {
                if (m_startRecording)
                    m_startRecording();
            },
            this);
        m_column->insertWidget(0, m_recordingBar, 0, Qt::AlignHCenter);
        m_recordingBar->show();
    }
    adjustSize();
}
