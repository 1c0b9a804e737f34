#include "SaveAsDialog.h"
#include "ui/QtTranslations.h"

#include <QCursor>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QTreeView>

namespace {

const ImageFormat allFormats[] = {ImageFormat::png, ImageFormat::jpeg, ImageFormat::tiff};

QString filterOf(ImageFormat format)
{
    switch (format) {
    case ImageFormat::png: return QStringLiteral("PNG 图片 (*.png)");
    case ImageFormat::jpeg: return QStringLiteral("JPEG 图片 (*.jpg *.jpeg)");
    case ImageFormat::tiff: return QStringLiteral("TIFF 图片 (*.tiff *.tif)");
    }
    return {};
}

QString extensionOf(ImageFormat format)
{
    switch (format) {
    case ImageFormat::png: return QStringLiteral("png");
    case ImageFormat::jpeg: return QStringLiteral("jpg");
    case ImageFormat::tiff: return QStringLiteral("tiff");
    }
    return {};
}

bool isImageExtension(const QString &suffix)
{
    static const QStringList known = {"png", "jpg", "jpeg", "tif", "tiff"};
    return known.contains(suffix.toLower());
}

} // namespace

namespace saveasdialog {

QStringList filters(ImageFormat preferred)
{
    QStringList out{filterOf(preferred)};
    for (ImageFormat f : allFormats) {
        if (f != preferred)
            out << filterOf(f);
    }
    return out;
}

ImageFormat formatOfFilter(const QString &filter)
{
    for (ImageFormat f : allFormats) {
        if (filter == filterOf(f))
            return f;
    }
    return ImageFormat::png;
}

QString withExtension(const QString &name, ImageFormat format)
{
    const QFileInfo info(name);
    QString base = name;
    if (isImageExtension(info.suffix()))
        base.chop(info.suffix().size() + 1);
    return base + QLatin1Char('.') + extensionOf(format);
}

void configure(QFileDialog &dialog, const QString &directory, const QString &suggestedName, ImageFormat preferred)
{
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Qt's own dialog: it carries the Chinese catalogue and the filters on
    // every desktop, where a portal dialog may not.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setNameFilters(filters(preferred));
    dialog.selectNameFilter(filterOf(preferred));
    dialog.setDefaultSuffix(extensionOf(preferred));
    dialog.setDirectory(directory);
    dialog.selectFile(withExtension(suggestedName, preferred));

    // Another filter: the name follows it, and so does a name typed without extension.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString &filter) {
        const ImageFormat format = formatOfFilter(filter);
        dialog.setDefaultSuffix(extensionOf(format));
        const QStringList chosen = dialog.selectedFiles();
        if (!chosen.isEmpty() && !QFileInfo(chosen.first()).isDir())
            dialog.selectFile(withExtension(QFileInfo(chosen.first()).fileName(), format));
    });

    // Large enough for a file name and its size and date columns to show whole.
    QSize size(width, height);
    const QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen) {
        const QRect avail = screen->availableGeometry();
        size = size.boundedTo(avail.size() - QSize(40, 40));
        dialog.resize(size);
        dialog.move(avail.center() - QPoint(size.width() / 2, size.height() / 2));
    } else {
        dialog.resize(size);
    }
    if (auto *tree = dialog.findChild<QTreeView *>(QStringLiteral("treeView"))) {
        tree->header()->setSectionResizeMode(0, QHeaderView::Stretch);
        tree->header()->setMinimumSectionSize(90);
    }
}

QString ask(const QString &directory, const QString &suggestedName, ImageFormat preferred, QWidget *transientFor)
{
    // Created inside the scope: its texts are looked up in Chinese.
    QtTranslationScope chinese;
    QFileDialog dialog(transientFor);
    // A window on top of all others would otherwise still hide its own dialog.
    if (transientFor && transientFor->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
        dialog.setWindowFlag(Qt::WindowStaysOnTopHint);
    configure(dialog, directory, suggestedName, preferred);
    dialog.setAccessibleName(dialog.windowTitle());
    if (dialog.exec() != QDialog::Accepted)
        return {};
    const QStringList chosen = dialog.selectedFiles();
    return chosen.isEmpty() ? QString() : chosen.first();
}

} // namespace saveasdialog
