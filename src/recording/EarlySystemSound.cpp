#include "recording/EarlySystemSound.h"

#include "core/Log.h"

std::shared_ptr<EarlySystemSound> EarlySystemSound::connect()
{
    std::shared_ptr<EarlySystemSound> early(new EarlySystemSound);
    EarlySystemSound *self = early.get();
    self->m_connecting = std::thread([self] {
        QString why;
        std::unique_ptr<PulseAudioSource> source = PulseAudioSource::open(PulseAudioSource::Kind::system, &why);
        if (source && !source->start({}, &why))
            source.reset();
        if (!source)
            qCInfo(lcCapture, "System sound not connected ahead: %s", qUtf8Printable(why));
        self->m_source = std::move(source); // read only after the join
    });
    return early;
}

EarlySystemSound::~EarlySystemSound()
{
    waitForConnection();
}

void EarlySystemSound::waitForConnection()
{
    std::lock_guard lock(m_mutex);
    if (m_connecting.joinable())
        m_connecting.join();
}

std::unique_ptr<PulseAudioSource> EarlySystemSound::take()
{
    waitForConnection();
    std::lock_guard lock(m_mutex);
    return std::move(m_source);
}
