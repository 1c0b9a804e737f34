#include "editor/toolbar/AnnotationTool.h"

namespace {
struct ToolInfo {
    AnnotationTool tool;
    const char *raw;
    const char *name; // UTF-8
    const char *symbol;
};
const ToolInfo kTools[] = {
    {AnnotationTool::arrow, "arrow", "箭头", "arrow.up.right"},
    {AnnotationTool::line, "line", "线段", "line.diagonal"},
    {AnnotationTool::rect, "rect", "矩形", "rectangle"},
    {AnnotationTool::ellipse, "ellipse", "圆形", "circle"},
    {AnnotationTool::pen, "pen", "画笔", "scribble"},
    {AnnotationTool::highlighter, "highlighter", "荧光", "highlighter"},
    {AnnotationTool::text, "text", "Aa", "textformat"},
    {AnnotationTool::mosaic, "mosaic", "马赛克", "checkerboard.rectangle"},
    {AnnotationTool::badge, "badge", "序号", "1.circle"},
};
const ToolInfo &info(AnnotationTool tool) { return kTools[static_cast<int>(tool)]; }
} // namespace

QString rawValue(AnnotationTool tool) { return QString::fromLatin1(info(tool).raw); }

std::optional<AnnotationTool> annotationToolFromRaw(const QString &raw)
{
    for (const ToolInfo &t : kTools)
        if (raw == QLatin1String(t.raw))
            return t.tool;
    return std::nullopt;
}

QString displayName(AnnotationTool tool) { return QString::fromUtf8(info(tool).name); }

QString symbolName(AnnotationTool tool) { return QString::fromLatin1(info(tool).symbol); }

const QList<AnnotationTool> &allAnnotationTools()
{
    static const QList<AnnotationTool> all = [] {
        QList<AnnotationTool> l;
        for (const ToolInfo &t : kTools)
            l << t.tool;
        return l;
    }();
    return all;
}
