#pragma once
// Small helpers around the FFmpeg C API: owning pointers and error texts.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include <QString>
#include <memory>

namespace ffmpeg {

struct FrameDeleter { void operator()(AVFrame *f) const { av_frame_free(&f); } };
struct PacketDeleter { void operator()(AVPacket *p) const { av_packet_free(&p); } };
struct CodecDeleter { void operator()(AVCodecContext *c) const { avcodec_free_context(&c); } };
struct InputDeleter { void operator()(AVFormatContext *f) const { avformat_close_input(&f); } };
struct SwsDeleter { void operator()(SwsContext *s) const { sws_freeContext(s); } };

using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;
using PacketPtr = std::unique_ptr<AVPacket, PacketDeleter>;
using CodecPtr = std::unique_ptr<AVCodecContext, CodecDeleter>;
using InputPtr = std::unique_ptr<AVFormatContext, InputDeleter>;
using SwsPtr = std::unique_ptr<SwsContext, SwsDeleter>;

inline FramePtr makeFrame() { return FramePtr(av_frame_alloc()); }
inline PacketPtr makePacket() { return PacketPtr(av_packet_alloc()); }

// "<step>: <FFmpeg's own text>" for the log.
QString describe(const char *step, int err);

// Output into an open file descriptor (which stays the caller's): writes
// retry on EINTR; seeking only when asked. Null when out of memory.
AVIOContext *openFdOutput(int *fd, bool seekable);
void closeFdOutput(AVIOContext *&io);

// FFmpeg's chatter stays out of the app's stderr (the harness prints there);
// errors still reach it.
void quietLogs();

} // namespace ffmpeg
