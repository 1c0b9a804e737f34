#include "app/EarlyGrab.h"

#include "app/DeepLinks.h"
#include "platform/X11ScreenGrabber.h"

EarlyGrabPreparation::EarlyGrabPreparation(const QStringList &openedItems)
{
    if (!wanted(openedItems))
        return;
    m_thread = std::thread([] {
        auto &grabber = platform::X11ScreenGrabber::shared();
        // Every display: the overlay freezes them all.
        for (const platform::X11Display &display : grabber.displays())
            grabber.prepare(display.geometry);
    });
}

EarlyGrabPreparation::~EarlyGrabPreparation()
{
    wait();
}

bool EarlyGrabPreparation::wanted(const QStringList &openedItems)
{
    for (const deeplinks::OpenCommand &command : deeplinks::commandsForOpenedItems(openedItems)) {
        if (command.kind == deeplinks::OpenCommand::Kind::captureLink
            && deeplinks::captureLinkActionRaw(command.mode))
            return true;
    }
    return false;
}

void EarlyGrabPreparation::wait()
{
    if (m_thread.joinable())
        m_thread.join();
}
