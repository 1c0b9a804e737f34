// The in-place text editor's session: opening it for a new text, a new badge
// or an existing annotation, and committing or cancelling it.
#include "editor/SelectionModel.h"

#include "editor/AnnotationGeometry.h"

#include <algorithm>

namespace {
// Width given to an edit of an annotation that has no stored maxWidth.
constexpr double defaultEditWidth = 320;
}

// Nothing is added to the list yet: commitTextEditing appends a text annotation only if the
// trimmed text is not empty.
void SelectionModel::beginNewText(QPointF at, double maxWidth)
{
    TextEditingSession session;
    session.origin = at;
    session.style = m_style;
    session.maxWidth = maxWidth;
    session.target = TextEditingSession::NewText{};
    setEditingText(session);
}

void SelectionModel::addBadge(QPointF at, const QRectF &bounds)
{
    // One more than the highest number in use: counting badges would repeat a
    // number after a delete.
    qint64 badges = 0;
    for (const Annotation &a : m_annotations)
        if (a.tool == AnnotationTool::badge)
            badges = std::max(badges, a.text.toLongLong());
    const QPointF labelOrigin = badgeLabelOrigin(at, m_style.fontSize, m_style.badgeDiameter);
    // The label may run to 8 before the right edge of the bounds, but never narrower than 80: with
    // right 1000 and label x 950, 42 becomes 80.
    const double width = std::max(bounds.right() - labelOrigin.x() - 8, 80.0);

    Annotation badge;
    badge.tool = AnnotationTool::badge;
    badge.start = at;
    badge.end = at;
    badge.style = m_style;
    badge.text = QString::number(badges + 1);
    badge.maxWidth = width;
    // The badge exists before its label is typed, so cancelling keeps the numbered badge and only
    // the label is lost.
    appendAnnotation(badge);

    TextEditingSession session;
    session.origin = labelOrigin;
    session.style = m_style;
    session.maxWidth = width;
    session.target = TextEditingSession::BadgeLabel{badge.id};
    setEditingText(session);
}

void SelectionModel::beginEditingAnnotation(qsizetype index)
{
    // An out-of-range index does nothing, not even clearing the selection.
    if (index < 0 || index >= m_annotations.size())
        return;
    setSelectedAnnotationID(std::nullopt);
    // A copy, because a text annotation is removed from the list below.
    const Annotation a = m_annotations[index];
    TextEditingSession session;
    session.text = a.tool == AnnotationTool::badge ? a.label : a.text;
    session.style = a.style;
    session.maxWidth = a.maxWidth.value_or(defaultEditWidth);
    if (a.tool == AnnotationTool::badge) {
        session.origin = badgeLabelOrigin(a.start, a.style.fontSize, a.style.badgeDiameter);
        session.target = TextEditingSession::BadgeLabel{a.id};
        setEditingText(session);
    } else if (a.tool == AnnotationTool::text) {
        // The text leaves the list while it is edited and a copy waits in restoreOnCancel. Commit
        // appends a new annotation and cancel appends the copy, so either way it ends up last.
        // Other tools open no session.
        QList<Annotation> list = m_annotations;
        list.removeAt(index);
        setAnnotations(list);
        session.origin = a.start;
        session.target = TextEditingSession::NewText{};
        session.restoreOnCancel = a;
        setEditingText(session);
    }
}

void SelectionModel::commitTextEditing()
{
    if (!m_editingText)
        return;
    const TextEditingSession session = *m_editingText;
    const QString text = session.text.trimmed();
    // A badge takes the trimmed text even when it is empty; if its id is no longer in the list,
    // nothing changes.
    if (const auto *badge = std::get_if<TextEditingSession::BadgeLabel>(&session.target)) {
        for (qsizetype i = 0; i < m_annotations.size(); ++i) {
            if (m_annotations[i].id == badge->badgeID) {
                Annotation a = m_annotations[i];
                a.label = text;
                a.style = session.style;
                replaceAnnotation(i, a);
                break;
            }
        }
    } else if (!text.isEmpty()) {
        Annotation a;
        a.tool = AnnotationTool::text;
        a.start = session.origin;
        a.end = session.origin;
        a.style = session.style;
        a.text = text;
        a.maxWidth = session.maxWidth;
        appendAnnotation(a);
    }
    // Cleared on every path, after the list has been updated.
    setEditingText(std::nullopt);
}

void SelectionModel::cancelTextEditing()
{
    if (m_editingText && m_editingText->restoreOnCancel)
        appendAnnotation(*m_editingText->restoreOnCancel);
    setEditingText(std::nullopt);
}
