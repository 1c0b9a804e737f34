/*
 * Warms up a capture in the background only when the app was opened with a capture link naming a
 * known action: one thread prepares grab buffers for each display, another preloads fonts. The
 * destructor joins both threads, and waitForGrabBuffers lets a caller wait for the buffers alone.
 */
#include "app/CaptureStartPreparation.h"

#include "app/DeepLinks.h"
#include "platform/FontconfigPreload.h"
#include "platform/X11ScreenGrabber.h"

CaptureStartPreparation::CaptureStartPreparation(const QStringList &openedItems)
{
    if (!wanted(openedItems))
        return;
    m_grabBuffers = std::thread([] {
        auto &grabber = platform::X11ScreenGrabber::shared();
        // Every display: the overlay freezes them all.
        for (const platform::X11Display &display : grabber.displays())
            grabber.prepare(display.geometry);
    });
    m_fonts = std::thread([] {
        FontconfigPreload::load();
    });
}

CaptureStartPreparation::~CaptureStartPreparation()
{
    waitForGrabBuffers();
    if (m_fonts.joinable())
        m_fonts.join();
}

bool CaptureStartPreparation::wanted(const QStringList &openedItems)
{
    for (const deeplinks::OpenCommand &command : deeplinks::commandsForOpenedItems(openedItems)) {
        if (command.kind == deeplinks::OpenCommand::Kind::captureLink
            && deeplinks::captureLinkActionRaw(command.mode))
            return true;
    }
    return false;
}

void CaptureStartPreparation::waitForGrabBuffers()
{
    // Skipping unjoinable threads makes calling again, or with no thread started, harmless.
    if (m_grabBuffers.joinable())
        m_grabBuffers.join();
}
