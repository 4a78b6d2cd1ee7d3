/*
 * Allocates FFmpeg frames, packets, codec contexts and filter graphs, each put in its owner before
 * the null check, so a caller gets either a filled handle or a MediaError. These allocators report
 * failure only as null, hence the AVERROR(ENOMEM) supplied here.
 */
#include "Platform/Media/FFmpegHandles.h"

#include "Platform/Media/FFmpegError.h"

namespace zevrin {

FrameHandle makeFrame()
{
    FrameHandle frame(av_frame_alloc());
    if (!frame)
        throw MediaError("out of memory for a frame", AVERROR(ENOMEM));
    return frame;
}

PacketHandle makePacket()
{
    PacketHandle packet(av_packet_alloc());
    if (!packet)
        throw MediaError("out of memory for a packet", AVERROR(ENOMEM));
    return packet;
}

CodecContextHandle makeCodecContext(const AVCodec* codec)
{
    CodecContextHandle context(avcodec_alloc_context3(codec));
    if (!context)
        throw MediaError("out of memory for a codec", AVERROR(ENOMEM));
    return context;
}

FilterGraphHandle makeFilterGraph()
{
    FilterGraphHandle graph(avfilter_graph_alloc());
    if (!graph)
        throw MediaError("out of memory for a filter graph", AVERROR(ENOMEM));
    return graph;
}

} // namespace zevrin
