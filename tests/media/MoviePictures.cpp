/*
 * Decodes a movie's best video stream with FFmpeg and passes each picture to a callback as a
 * 32-bit QImage of the frame's own size. Packets are read in file order, those of other streams
 * are dropped, and the decoder is emptied after each packet and once more at the end. The
 * collecting function is a filter over the same walk, so both number pictures alike.
 */
#include "MoviePictures.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <memory>
#include <stdexcept>

namespace zevrin::test {

std::vector<QImage> moviePictures(const std::filesystem::path& path, int step)
{
    std::vector<QImage> pictures;
    forEachMoviePicture(path, [&](const QImage& picture, int index) {
        // With a step of 3, pictures 0, 3 and 6 are kept; step must not be 0.
        if (index % step == 0)
            pictures.push_back(picture);
    });
    return pictures;
}

void forEachMoviePicture(const std::filesystem::path& path,
                         const std::function<void(const QImage& picture, int index)>& look)
{
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0)
        throw std::runtime_error("cannot open " + path.string());
    const std::unique_ptr<AVFormatContext*, void (*)(AVFormatContext**)> closeFormat(
        &format, avformat_close_input);
    if (avformat_find_stream_info(format, nullptr) < 0)
        throw std::runtime_error("no stream info");
    const int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (index < 0)
        throw std::runtime_error("no video");
    const AVStream* stream = format->streams[index];
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    const std::unique_ptr<AVCodecContext*, void (*)(AVCodecContext**)> freeCtx(
        &ctx, avcodec_free_context);
    avcodec_parameters_to_context(ctx, stream->codecpar);
    if (avcodec_open2(ctx, codec, nullptr) < 0)
        throw std::runtime_error("cannot open the decoder");
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    SwsContext* sws = nullptr;
    int seen = 0;
    QImage image;
    const auto receive = [&] {
        // Stops when the decoder wants more input or has ended. Taking every ready frame here
        // leaves room for the next packet.
        while (avcodec_receive_frame(ctx, frame) >= 0) {
            if (image.width() != frame->width || image.height() != frame->height)
                image = QImage(frame->width, frame->height, QImage::Format_RGB32);
            sws = sws_getCachedContext(sws, frame->width, frame->height,
                                       AVPixelFormat(frame->format), frame->width, frame->height,
                                       AV_PIX_FMT_BGRA, SWS_POINT, nullptr, nullptr, nullptr);
            // Set for each frame because the cached context is replaced when size or format
            // changes. Reads limited-range BT.709 and writes full range; 1 << 16 is 1.0 in fixed
            // point.
            sws_setColorspaceDetails(sws, sws_getCoefficients(SWS_CS_ITU709), 0,
                                     sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
            // bits() detaches the image if a callback kept a copy, so kept pictures are not
            // overwritten by later frames.
            std::uint8_t* planes[1] = {image.bits()};
            const int strides[1] = {int(image.bytesPerLine())};
            sws_scale(sws, frame->data, frame->linesize, 0, frame->height, planes, strides);
            look(image, seen++);
            av_frame_unref(frame);
        }
    };
    while (av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == index && avcodec_send_packet(ctx, packet) >= 0)
            receive();
        av_packet_unref(packet);
    }
    // A null packet starts draining: frames the decoder still holds back come out, without which
    // the last pictures could be missing.
    avcodec_send_packet(ctx, nullptr);
    receive();
    sws_freeContext(sws);
    av_frame_free(&frame);
    av_packet_free(&packet);
}

} // namespace zevrin::test
