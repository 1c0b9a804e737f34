#include "capture/ScreenCapturePermission.h"

#include "core/Log.h"
#include "platform/SessionType.h"
#include "platform/X11ScreenGrabber.h"
#include "ui/QtTranslations.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include <utility>

namespace ScreenCapturePermission {

namespace {

std::function<bool()> &probeSeam()
{
    static std::function<bool()> probe;
    return probe;
}

std::function<bool()> &alertSeam()
{
    static std::function<bool()> alert;
    return alert;
}

} // namespace

void setProbeForTesting(std::function<bool()> probe)
{
    probeSeam() = std::move(probe);
}

void setAlertForTesting(std::function<bool()> alert)
{
    alertSeam() = std::move(alert);
}

bool preflight()
{
    // Under Wayland the X probe succeeds on XWayland yet every capture is
    // black: say "not granted" so the user is told why at once.
    if (SessionType::isWaylandSession()) {
        static bool logged = false;
        if (!std::exchange(logged, true))
            qCWarning(lcCapture) << "Wayland session: the screen cannot be read through XWayland";
        return false;
    }
    if (probeSeam())
        return probeSeam()();
    return platform::X11ScreenGrabber::shared().probe();
}

bool ensure()
{
    if (preflight())
        return true;
    qCCritical(lcCapture, "Screen recording permission missing");
    // X11 has nothing to request: the alert explains what the user can do.
    showAlert();
    return preflight();
}

bool showAlert()
{
    if (alertSeam())
        return alertSeam()();
    QtTranslationScope chinese;
    QMessageBox box;
    box.setIcon(QMessageBox::Warning);
    box.setWindowTitle(QStringLiteral("Quorvel"));
    // There is no permission to grant on X11: say what is wrong and where to fix it.
    box.setText(QStringLiteral("无法读取屏幕画面"));
    box.setInformativeText(QStringLiteral("Quorvel 现在读取不到屏幕，暂时无法截图与录屏。") + QStringLiteral("\n\n")
                           + QStringLiteral("Quorvel 通过 X11 读取屏幕内容。若当前是 Wayland 会话，请在登录界面选择"
                                            "「X11 / Xorg」会话后重新登录，或确认 DISPLAY 指向可访问的 X 服务器。"));
    box.addButton(QStringLiteral("好"), QMessageBox::AcceptRole);
    box.activateWindow();
    box.exec();
    return false;
}

bool reset()
{
    // X11 keeps no permission record to reset.
    return false;
}

} // namespace ScreenCapturePermission
