#pragma once
// The MP4 file of a recording: H.264 video (libx264) and any number of AAC-LC
// tracks, written in fragments of about one second so a killed process still
// leaves a playable file. Used from one thread at a time.
#include "recording/FfmpegSupport.h"

#include <QSize>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

struct Mp4WriterSettings {
    QSize size;          // even width and height
    int fps = 30;        // the encoder's expected frame rate
    qint64 bitRate = 2000000;
    // One AAC track per title (48 kHz stereo, 128 kbit/s each), all enabled:
    // the tracks play together, none is an alternative to another.
    QStringList audioTracks;
    // How far audio may be from where its time puts it before silence is
    // inserted or samples cut; smaller differences are steered away.
    qint64 audioToleranceUs = 33333;
    // The cheapest preset: even so a 1080p frame of busy text costs ~33 ms of
    // CPU, one core at 30 frames per second, so slower presets would not keep
    // up on two cores (bench/recording); the file is a little larger.
    const char *preset = "ultrafast";
    int threads = 0; // 0: libx264 picks by the cores it may use
};

class Mp4Writer {
public:
    static constexpr int sampleRate = 48000;
    static constexpr int channels = 2;

    // Starts writing into `fd` (kept open by the caller). Nothing and the
    // FFmpeg step's text when the encoders or the muxer refuse.
    static std::unique_ptr<Mp4Writer> open(int fd, const Mp4WriterSettings &settings, QString *error);
    ~Mp4Writer();

    // A YUV420P frame of the configured size shown from `timeUs` (file time,
    // strictly increasing). False when encoding or writing failed (error()).
    bool writeVideo(AVFrame *frame, qint64 timeUs);
    // Interleaved float stereo samples whose first one plays at `timeUs`.
    // They follow the track's samples so far without a seam while `timeUs`
    // is within the tolerance of the track's end; the difference is steered
    // away by one sample in 200 (inaudible). Further off, a gap is filled
    // with silence and an overlap cut.
    bool writeAudio(int track, const float *samples, int frames, qint64 timeUs);
    // Pads the audio tracks to `endUs`, drains the encoders and writes the
    // trailer. False with error() when something failed.
    bool finish(qint64 endUs);

    QString error() const { return m_error; }
    // The FFmpeg error code of the first failure (negative), 0 when none.
    int errorCode() const { return m_errorCode; }
    qint64 videoFramesWritten() const { return m_videoFrames; }

private:
    struct AudioTrack;
    Mp4Writer() = default;
    bool fail(const char *step, int err);
    bool drain(AVCodecContext *codec, AVStream *stream);
    bool writeHeldVideo(int64_t nextDts);
    bool encodeAudio(AudioTrack &track, bool flushPartial);

    AVFormatContext *m_format = nullptr;
    AVIOContext *m_io = nullptr;
    int m_fd = -1;
    ffmpeg::CodecPtr m_video;
    AVStream *m_videoStream = nullptr;
    std::vector<std::unique_ptr<AudioTrack>> m_audio;
    ffmpeg::PacketPtr m_packet;
    // The last video packet, written once the next one says how long it lasts.
    ffmpeg::PacketPtr m_heldVideo;
    bool m_holdingVideo = false;
    qint64 m_audioTolerance = 0; // samples
    bool m_headerWritten = false;
    qint64 m_videoFrames = 0;
    QString m_error;
    int m_errorCode = 0;
};
