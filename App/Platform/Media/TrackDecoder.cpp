#include "Platform/Media/TrackDecoder.h"

#include "Platform/Media/FFmpegHandles.h"
#include "Platform/Media/FFmpegLog.h"

#include <QFileInfo>
#include <QTransform>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <cmath>

namespace zevrin {

const char* const TrackDecoder::allowedFormats = "mov,matroska,webm,wav,mp3,aac,ogg,flac";

namespace {

// A track that gives no frame within this many packets in a row is damaged; keeps a file of
// garbage from being read to its end.
constexpr int maxPacketsWithoutFrame = 4096;
// Packets the decoder rejects in a row before the track counts as damaged.
constexpr int maxBadPacketsInARow = 64;

struct DictionaryFree
{
    void operator()(AVDictionary* dictionary) const { av_dict_free(&dictionary); }
};

int interrupted(void* flag)
{
    const auto* cancel = static_cast<const std::atomic<bool>*>(flag);
    return cancel && cancel->load() ? 1 : 0;
}

} // namespace

struct TrackDecoder::Impl
{
    InputFormatHandle format;
    CodecContextHandle codec;
    PacketHandle packet = makePacket();
    FrameHandle frame = makeFrame();
    FrameHandle held = makeFrame();
    SwsHandle scaler;
    AVStream* stream = nullptr;
    bool inputEnded = false;
    bool decoderEnded = false;
    double lastSeconds = -1; // time of the last frame returned; -1 after a seek or at the start
    const std::atomic<bool>* cancel = nullptr;

