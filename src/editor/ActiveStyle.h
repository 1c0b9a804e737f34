#pragma once
// The style the property bar edits, routed by what the user is working on:
// the text being typed (which also becomes the current style), else the
// selected annotation (the current style stays), else the current style.
#include "core/AnnotationStyle.h"
#include "editor/toolbar/AnnotationTool.h"

#include <optional>

class SelectionModel;

AnnotationStyle activeStyle(const SelectionModel &model);
void setActiveStyle(SelectionModel &model, const AnnotationStyle &style);
// The tool whose controls the property bar shows: text or badge while a text
// editor is open, else the selected annotation's tool, else the current tool.
std::optional<AnnotationTool> propertyBarTool(const SelectionModel &model);
