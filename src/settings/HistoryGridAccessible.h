#pragma once
// The history grid paints its cards itself, so assistive technologies learn
// of them here: the grid reports one list item per card, named by the file
// name and described by its info line, with "Press" (select) and "Open".
class QWidget;

// Installs the accessibility factory for HistoryGridView once per process.
void installHistoryGridAccessibility();
