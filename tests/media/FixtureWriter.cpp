/*
 * Encodes small movies straight into a container file and turns exceptions into failures of the
 * running test. Writer's constructor sets up the container, the encoders and their streams, then
 * opens the file and writes the header; write() feeds pictures and sound in time order, empties
 * the encoders and ends with the trailer. The picture bomb uses no encoder: it gives the muxer one
 * hand-built PNG again and again. Failed FFmpeg calls throw through checkFFmpeg, and the handles
 * release what was opened so far.
 */
#include "FixtureWriter.h"

#include "Platform/Media/FFmpegError.h"
#include "Platform/Media/FFmpegHandles.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/crc.h>
#include <libavutil/display.h>
#include <libavutil/opt.h>
}

#include <QByteArray>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <numbers>
#include <string>

namespace zevrin::test {

namespace {

// An encoder and the stream its packets go to. The output context owns the stream, so the pointer
// is valid only while that context lives.
struct Track
{
    CodecContextHandle encoder;
    AVStream* stream = nullptr;
};

class Writer
{
public:
    Writer(const std::filesystem::path& path, const FixtureMovie& movie) : movie_(movie)
    {
        // With neither a format nor a format name given, FFmpeg picks the container from the file
        // name's extension.
        checkFFmpeg(
            avformat_alloc_output_context2(output_.address(), nullptr, nullptr, path.c_str()),
            "fixture: no container for the name");
        // Streams must all exist before the header is written. The video is added first, so it is
        // stream 0 when there is one.
        if (movie.video)
            openVideo(*movie.video);
        for (const FixtureSound& sound : movie.sounds)
            openSound(sound);
        checkFFmpeg(avio_open(&output_->pb, path.c_str(), AVIO_FLAG_WRITE), "fixture: open");
        AVDictionary* options = nullptr;
        if (movie.indexAtFront)
            av_dict_set(&options, "movflags", "+faststart", 0);
        const int header = avformat_write_header(output_.get(), &options);
        // Freed before the result is checked: if the check came first, a failed header would throw
        // past this call and leak the dictionary.
        av_dict_free(&options);
        checkFFmpeg(header, "fixture: header");
    }

