#pragma once
// A start with a capture link spends its first hundred milliseconds or so
// loading Qt and building the app. Two things the first overlay needs can be
// made meanwhile on threads of their own:
// - the grab buffers: the capture's first grab would otherwise make a fresh
//   display-sized buffer shared with the X server, every page of it new to
//   the kernel on both sides (tens of milliseconds on a virtual machine).
//   The grabber has an X connection of its own; the grab itself still
//   happens when the link is carried out.
// - the font configuration (FontconfigPreload), which the overlay's first
//   text would otherwise read.
#include <QStringList>

#include <thread>

class CaptureStartPreparation {
public:
    // Starts the preparation when `openedItems` hold a capture link.
    explicit CaptureStartPreparation(const QStringList &openedItems);
    ~CaptureStartPreparation();
    CaptureStartPreparation(const CaptureStartPreparation &) = delete;
    CaptureStartPreparation &operator=(const CaptureStartPreparation &) = delete;

    // Whether these items start a capture (a "capture" link of a known mode).
    static bool wanted(const QStringList &openedItems);

    // Returns once the grab buffers are ready (at once when nothing was
    // started), so the capture takes them rather than making its own beside
    // them. The fonts need no waiting: a font lookup on the main thread
    // meanwhile loads the same configuration itself.
    void waitForGrabBuffers();

private:
    std::thread m_grabBuffers;
    std::thread m_fonts;
};
