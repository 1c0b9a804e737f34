#include "CaptureTypes.h"

#include <QCoreApplication>

#include "EnumTable.h"

namespace {
const EnumTable<CaptureMode> &modes()
{
    static const EnumTable<CaptureMode> t{{CaptureMode::area, "area"},
                                          {CaptureMode::window, "window"},
                                          {CaptureMode::fullScreen, "fullScreen"},
                                          {CaptureMode::scrolling, "scrolling"},
                                          {CaptureMode::recording, "recording"}};
    return t;
}
const EnumTable<ImageFormat> &formats()
{
    static const EnumTable<ImageFormat> t{{ImageFormat::png, "png"}, {ImageFormat::jpeg, "jpeg"}, {ImageFormat::tiff, "tiff"}};
    return t;
}
} // namespace

QString rawValue(CaptureMode mode) { return modes().raw(mode); }
std::optional<CaptureMode> captureModeFromRaw(const QString &raw) { return modes().fromRaw(raw); }
const QList<CaptureMode> &allCaptureModes() { return modes().cases(); }

QString displayName(CaptureMode mode)
{
    switch (mode) {
    case CaptureMode::area: return QStringLiteral("区域截图");
    case CaptureMode::window: return QStringLiteral("窗口截图");
    case CaptureMode::fullScreen: return QStringLiteral("全屏截图");
    case CaptureMode::scrolling: return QStringLiteral("长截图");
    case CaptureMode::recording: return QStringLiteral("录制 GIF / 视频");
    }
    return {};
}

QString rawValue(ImageFormat format) { return formats().raw(format); }
std::optional<ImageFormat> imageFormatFromRaw(const QString &raw) { return formats().fromRaw(raw); }
const QList<ImageFormat> &allImageFormats() { return formats().cases(); }

QString CaptureError::userMessage() const
{
    switch (kind) {
    case Kind::notImplemented: return displayName(mode) + QStringLiteral(" 尚未实现");
    case Kind::captureFailed: return QStringLiteral("屏幕捕获失败：") + detail;
    case Kind::displayNotFound: return QStringLiteral("未找到可用显示器");
    case Kind::permissionDenied:
        return QStringLiteral("无法读取屏幕画面 · 请在 X11（Xorg）会话中运行 Quorvel，Wayland 会话不允许读取整个屏幕");
    case Kind::imageEncodingFailed: return QStringLiteral("图片编码失败");
    }
    return {};
}