    // Can run only once per Writer, since it ends by flushing the encoders and closing the
    // container's data with the trailer.
    void write()
    {
        // Pictures and sound in time order, so the muxer interleaves them as a recorder would.
        const int frames =
            movie_.video ? static_cast<int>(std::lround(movie_.video->seconds * movie_.video->fps))
                         : 0;
        // Samples encoded so far, indexed like sounds_ and movie_.sounds, which have the same
        // order.
        std::vector<std::int64_t> written(sounds_.size(), 0);
        // Encodes each sound up to a time on the movie's time line, in whole encoder frames, so it
        // may run past that time by less than one frame. For a 48000 Hz sound that starts at 0.5
        // s, a call with 1.0 makes 24000 samples due; a call with 0.25 makes the amount negative
        // and encodes nothing.
        const auto soundUntil = [&](double seconds) {
            for (std::size_t i = 0; i < sounds_.size(); ++i) {
                const FixtureSound& sound = movie_.sounds[i];
                const auto total = static_cast<std::int64_t>(sound.seconds * sound.sampleRate);
                const double due = (seconds - sound.startSeconds) * sound.sampleRate;
                // Compared as doubles before the cast, because converting infinity to an integer
                // is undefined. The last call passes infinity and so gets exactly `total`.
                const std::int64_t until =
                    due >= double(total) ? total : static_cast<std::int64_t>(due);
                while (written[i] < until)
                    written[i] += encodeSound(i, written[i], total);
            }
        };
        for (int index = 0; index < frames; ++index) {
            encodePicture(index);
            // Sound is brought up to the end of the picture just sent: after picture 0 at 30 fps,
            // up to 1/30 s.
            soundUntil(double(index + 1) / movie_.video->fps);
        }
        // Encodes sound that outlasts the pictures, or all of it when the movie has no video.
        soundUntil(std::numeric_limits<double>::infinity());
        // A null frame makes the encoder give out the packets it still holds back. This must
        // happen before the trailer, or the last pictures and samples would be missing.
        if (video_.encoder)
            drain(video_, nullptr);
        for (Track& track : sounds_)
            drain(track, nullptr);
        checkFFmpeg(av_write_trailer(output_.get()), "fixture: trailer");
    }

private:
    void openVideo(const FixtureVideo& video)
    {
        // Looked up by name because the private options set below are libx264's own.
        const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
        if (!codec)
            throw MediaError("fixture: no libx264", AVERROR_ENCODER_NOT_FOUND);
        video_.encoder = makeCodecContext(codec);
        AVCodecContext* c = video_.encoder.get();
        c->width = video.width;
        c->height = video.height;
        c->pix_fmt = AV_PIX_FMT_YUV420P;
        // One tick is one picture, so the picture's index serves as its timestamp.
        c->time_base = AVRational{1, video.fps};
        c->framerate = AVRational{video.fps, 1};
        c->gop_size = video.gop;
        c->max_b_frames = video.bFrames;
        c->thread_count = 1;
        // Containers with this flag keep the codec's parameter sets in their header instead of in
        // the packets. The encoder must know before it is opened.
        if (output_->oformat->flags & AVFMT_GLOBALHEADER)
            c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        av_opt_set(c->priv_data, "preset", "veryfast", 0);
        // A fixed GOP: key frames only where asked, never at a scene cut.
        av_opt_set(c->priv_data, "x264-params", "scenecut=0", 0);
        checkFFmpeg(avcodec_open2(c, codec, nullptr), "fixture: video encoder");
        video_.stream = addStream(c);
        video_.stream->avg_frame_rate = c->framerate;
        video_.stream->r_frame_rate = c->framerate;
        // The matrix is nine 32-bit integers owned by the stream. It has to be attached before the
        // constructor writes the header, which records it.
        if (video.displayRotation != 0) {
            auto* matrix = reinterpret_cast<std::int32_t*>(av_stream_new_side_data(
                video_.stream, AV_PKT_DATA_DISPLAYMATRIX, 9 * sizeof(std::int32_t)));
            if (!matrix)
                throw MediaError("fixture: display matrix", AVERROR(ENOMEM));
            av_display_rotation_set(matrix, video.displayRotation);
        }
        // One picture buffer serves all frames; encodePicture() repaints it.
        picture_ = makeFrame();
        picture_->format = c->pix_fmt;
        picture_->width = c->width;
        picture_->height = c->height;
        checkFFmpeg(av_frame_get_buffer(picture_.get(), 0), "fixture: picture");
    }

    void openSound(const FixtureSound& sound)
    {
        const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
        if (!codec)
            throw MediaError("fixture: no AAC encoder", AVERROR_ENCODER_NOT_FOUND);
        Track track;
        track.encoder = makeCodecContext(codec);
        AVCodecContext* c = track.encoder.get();
        c->sample_fmt = AV_SAMPLE_FMT_FLTP;
        c->sample_rate = sound.sampleRate;
        c->time_base = AVRational{1, sound.sampleRate};
        c->bit_rate = 96000;
        // One channel, which is why encodeSound() fills only the first data plane.
        av_channel_layout_default(&c->ch_layout, 1);
        if (output_->oformat->flags & AVFMT_GLOBALHEADER)
            c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        checkFFmpeg(avcodec_open2(c, codec, nullptr), "fixture: sound encoder");
        track.stream = addStream(c);
        // Added even if the sound is empty, so that index i means the same sound here and in
        // movie_.sounds.
        sounds_.push_back(std::move(track));
    }

    AVStream* addStream(const AVCodecContext* encoder)
    {
        AVStream* stream = avformat_new_stream(output_.get(), nullptr);
        if (!stream)
            throw MediaError("fixture: stream", AVERROR(ENOMEM));
        checkFFmpeg(avcodec_parameters_from_context(stream->codecpar, encoder), "fixture: stream");
        // Only a wish: writing the header may replace it with a time base that suits the
        // container, so drain() converts every packet.
        stream->time_base = encoder->time_base;
        return stream;
    }

