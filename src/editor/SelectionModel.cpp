#include "editor/SelectionModel.h"

#include "editor/OverlayPalette.h"
#include "editor/SelectionKeys.h"

#include <algorithm>

SelectionModel::SelectionModel(QObject *parent)
    : QObject(parent), m_selectionKeyHint(SelectionKeys::hintLine(nullptr))
{
}

std::optional<qsizetype> SelectionModel::selectedAnnotationIndex() const
{
    if (!m_selectedAnnotationID)
        return std::nullopt;
    for (qsizetype i = 0; i < m_annotations.size(); ++i) {
        if (m_annotations[i].id == *m_selectedAnnotationID)
            return i;
    }
    return std::nullopt;
}

void SelectionModel::activateScreen(int index)
{
    if (m_activeScreenIndex == index)
        return;
    setActiveScreenIndex(index);
    setSelectionRect(std::nullopt);
    setDraftSelection(std::nullopt);
    setAnnotations({});
    setDraftAnnotation(std::nullopt);
}

void SelectionModel::deleteSelectedAnnotation()
{
    auto index = selectedAnnotationIndex();
    if (!index)
        return;
    QList<Annotation> list = m_annotations;
    list.removeAt(*index);
    setAnnotations(list);
    setSelectedAnnotationID(std::nullopt);
}

void SelectionModel::nudgeSelection(double dx, double dy, const QRectF &bounds)
{
    if (!m_selectionRect)
        return;
    const QRectF s = *m_selectionRect;
    // Lower bound first, upper bound last: a selection wider than the bounds
    // ends with its far edge on the far edge of the bounds.
    double x = std::min(std::max(s.x() + dx, bounds.left()), bounds.right() - s.width());
    double y = std::min(std::max(s.y() + dy, bounds.top()), bounds.bottom() - s.height());
    setSelectionRect(QRectF(x, y, s.width(), s.height()));
}

void SelectionModel::undo()
{
    if (m_annotations.isEmpty())
        return;
    QList<Annotation> list = m_annotations;
    list.removeLast();
    setAnnotations(list);
}

static double clampThickness(double t) { return std::min(std::max(t, 1.0), 12.0); }

void SelectionModel::adjustThickness(int step)
{
    AnnotationStyle current = m_style;
    if (auto index = selectedAnnotationIndex()) {
        Annotation a = m_annotations[*index];
        a.style.thickness = clampThickness(a.style.thickness + step);
        replaceAnnotation(*index, a);
        current.thickness = a.style.thickness;
    } else {
        current.thickness = clampThickness(current.thickness + step);
    }
    m_style = current;
    emit changed();
}

void SelectionModel::selectColor(qint64 index)
{
    if (index < 0 || index >= OverlayPalette::annotationColorCount)
        return;
    if (auto selected = selectedAnnotationIndex()) {
        Annotation a = m_annotations[*selected];
        a.style.colorIndex = index;
        replaceAnnotation(*selected, a);
    }
    m_style.colorIndex = index;
    emit changed();
}

void SelectionModel::replaceAnnotation(qsizetype index, const Annotation &a)
{
    if (index < 0 || index >= m_annotations.size())
        return;
    m_annotations[index] = a;
    emit changed();
}

void SelectionModel::appendAnnotation(const Annotation &a)
{
    m_annotations.append(a);
    emit changed();
}
