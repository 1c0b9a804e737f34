#pragma once
// The save-as dialog of a capture: Qt's own file dialog (translated by the
// catalogues loaded at start-up), sized so its columns read whole, with one
// filter per image format we write and the settings' format first. Picking
// another filter changes the name's extension, so the bytes written always
// match the name.
#include "core/CaptureTypes.h"

#include <QString>
#include <QStringList>

class QFileDialog;
class QWidget;

namespace saveasdialog {
inline constexpr int width = 860;
inline constexpr int height = 540;

// "PNG 图片 (*.png)" and its kin, `preferred` first.
QStringList filters(ImageFormat preferred);
// The format a filter line stands for.
ImageFormat formatOfFilter(const QString &filter);
// `name` with its image extension replaced by (or given) the format's.
QString withExtension(const QString &name, ImageFormat format);

// Sets up `dialog` for saving into `directory` under `suggestedName`.
void configure(QFileDialog &dialog, const QString &directory, const QString &suggestedName, ImageFormat preferred);

// Runs the dialog modally; the chosen path, or empty when cancelled. With
// `transientFor` the dialog belongs to that window and stays above it, also
// when that window stays above all others.
QString ask(const QString &directory, const QString &suggestedName, ImageFormat preferred,
            QWidget *transientFor = nullptr);
} // namespace saveasdialog
