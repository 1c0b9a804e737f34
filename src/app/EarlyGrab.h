#pragma once
// A start with a capture link spends its first hundred milliseconds or so
// loading Qt and building the app, and then the capture's first grab makes a
// fresh display-sized buffer shared with the X server, every page of it new
// to the kernel on both sides (tens of milliseconds on a virtual machine).
// The grabber has an X connection of its own, so that buffer is made on a
// thread while the rest of the start goes on; the grab itself still happens
// when the link is carried out.
#include <QStringList>

#include <thread>

class EarlyGrabPreparation {
public:
    // Starts the preparation when `openedItems` hold a capture link.
    explicit EarlyGrabPreparation(const QStringList &openedItems);
    ~EarlyGrabPreparation();
    EarlyGrabPreparation(const EarlyGrabPreparation &) = delete;
    EarlyGrabPreparation &operator=(const EarlyGrabPreparation &) = delete;

    // Whether these items start a capture (a "capture" link of a known mode).
    static bool wanted(const QStringList &openedItems);

    // Returns once the buffers are ready (at once when nothing was started),
    // so the capture takes them rather than making its own beside them.
    void wait();

private:
    std::thread m_thread;
};
