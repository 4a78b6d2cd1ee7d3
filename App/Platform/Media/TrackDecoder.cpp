#include "Platform/Media/TrackDecoder.h"

#include "Platform/Media/FFmpegHandles.h"
#include "Platform/Media/FFmpegLog.h"
#include "Platform/Media/FrameImage.h"

#include <QFileInfo>
#include <QTransform>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avstring.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>

namespace zevrin {

const char* const TrackDecoder::allowedFormats = "mov,matroska,webm,wav,mp3,aac,ogg,flac";
const char* const TrackDecoder::allowedCodecs =
    // QuickTime and MPEG-4 recordings, WebM; the sound of those and of music files.
    "h264,hevc,prores,mpeg4,vp8,vp9,av1,libdav1d,"
    "aac,aac_fixed,alac,mp3float,mp3,flac,opus,libopus,vorbis,libvorbis,"
    "pcm_s16le,pcm_s16be,pcm_s24le,pcm_s24be,pcm_s32le,pcm_s32be,pcm_f32le,pcm_f32be,"
    "pcm_f64le,pcm_f64be,pcm_u8,pcm_s8";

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

std::string maxPixelsText()
{
    return std::to_string(TrackDecoder::maxPixels);
}

} // namespace

ProbeOptions::ProbeOptions(const AVFormatContext& format) : dictionaries_(format.nb_streams)
{
    for (AVDictionary*& dictionary : dictionaries_) {
        av_dict_set(&dictionary, "max_pixels", maxPixelsText().c_str(), 0);
        av_dict_set(&dictionary, "codec_whitelist", TrackDecoder::allowedCodecs, 0);
    }
}

ProbeOptions::~ProbeOptions()
{
    for (AVDictionary*& dictionary : dictionaries_)
        av_dict_free(&dictionary);
}

bool TrackDecoder::decodable(const AVStream& stream)
{
    const AVCodecParameters& parameters = *stream.codecpar;
    const AVCodec* decoder = avcodec_find_decoder(parameters.codec_id);
    if (!decoder || av_match_list(decoder->name, allowedCodecs, ',') <= 0)
        return false;
    if (parameters.codec_type == AVMEDIA_TYPE_VIDEO &&
        std::int64_t{parameters.width} * parameters.height > maxPixels)
        return false;
    return true;
}

void TrackDecoder::limit(AVCodecContext& codec)
{
    codec.max_pixels = maxPixels;
    av_opt_set(&codec, "codec_whitelist", allowedCodecs, 0);
}

struct TrackDecoder::Impl
{
    InputFormatHandle format;
    CodecContextHandle codec;
    PacketHandle packet = makePacket();
    FrameHandle frame = makeFrame();
    FrameHandle held = makeFrame();
    // A frame decoded past a grab's answer, handed out next so that no frame is lost.
    FrameHandle lookahead = makeFrame();
    bool hasLookahead = false;
    SwsHandle scaler;
    AVStream* stream = nullptr;
    bool inputEnded = false;
    bool decoderEnded = false;
    double lastSeconds = -1; // time of the last frame returned; -1 after a seek or at the start
    const std::atomic<bool>* cancel = nullptr;