    void encodePicture(int index)
    {
        AVFrame* frame = picture_.get();
        // The encoder may still hold a reference to the previous picture, for instance while it
        // orders B-frames. This call then switches to a new buffer; painting over the old one
        // would change a picture not yet encoded.
        checkFFmpeg(av_frame_make_writable(frame), "fixture: picture");
        movie_.video->paint(frame->data[0], frame->linesize[0], index);
        // The value 128 means no colour. Both colour planes have half the width and height: 120
        // rows of 160 bytes for 320x240.
        for (int plane = 1; plane < 3; ++plane)
            for (int y = 0; y < frame->height / 2; ++y)
                std::memset(frame->data[plane] + y * frame->linesize[plane], 128,
                            static_cast<std::size_t>(frame->width / 2));
        frame->pts = index;
        drain(video_, frame);
    }

    // Encodes one encoder frame of sound number `i` from sample `first`; answers its length.
    std::int64_t encodeSound(std::size_t i, std::int64_t first, std::int64_t total)
    {
        const FixtureSound& sound = movie_.sounds[i];
        AVCodecContext* c = sounds_[i].encoder.get();
        FrameHandle frame = makeFrame();
        frame->format = c->sample_fmt;
        frame->sample_rate = c->sample_rate;
        // The last frame may be shorter. With 48000 samples and an encoder frame of 1024, 46 full
        // frames cover 47104 and the last one holds 896.
        frame->nb_samples = static_cast<int>(std::min<std::int64_t>(c->frame_size, total - first));
        checkFFmpeg(av_channel_layout_copy(&frame->ch_layout, &c->ch_layout), "fixture: sound");
        checkFFmpeg(av_frame_get_buffer(frame.get(), 0), "fixture: sound");
        auto* samples = reinterpret_cast<float*>(frame->data[0]);
        for (int n = 0; n < frame->nb_samples; ++n) {
            // Time counts from the sound's own first sample, so the sine runs on without a jump
            // from one encoder frame to the next.
            const double t = double(first + n) / sound.sampleRate;
            samples[n] = static_cast<float>(sound.amplitude *
                                            std::sin(2 * std::numbers::pi * sound.frequency * t));
        }
        // A late start is only a shift of the timestamps, and no silence is encoded: 0.5 s at
        // 48000 Hz adds 24000.
        frame->pts = first + std::llround(sound.startSeconds * sound.sampleRate);
        drain(sounds_[i], frame.get());
        return frame->nb_samples;
    }

    // Sends one frame, or null to flush, and writes every packet that is ready. After a flush the
    // encoder takes no more frames.
    void drain(Track& track, AVFrame* frame)
    {
        checkFFmpeg(avcodec_send_frame(track.encoder.get(), frame), "fixture: encode");
        PacketHandle packet = makePacket();
        for (;;) {
            const int got = avcodec_receive_packet(track.encoder.get(), packet.get());
            // Neither code is a failure: the first means that the encoder wants more input, the
            // second that a flush is complete.
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF)
                return;
            checkFFmpeg(got, "fixture: encode");
            // From the encoder's ticks to the stream's: tick 1 of 1/30 s becomes 512 if the muxer
            // chose 1/15360 s.
            av_packet_rescale_ts(packet.get(), track.encoder->time_base, track.stream->time_base);
            packet->stream_index = track.stream->index;
            // The muxer takes over the packet's data and leaves the packet blank, so the loop can
            // reuse it without an unref.
            checkFFmpeg(av_interleaved_write_frame(output_.get(), packet.get()), "fixture: write");
        }
    }

