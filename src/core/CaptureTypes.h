#pragma once
// The small value types shared by the capture engine, the screenshot manager,
// the application state and the settings: what a capture produced, how it was
// made, what can go wrong, and the file format of saved images.
#include <QColor>
#include <QDateTime>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QString>
#include <optional>

enum class CaptureMode { area, window, fullScreen, scrolling, recording };

QString rawValue(CaptureMode mode);
// Exact, case-sensitive match of one of the five raw values.
std::optional<CaptureMode> captureModeFromRaw(const QString &raw);
const QList<CaptureMode> &allCaptureModes();
// "区域截图", "窗口截图", ...
QString displayName(CaptureMode mode);

enum class ImageFormat { png, jpeg, tiff };

// The stored name ("png", "jpeg", "tiff"); not the file extension ("jpg").
QString rawValue(ImageFormat format);
std::optional<ImageFormat> imageFormatFromRaw(const QString &raw);
const QList<ImageFormat> &allImageFormats();

struct CaptureError {
    enum class Kind { notImplemented, captureFailed, displayNotFound, permissionDenied, imageEncodingFailed };

    Kind kind = Kind::captureFailed;
    CaptureMode mode = CaptureMode::area; // notImplemented only
    QString detail;                        // captureFailed only: the underlying error text

    static CaptureError notImplemented(CaptureMode mode) { return {Kind::notImplemented, mode, {}}; }
    static CaptureError captureFailed(const QString &detail) { return {Kind::captureFailed, CaptureMode::area, detail}; }
    static CaptureError displayNotFound() { return {Kind::displayNotFound, CaptureMode::area, {}}; }
    static CaptureError permissionDenied() { return {Kind::permissionDenied, CaptureMode::area, {}}; }
    static CaptureError imageEncodingFailed() { return {Kind::imageEncodingFailed, CaptureMode::area, {}}; }

    // The text shown to the user (toasts, logs).
    QString userMessage() const;

    bool operator==(const CaptureError &other) const = default;
};

// One captured image: device pixels, how it was taken, and when it completed.
struct CaptureResult {
    QImage image;
    CaptureMode mode = CaptureMode::area;
    QDateTime capturedAt;
};

// What the capture overlay shows first over the frozen displays: its veil
// and a few small pictures (the hint line), so the screens can show it while
// the overlay's own windows are still being made.
struct OverlayFirstLook {
    QColor veil = Qt::transparent; // transparent: nothing over the frozen picture
    struct Picture {
        QImage image; // Format_ARGB32_Premultiplied, one pixel per device pixel
        QPoint at;    // device pixels of the whole desktop
    };
    QList<Picture> pictures;
};