    double seconds(int64_t timestamp) const
    {
        if (timestamp == AV_NOPTS_VALUE)
            return 0;
        return static_cast<double>(timestamp) * av_q2d(stream->time_base);
    }
};

TrackDecoder::TrackDecoder(const QString& path, int streamIndex, const std::atomic<bool>* cancel)
    : impl_(std::make_unique<Impl>())
{
    routeFFmpegLog();
    impl_->cancel = cancel;
    const QFileInfo file(path);
    if (!file.isFile())
        throw MediaReadError("The file could not be found.");

    AVFormatContext* raw = avformat_alloc_context();
    if (!raw)
        throw MediaReadError("Out of memory.");
    raw->interrupt_callback.callback = &interrupted;
    raw->interrupt_callback.opaque = const_cast<std::atomic<bool>*>(cancel);
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    av_dict_set(&options, "format_whitelist", allowedFormats, 0);
    std::unique_ptr<AVDictionary, DictionaryFree> optionsOwner(options);
    // "file:" keeps a name like "concat:a|b" or "http:x" a plain file name.
    const QByteArray url = "file:" + file.absoluteFilePath().toUtf8();
    AVDictionary* passed = optionsOwner.release();
    const int opened = avformat_open_input(&raw, url.constData(), nullptr, &passed);
    optionsOwner.reset(passed);
    if (opened < 0)
        throw MediaReadError("The file is not a movie that can be read (" +
                             ffmpegErrorText(opened) + ").");
    impl_->format.reset(raw);
    const int found = avformat_find_stream_info(raw, nullptr);
    if (found < 0)
        throw MediaReadError("The movie is damaged (" + ffmpegErrorText(found) + ").");
    if (streamIndex < 0)
        return;
    if (streamIndex >= static_cast<int>(raw->nb_streams))
        throw MediaReadError("The movie has no such track.");

    for (unsigned i = 0; i < raw->nb_streams; ++i)
        raw->streams[i]->discard =
            static_cast<int>(i) == streamIndex ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    impl_->stream = raw->streams[streamIndex];
    const AVCodecParameters* parameters = impl_->stream->codecpar;
    const AVCodec* decoder = avcodec_find_decoder(parameters->codec_id);
    if (!decoder)
        throw MediaReadError("The movie's format is not supported.");
    impl_->codec = makeCodecContext(decoder);
    if (avcodec_parameters_to_context(impl_->codec.get(), parameters) < 0)
        throw MediaReadError("The movie's format is not supported.");
    impl_->codec->pkt_timebase = impl_->stream->time_base;
    impl_->codec->thread_count = 0;
    const int codecOpened = avcodec_open2(impl_->codec.get(), decoder, nullptr);
    if (codecOpened < 0)
        throw MediaReadError("The movie's format is not supported (" +
                             ffmpegErrorText(codecOpened) + ").");
    if (parameters->codec_type == AVMEDIA_TYPE_VIDEO &&
        (parameters->width <= 0 || parameters->height <= 0 || parameters->width > 16384 ||
         parameters->height > 16384))
        throw MediaReadError("The movie is damaged (picture size).");
}

TrackDecoder::~TrackDecoder() = default;

AVFormatContext* TrackDecoder::format() const
{
    return impl_->format.get();
}
AVStream* TrackDecoder::stream() const
{
    return impl_->stream;
}
AVCodecContext* TrackDecoder::codec() const
{
    return impl_->codec.get();
}

double TrackDecoder::secondsOf(const AVFrame* frame) const
{
    int64_t timestamp = frame->best_effort_timestamp;
    if (timestamp == AV_NOPTS_VALUE)
        timestamp = frame->pts;
    return impl_->seconds(timestamp);
}

void TrackDecoder::seek(double seconds)
{
    Impl& d = *impl_;
    if (!d.stream)
        return;
    const auto target = static_cast<int64_t>(std::floor(seconds / av_q2d(d.stream->time_base)));
    // Going forward inside the GOP being decoded costs less than a seek and a new GOP.
    if (d.lastSeconds >= 0 && seconds >= d.lastSeconds && !d.decoderEnded) {
        const int key = av_index_search_timestamp(d.stream, target, AVSEEK_FLAG_BACKWARD);
        const AVIndexEntry* entry = key >= 0 ? avformat_index_get_entry(d.stream, key) : nullptr;
        if (entry && d.seconds(entry->timestamp) <= d.lastSeconds)
            return;
    }
    const int sought = av_seek_frame(d.format.get(), d.stream->index, target, AVSEEK_FLAG_BACKWARD);
    if (sought < 0)
        av_seek_frame(d.format.get(), d.stream->index,
                      d.stream->start_time == AV_NOPTS_VALUE ? 0 : d.stream->start_time,
                      AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY);
    avcodec_flush_buffers(d.codec.get());
    d.inputEnded = false;
    d.decoderEnded = false;
    d.lastSeconds = -1;
}

AVFrame* TrackDecoder::next()
{
    Impl& d = *impl_;
    if (!d.codec || d.decoderEnded)
        return nullptr;
    int packets = 0;
    int badInARow = 0;
    while (true) {
        if (d.cancel && d.cancel->load())
            throw MediaReadError("Cancelled.");
        av_frame_unref(d.frame.get());
        const int received = avcodec_receive_frame(d.codec.get(), d.frame.get());
        if (received == 0) {
            d.lastSeconds = secondsOf(d.frame.get());
            return d.frame.get();
        }
        if (received == AVERROR_EOF) {
            d.decoderEnded = true;
            return nullptr;
        }
        if (received != AVERROR(EAGAIN))
            throw MediaReadError("The movie is damaged (" + ffmpegErrorText(received) + ").");
        if (d.inputEnded) {
            d.decoderEnded = true;
            return nullptr;
        }
        if (++packets > maxPacketsWithoutFrame)
            throw MediaReadError("The movie is damaged (no pictures in its data).");
        const int read = av_read_frame(d.format.get(), d.packet.get());
        if (read == AVERROR_EOF || (read < 0 && avio_feof(d.format->pb))) {
            d.inputEnded = true;
            avcodec_send_packet(d.codec.get(), nullptr);
            continue;
        }
        if (read == AVERROR_EXIT)
            throw MediaReadError("Cancelled.");
        if (read < 0)
            throw MediaReadError("The movie could not be read (" + ffmpegErrorText(read) + ").");
        std::unique_ptr<AVPacket, void (*)(AVPacket*)> unref(d.packet.get(), av_packet_unref);
        if (d.packet->stream_index != d.stream->index)
            continue;
        const int sent = avcodec_send_packet(d.codec.get(), d.packet.get());
        if (sent < 0 && sent != AVERROR(EAGAIN)) {
            // A broken packet costs its picture, not the movie, unless the data is all broken.
            if (++badInARow > maxBadPacketsInARow)
                throw MediaReadError("The movie is damaged (" + ffmpegErrorText(sent) + ").");
            continue;
        }
        badInARow = 0;
    }
}

const AVFrame* TrackDecoder::frameAt(double seconds, double toleranceBefore, double toleranceAfter)
{
    constexpr double epsilon = 1e-6;
    AVFrame* held = impl_->held.get();
    av_frame_unref(held);
    bool holding = false;
    seek(seconds);
    while (AVFrame* frame = next()) {
        const double start = secondsOf(frame);
        if (start > seconds + toleranceAfter + epsilon) {
            // The held frame lasts until this one starts, past the wanted time.
            if (holding)
                return held;
            av_frame_ref(held, frame);
            return held;
        }
        const bool exactHit = std::abs(start - seconds) <= epsilon;
        const bool tolerated = toleranceBefore > 0 || toleranceAfter > 0;
        av_frame_unref(held);
        av_frame_ref(held, frame);
        holding = true;
        if (exactHit || (tolerated && start >= seconds - toleranceBefore - epsilon))
            return held;
    }
    return holding ? held : nullptr;
}

void TrackDecoder::setSkipNonReference(bool skip)
{
    if (impl_->codec)
        impl_->codec->skip_frame = skip ? AVDISCARD_NONREF : AVDISCARD_DEFAULT;
}

QImage TrackDecoder::image(const AVFrame* frame, QSize maximum, int rotationDegrees)
{
    Impl& d = *impl_;
    if (!frame || frame->width <= 0 || frame->height <= 0)
        return {};
    // The maximum applies to the upright picture.
    const bool sideways = rotationDegrees == 90 || rotationDegrees == 270;
    QSize size(frame->width, frame->height);
    if (maximum.isValid() && !maximum.isEmpty()) {
        const QSize box = sideways ? maximum.transposed() : maximum;
        if (size.width() > box.width() || size.height() > box.height())
            size.scale(box, Qt::KeepAspectRatio);
        size = size.expandedTo(QSize(1, 1));
    }
    QImage image(size, QImage::Format_RGB32);
    if (image.isNull())
        return {};
    d.scaler.reset(sws_getCachedContext(
        d.scaler.release(), frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
        size.width(), size.height(), AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr));
    if (!d.scaler)
        return {};
    uint8_t* planes[4] = {image.bits(), nullptr, nullptr, nullptr};
    int strides[4] = {static_cast<int>(image.bytesPerLine()), 0, 0, 0};
    sws_scale(d.scaler.get(), frame->data, frame->linesize, 0, frame->height, planes, strides);
    if (rotationDegrees == 0)
        return image;
    return image.transformed(QTransform().rotate(rotationDegrees));
}

} // namespace zevrin
