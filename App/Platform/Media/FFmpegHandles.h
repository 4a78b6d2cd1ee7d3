#pragma once
// Move-only owners for every FFmpeg object the media layer creates. Each owner frees its object
// with the matching FFmpeg call exactly once; none can be copied, so a handle never has two
// owners. Only App/Platform/Media includes this header (it pulls in the FFmpeg headers).
//
// The owners are deliberately thin: `get()` hands the raw pointer to FFmpeg calls, `->` reaches
// its fields, `address()` gives the T** that allocating calls such as avformat_open_input fill.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <utility>

namespace zevrin {

template <class T, void (*Free)(T*)> class FFmpegHandle
{
public:
    FFmpegHandle() = default;
    explicit FFmpegHandle(T* object) : object_(object) {}
    ~FFmpegHandle() { reset(); }

    FFmpegHandle(const FFmpegHandle&) = delete;
    FFmpegHandle& operator=(const FFmpegHandle&) = delete;
    FFmpegHandle(FFmpegHandle&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    FFmpegHandle& operator=(FFmpegHandle&& other) noexcept
    {
        if (this != &other)
            reset(std::exchange(other.object_, nullptr));
        return *this;
    }

    T* get() const { return object_; }
    T* operator->() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }

    // For FFmpeg calls that allocate into a T**. Frees what was held first.
    T** address()
    {
        reset();
        return &object_;
    }
    // Gives up ownership without freeing (for calls that take ownership themselves).
    T* release() { return std::exchange(object_, nullptr); }
    void reset(T* object = nullptr)
    {
        if (T* old = std::exchange(object_, object))
            Free(old);
    }

private:
    T* object_ = nullptr;
};

namespace ffmpeg_detail {
inline void freeInputFormat(AVFormatContext* c)
{
    avformat_close_input(&c);
}
inline void freeOutputFormat(AVFormatContext* c)
{
    // The output's file is ours to close unless the muxer writes no file at all.
    if (c->pb && c->oformat && !(c->oformat->flags & AVFMT_NOFILE))
        avio_closep(&c->pb);
    avformat_free_context(c);
}
inline void freeCodecContext(AVCodecContext* c)
{
    avcodec_free_context(&c);
}
inline void freeFrame(AVFrame* f)
{
    av_frame_free(&f);
}
inline void freePacket(AVPacket* p)
{
    av_packet_free(&p);
}
inline void freeSws(SwsContext* c)
{
    sws_freeContext(c);
}
inline void freeSwr(SwrContext* c)
{
    swr_free(&c);
}
inline void freeFilterGraph(AVFilterGraph* g)
{
    avfilter_graph_free(&g);
}
} // namespace ffmpeg_detail

// A demuxer opened with avformat_open_input.
using InputFormatHandle = FFmpegHandle<AVFormatContext, ffmpeg_detail::freeInputFormat>;
// A muxer from avformat_alloc_output_context2; also closes its AVIOContext when one was opened.
using OutputFormatHandle = FFmpegHandle<AVFormatContext, ffmpeg_detail::freeOutputFormat>;
using CodecContextHandle = FFmpegHandle<AVCodecContext, ffmpeg_detail::freeCodecContext>;
using FrameHandle = FFmpegHandle<AVFrame, ffmpeg_detail::freeFrame>;
using PacketHandle = FFmpegHandle<AVPacket, ffmpeg_detail::freePacket>;
using SwsHandle = FFmpegHandle<SwsContext, ffmpeg_detail::freeSws>;
using SwrHandle = FFmpegHandle<SwrContext, ffmpeg_detail::freeSwr>;
// Owns the graph and with it every filter context created inside it.
using FilterGraphHandle = FFmpegHandle<AVFilterGraph, ffmpeg_detail::freeFilterGraph>;

// Allocating helpers; each throws MediaError (FFmpegError.h) when FFmpeg is out of memory.
FrameHandle makeFrame();
PacketHandle makePacket();
CodecContextHandle makeCodecContext(const AVCodec* codec);
FilterGraphHandle makeFilterGraph();

} // namespace zevrin
