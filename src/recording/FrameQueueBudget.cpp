#include "recording/FrameQueueBudget.h"

bool FrameQueueBudget::admit(size_t bytes)
{
    if (m_frames >= m_maxFrames)
        return false;
    if (m_frames > 0 && m_bytes + bytes > m_maxBytes)
        return false;
    ++m_frames;
    m_bytes += bytes;
    return true;
}

void FrameQueueBudget::release(size_t bytes)
{
    if (m_frames > 0)
        --m_frames;
    m_bytes = bytes > m_bytes ? 0 : m_bytes - bytes;
}