    // Held by reference: the movie must outlive the writer, because write() still reads its sounds
    // and calls its paint function.
    const FixtureMovie& movie_;
    OutputFormatHandle output_;
    Track video_;
    std::vector<Track> sounds_;
    FrameHandle picture_;
};

// Highest byte first, as PNG stores its numbers: 300 becomes 00 00 01 2c.
void appendBigEndian(QByteArray& bytes, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.append(static_cast<char>((value >> shift) & 0xff));
}

// Appends length, type, data and checksum. The length counts the data alone, while the checksum
// covers the type as well.
void appendChunk(QByteArray& png, const char* type, const QByteArray& data)
{
    appendBigEndian(png, static_cast<std::uint32_t>(data.size()));
    const QByteArray typed = QByteArray(type, 4) + data;
    png.append(typed);
    // av_crc() inverts nothing itself, so the all-ones start value and the final inversion that
    // PNG requires are applied here.
    const std::uint32_t crc = av_crc(av_crc_get_table(AV_CRC_32_IEEE_LE), 0xffffffffU,
                                     reinterpret_cast<const std::uint8_t*>(typed.constData()),
                                     static_cast<std::size_t>(typed.size())) ^
                              0xffffffffU;
    appendBigEndian(png, crc);
}

// A PNG whose header declares the size; its data holds a few rows only.
QByteArray pngDeclaring(int width, int height)
{
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    QByteArray header;
    appendBigEndian(header, static_cast<std::uint32_t>(width));
    appendBigEndian(header, static_cast<std::uint32_t>(height));
    // The length is passed explicitly because the bytes include zeros, which would end a C string.
    header.append("\x08\x02\x00\x00\x00", 5); // 8-bit RGB, no interlace
    appendChunk(png, "IHDR", header);
    // Each row is a filter byte and three bytes per pixel. A width of 30000 gives 4 * 90001 =
    // 360004 zeros, which compress to very little.
    const QByteArray rows(4 * (1 + 3 * width), '\0');
    appendChunk(png, "IDAT", qCompress(rows).mid(4)); // Qt's prefix is the length
    appendChunk(png, "IEND", {});
    return png;
}

} // namespace

// A caught exception becomes a non-fatal failure, so the caller goes on and may then find no file
// or an incomplete one.
void writeFixtureMovie(const std::filesystem::path& path, const FixtureMovie& movie)
{
    try {
        Writer writer(path, movie);
        writer.write();
    } catch (const std::exception& e) {
        ADD_FAILURE() << "fixture " << path << ": " << e.what();
    }
}

void writePictureBomb(const std::filesystem::path& path, int width, int height, int frames)
{
    try {
        OutputFormatHandle output;
        // The format is named here, so the result is a QuickTime movie whatever the file is
        // called.
        checkFFmpeg(avformat_alloc_output_context2(output.address(), nullptr, "mov", path.c_str()),
                    "bomb: container");
        AVStream* stream = avformat_new_stream(output.get(), nullptr);
        if (!stream)
            throw MediaError("bomb: stream", AVERROR(ENOMEM));
        // Without an encoder to copy from, the parameters are filled in by hand. The size matches
        // the one that the PNG header declares.
        stream->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
        stream->codecpar->codec_id = AV_CODEC_ID_PNG;
        stream->codecpar->width = width;
        stream->codecpar->height = height;
        stream->time_base = AVRational{1, 30};
        checkFFmpeg(avio_open(&output->pb, path.c_str(), AVIO_FLAG_WRITE), "bomb: open");
        checkFFmpeg(avformat_write_header(output.get(), nullptr), "bomb: header");
        const QByteArray png = pngDeclaring(width, height);
        PacketHandle packet = makePacket();
        for (int i = 0; i < frames; ++i) {
            checkFFmpeg(av_new_packet(packet.get(), static_cast<int>(png.size())), "bomb: packet");
            std::memcpy(packet->data, png.constData(), static_cast<std::size_t>(png.size()));
            // Decode times must increase from packet to packet; counting up by one is enough.
            packet->pts = packet->dts = i;
            packet->duration = 1;
            packet->flags |= AV_PKT_FLAG_KEY;
            packet->stream_index = stream->index;
            checkFFmpeg(av_write_frame(output.get(), packet.get()), "bomb: write");
            // Unlike the interleaving call in drain(), av_write_frame() leaves the packet with the
            // caller, so its data is released before the next round.
            av_packet_unref(packet.get());
        }
        checkFFmpeg(av_write_trailer(output.get()), "bomb: trailer");
    } catch (const std::exception& e) {
        ADD_FAILURE() << "fixture " << path << ": " << e.what();
    }
}

} // namespace zevrin::test
