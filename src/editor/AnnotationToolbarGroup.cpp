#include "editor/AnnotationToolbarGroup.h"

#include "editor/toolbar/PrimaryToolStrip.h"
#include "editor/toolbar/PropertyBar.h"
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
