#include "WaysIn.h"

#include "app/DeepLinks.h"
#include "app/LaunchRoute.h"
#include "app/OpenedImage.h"
#include "core/Log.h"

void WaysIn::handleOpenedURLs(const QStringList &items)
{
    if (items.isEmpty()) {
        if (m_target.showAlreadyRunning)
            m_target.showAlreadyRunning();
        return;
    }
    for (const deeplinks::OpenCommand &command : deeplinks::commandsForOpenedItems(items)) {
        switch (command.kind) {
        case deeplinks::OpenCommand::Kind::openImage:
            openImageFile(command.path, command.source);
            break;
        case deeplinks::OpenCommand::Kind::captureLink:
            runCaptureLink(command.mode, command.source);
            break;
        }
    }
}

void WaysIn::runCaptureLink(const QString &mode, const QString &source)
{
    const auto raw = deeplinks::captureLinkActionRaw(mode);
    if (!raw)
        return;
    const auto action = hotkeyActionFromRaw(*raw);
    if (!action)
        return;
    if (m_target.activate)
        m_target.activate();
    if (m_target.perform)
        m_target.perform(*action);
    if (m_target.reportInvocation)
        m_target.reportInvocation(source, deeplinks::captureLinkReportedAction(mode));
}

void WaysIn::openImageFile(const QString &path, const QString &source)
{
    auto image = deeplinks::loadImageForEditor(path);
    if (!image) {
        qCInfo(lcApp) << "Cannot open image:" << image.error().userMessage();
        if (m_target.showErrorToast)
            m_target.showErrorToast(image.error().userMessage());
        return;
    }
    if (m_target.activate)
        m_target.activate();
    QScreen *screen = m_target.screenUnderMouse ? m_target.screenUnderMouse() : nullptr;
    // No screen at all: the editor has nowhere to open; nothing to tell.
    if (screen && m_target.openInEditor) {
        qCInfo(lcApp, "Opening image in the editor: %dx%d", image->width(), image->height());
        m_target.openInEditor(*image, screen);
    }
    if (m_target.reportInvocation)
        m_target.reportInvocation(source, QStringLiteral("edit"));
}

void WaysIn::routeLaunch(const std::optional<QString> &text)
{
    const launchroute::Route route = launchroute::parseRoute(text);
    using Kind = launchroute::Route::Kind;
    switch (route.kind) {
    case Kind::permission:
        if (m_target.showPermissionOnboarding)
            m_target.showPermissionOnboarding(true);
        return;
    case Kind::quickstart:
        if (m_target.showQuickStart)
            m_target.showQuickStart(false);
        return;
    case Kind::settings:
        if (m_target.openSettings)
            m_target.openSettings(route.sectionName.isEmpty() ? std::nullopt
                                                              : settingsSectionFromRaw(route.sectionName));
        return;
    case Kind::firstRunCheck:
        break;
    }
    const bool canCapture = m_target.canCapture ? m_target.canCapture() : true;
    if (!canCapture) {
        if (m_target.showPermissionOnboarding)
            m_target.showPermissionOnboarding(false);
        return;
    }
    if (!(m_target.quickStartSeen && m_target.quickStartSeen()) && m_target.showQuickStart)
        m_target.showQuickStart(true);
}