    // A grab of one frame: packets whose picture ends before this time are decoded only when
    // something refers to them, and the packet covering it ends the input early (drain), so the
    // frame comes out without filling the threaded decoder's pipeline with frames after it.
    double grabTarget = -1;
    // The input was ended early for a grab; reading on must first go back to where it was.
    bool drained = false;
    // Frames at or before this time are dropped (going back to the place before a drain).
    double skipThrough = -1;
    double grabbedSeconds = 0; // time of the frame the last grab gave
    bool userSkipsNonReference = false;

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
    if (cancel && cancel->load())
        throw MediaCancelled();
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
    av_dict_set(&options, "codec_whitelist", allowedCodecs, 0);
    std::unique_ptr<AVDictionary, DictionaryFree> optionsOwner(options);
    // "file:" keeps a name like "concat:a|b" or "http:x" a plain file name.
    const QByteArray url = "file:" + file.absoluteFilePath().toUtf8();
    AVDictionary* passed = optionsOwner.release();
    const int opened = avformat_open_input(&raw, url.constData(), nullptr, &passed);
    optionsOwner.reset(passed);
    if (opened == AVERROR_EXIT)
        throw MediaCancelled();
    if (opened < 0)
        throw MediaReadError("The file is not a movie that can be read (" +
                             ffmpegErrorText(opened) + ").");
    impl_->format.reset(raw);
    ProbeOptions probing(*raw);
    const int found = avformat_find_stream_info(raw, probing.perStream());
    if (found == AVERROR_EXIT || (cancel && cancel->load()))
        throw MediaCancelled();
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
    if (parameters->codec_type == AVMEDIA_TYPE_VIDEO &&
        (parameters->width <= 0 || parameters->height <= 0))
        throw MediaReadError("The movie is damaged (picture size).");
    if (parameters->codec_type == AVMEDIA_TYPE_VIDEO &&
        std::int64_t{parameters->width} * parameters->height > maxPixels)
        throw MediaReadError("The movie's picture is too large.");
    const AVCodec* decoder = avcodec_find_decoder(parameters->codec_id);
    if (!decoder || !decodable(*impl_->stream))
        throw MediaReadError("The movie's format is not supported.");
    impl_->codec = makeCodecContext(decoder);
    if (avcodec_parameters_to_context(impl_->codec.get(), parameters) < 0)
        throw MediaReadError("The movie's format is not supported.");
    impl_->codec->pkt_timebase = impl_->stream->time_base;
    impl_->codec->thread_count = 0;
    limit(*impl_->codec.get());
    const int codecOpened = avcodec_open2(impl_->codec.get(), decoder, nullptr);
    if (codecOpened < 0)
        throw MediaReadError("The movie's format is not supported (" +
                             ffmpegErrorText(codecOpened) + ").");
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
    if (d.lastSeconds >= 0 && seconds >= d.lastSeconds && !d.decoderEnded && !d.drained) {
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
    d.drained = false;
    d.skipThrough = -1;
    d.lastSeconds = -1;
    d.hasLookahead = false;
    av_frame_unref(d.lookahead.get());
}

AVFrame* TrackDecoder::next()
{
    Impl& d = *impl_;
    if (d.drained) {
        // A grab ended the input early, so what the decoder still holds is not what follows on
        // screen: read on from the frame after the one the grab gave.
        const double after = d.grabbedSeconds;
        seek(after);
        d.skipThrough = after;
    }
    return pull();
}

AVFrame* TrackDecoder::pull()
{
    Impl& d = *impl_;
    if (!d.hasLookahead)
        return decode();
    d.hasLookahead = false;
    av_frame_unref(d.frame.get());
    av_frame_move_ref(d.frame.get(), d.lookahead.get());
    return d.frame.get();
}

AVFrame* TrackDecoder::decode()
{
    constexpr double epsilon = 1e-6;
    Impl& d = *impl_;
    if (!d.codec || d.decoderEnded)
        return nullptr;
    int packets = 0;
    int badInARow = 0;
    while (true) {
        if (d.cancel && d.cancel->load())
            throw MediaCancelled();
        av_frame_unref(d.frame.get());
        const int received = avcodec_receive_frame(d.codec.get(), d.frame.get());
        if (received == 0) {
            const double start = secondsOf(d.frame.get());
            if (d.skipThrough >= 0 && start <= d.skipThrough + epsilon)
                continue;
            d.skipThrough = -1;
            d.lastSeconds = start;
            return d.frame.get();
        }
        if (received == AVERROR_EOF) {
            // After a drain the track goes on; next() reads on from the grabbed frame.
            if (!d.drained)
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
            throw MediaCancelled();
        if (read < 0)
            throw MediaReadError("The movie could not be read (" + ffmpegErrorText(read) + ").");
        std::unique_ptr<AVPacket, void (*)(AVPacket*)> unref(d.packet.get(), av_packet_unref);
        if (d.packet->stream_index != d.stream->index)
            continue;
        const double limit = std::max(d.grabTarget, d.skipThrough);
        bool covers = false;
        bool before = false;
        if (limit >= 0 && d.packet->pts != AV_NOPTS_VALUE && d.packet->duration > 0) {
            const double start = d.seconds(d.packet->pts);
            const double end = d.seconds(d.packet->pts + d.packet->duration);
            before = end <= limit - epsilon;
            covers = d.grabTarget >= 0 && start <= d.grabTarget + epsilon &&
                     d.grabTarget < end - epsilon;
        }
        d.codec->skip_frame =
            before || d.userSkipsNonReference ? AVDISCARD_NONREF : AVDISCARD_DEFAULT;
        const int sent = avcodec_send_packet(d.codec.get(), d.packet.get());
        if (covers && sent >= 0) {
            d.drained = true;
            d.inputEnded = true;
            avcodec_send_packet(d.codec.get(), nullptr);
            badInARow = 0;
            continue;
        }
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
    Impl& d = *impl_;
    AVFrame* held = d.held.get();
    av_frame_unref(held);
    bool holding = false;
    seek(seconds);
    // Frames ending before the wanted one can be left out only when a later frame surely
    // exists to answer; past the end the last frame is the answer, whatever it is.
    const double duration = trackDuration();
    const bool inside = duration > 0 && seconds + toleranceAfter < duration - 0.1;
    d.grabTarget = inside && !d.drained ? seconds : -1;
    struct ClearTarget
    {
        Impl& d;
        ~ClearTarget() { d.grabTarget = -1; }
    } clear{d};
    const auto answer = [&](AVFrame* frame) {
        d.grabbedSeconds = secondsOf(frame);
        return frame;
    };
    while (AVFrame* frame = pull()) {
        const double start = secondsOf(frame);
        if (start > seconds + toleranceAfter + epsilon) {
            // The held frame lasts until this one starts, past the wanted time. This one is
            // kept for whoever reads on, unless a drain may have left frames out before it.
            if (holding) {
                if (!d.drained) {
                    av_frame_ref(d.lookahead.get(), frame);
                    d.hasLookahead = true;
                }
                return answer(held);
            }
            av_frame_ref(held, frame);
            return answer(held);
        }
        const bool exactHit = std::abs(start - seconds) <= epsilon;
        const bool tolerated = toleranceBefore > 0 || toleranceAfter > 0;
        av_frame_unref(held);
        av_frame_ref(held, frame);
        holding = true;
        if (exactHit || (tolerated && start >= seconds - toleranceBefore - epsilon))
            return answer(held);
    }
    return holding ? answer(held) : nullptr;
}

void TrackDecoder::setSkipNonReference(bool skip)
{
    impl_->userSkipsNonReference = skip;
    if (impl_->codec)
        impl_->codec->skip_frame = skip ? AVDISCARD_NONREF : AVDISCARD_DEFAULT;
}

double TrackDecoder::trackDuration() const
{
    const Impl& d = *impl_;
    if (!d.stream)
        return 0;
    if (d.stream->duration != AV_NOPTS_VALUE && d.stream->duration > 0) {
        const int64_t start = d.stream->start_time == AV_NOPTS_VALUE ? 0 : d.stream->start_time;
        return d.seconds(start + d.stream->duration);
    }
    if (d.format->duration != AV_NOPTS_VALUE && d.format->duration > 0)
        return static_cast<double>(d.format->duration) / AV_TIME_BASE;
    return 0;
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
    QImage image = frameImage(*frame, size, d.scaler);
    if (image.isNull())
        return {};
    if (rotationDegrees == 0)
        return image;
    return image.transformed(QTransform().rotate(rotationDegrees));
}

} // namespace zevrin
