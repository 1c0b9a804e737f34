#pragma once
// The live canvas: what the overlay draws of the session's annotations, in
// overlay points, with the same painter as the output.
#include "editor/Annotation.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>
#include <functional>
#include <optional>

class QPainter;

// Mosaic previews of committed annotations, so a redraw recomputes only the
// mosaic being dragged out. One per overlay view.
class MosaicPreviewCache {
public:
    QHash<QString, QImage> store;

    // A copy of `store` without the entries whose key begins with `prefix`.
    QHash<QString, QImage> removingEntries(const QString &prefix) const;
    // Key of a committed mosaic: id, mode, strength and integral box.
    static QString key(const Annotation &mosaic);
    static QString idPrefix(const Annotation &annotation);
};

// Each committed shape or stroke rasterised once into a small image of its own, so
// a frame while one annotation is dragged redraws that one and blits the rest
// (a wide antialiased stroke costs about a millisecond at 4K; forty of them
// would not fit in a frame). Entries of annotations no longer drawn are dropped.
class AnnotationLayerCache {
public:
    struct Layer {
        Annotation drawn;      // what the image holds
        bool labelHidden = false;
        double devicePixelRatio = 1;
        QPointF origin;        // top-left in overlay points, on a device pixel
        QImage image;
    };
    QHash<QUuid, Layer> layers;
};

struct CanvasInputs {
    const QImage *baseImage = nullptr; // the display's frozen image (pixels), or none
    double screenScale = 1;            // pixels per point of that image
    MosaicPreviewCache *cache = nullptr;
    AnnotationLayerCache *layers = nullptr; // none: every annotation is drawn directly
    // Whether the open text editor edits this badge's label (then the editor shows it).
    std::function<bool(const Annotation &)> isEditingLabel;
};

// One canvas pass: clipped to the shown selection, the committed annotations in
// order, then the draft.
void drawCanvasAnnotations(QPainter &painter, const QRectF &clip, const QList<Annotation> &annotations,
                           const std::optional<Annotation> &draft, const CanvasInputs &inputs);

// Where painting `a` can put ink, in overlay points (for layer sizes).
QRectF annotationPaintExtent(const Annotation &a);

// One annotation; `committed` is false for the draft (never cached).
void drawLiveAnnotation(QPainter &painter, const Annotation &annotation, bool committed, const CanvasInputs &inputs);
