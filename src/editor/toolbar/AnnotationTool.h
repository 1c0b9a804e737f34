#pragma once
// The nine drawing tools, in tool-strip order. Lives with the toolbar so the
// bars (which sit below the editor) and the editor share one definition.
#include <QList>
#include <QString>
#include <optional>

enum class AnnotationTool { arrow, line, rect, ellipse, pen, highlighter, text, mosaic, badge };

QString rawValue(AnnotationTool tool);
std::optional<AnnotationTool> annotationToolFromRaw(const QString &raw);
// Short name shown by the tool strip and the property bar ("Aa" for text in every language).
QString displayName(AnnotationTool tool);
// Icon symbol of the tool's strip button.
QString symbolName(AnnotationTool tool);
// Every tool in declaration order (arrow first, badge last).
const QList<AnnotationTool> &allAnnotationTools();
