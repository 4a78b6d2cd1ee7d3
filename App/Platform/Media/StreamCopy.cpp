#include "Platform/Media/StreamCopy.h"

#include "Platform/Media/FFmpegError.h"
#include "Platform/Media/FFmpegHandles.h"
#include "Platform/Media/TrackDecoder.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <cstring>
#include <vector>

namespace zevrin::StreamCopy {

namespace {

// Reading goes on this long past the end, for streams whose packets come late in the file.
constexpr double readPast = 2.0;

AVStream* addCopy(AVFormatContext* output, const AVStream* in)
{
    AVStream* out = avformat_new_stream(output, nullptr);
    if (!out)
        throw MediaError("cannot add a track", AVERROR(ENOMEM));
    checkFFmpeg(avcodec_parameters_copy(out->codecpar, in->codecpar), "cannot describe a track");
    // Keep the source's tag (such as "hvc1") only where the container knows it for this codec.
    const std::uint32_t tag = in->codecpar->codec_tag;
    if (tag == 0 || av_codec_get_id(output->oformat->codec_tag, tag) != in->codecpar->codec_id)
        out->codecpar->codec_tag = 0;
    out->time_base = in->time_base;
    out->avg_frame_rate = in->avg_frame_rate;
    out->sample_aspect_ratio = in->sample_aspect_ratio;
    size_t size = 0;
    if (const std::uint8_t* matrix = av_stream_get_side_data(in, AV_PKT_DATA_DISPLAYMATRIX, &size);
        matrix && size > 0) {
        std::uint8_t* copy = av_stream_new_side_data(out, AV_PKT_DATA_DISPLAYMATRIX, size);
        if (!copy)
            throw MediaError("out of memory", AVERROR(ENOMEM));
        std::memcpy(copy, matrix, size);
    }
    return out;
}

} // namespace

void run(const QString& from, const std::filesystem::path& to, MediaFileType type,
         double endSeconds, const std::atomic<bool>* cancel, const Progress& progress)
{
    TrackDecoder source(from, -1, cancel);
    AVFormatContext* input = source.format();

    OutputFormatHandle output;
    checkFFmpeg(avformat_alloc_output_context2(output.address(), nullptr,
                                               type == MediaFileType::mpeg4 ? "mp4" : "mov",
                                               to.c_str()),
                "cannot create the movie");
    // Source stream → output stream; -1 for streams left out.
    std::vector<int> map(input->nb_streams, -1);
    bool haveVideo = false;
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const AVStream* s = input->streams[i];
        const bool video = s->codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
                           !(s->disposition & AV_DISPOSITION_ATTACHED_PIC);
        if ((video && !haveVideo) || s->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
            map[i] = addCopy(output.get(), s)->index;
            haveVideo = haveVideo || video;
        }
    }
    if (!haveVideo)
        throw MediaReadError("The video has no picture.");

    checkFFmpeg(avio_open(&output->pb, to.c_str(), AVIO_FLAG_WRITE),
                "cannot create the movie file");
    AVDictionary* options = nullptr;
    av_dict_set(&options, "movflags", "+faststart", 0);
    const int header = avformat_write_header(output.get(), &options);
    av_dict_free(&options);
    checkFFmpeg(header, "cannot write the movie header");

    PacketHandle packet = makePacket();
    for (;;) {
        if (cancel && cancel->load())
            throw MediaCancelled();
        const int read = av_read_frame(input, packet.get());
        if (read == AVERROR_EOF)
            break;
        if (read < 0)
            throw MediaReadError(ffmpegErrorText(read));
        const int index = packet->stream_index;
        const AVStream* in = input->streams[index];
        const double tb = av_q2d(in->time_base);
        const std::int64_t when = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
        const double seconds = when == AV_NOPTS_VALUE ? 0 : double(when) * tb;
        if (packet->dts != AV_NOPTS_VALUE && double(packet->dts) * tb > endSeconds + readPast) {
            av_packet_unref(packet.get());
            break;
        }
        if (map[std::size_t(index)] < 0 || seconds >= endSeconds) {
            av_packet_unref(packet.get());
            continue;
        }
        if (packet->duration <= 0 && in->avg_frame_rate.num > 0)
            packet->duration = av_rescale_q(1, av_inv_q(in->avg_frame_rate), in->time_base);
        AVStream* out = output->streams[map[std::size_t(index)]];
        av_packet_rescale_ts(packet.get(), in->time_base, out->time_base);
        packet->stream_index = out->index;
        packet->pos = -1;
        checkFFmpeg(av_interleaved_write_frame(output.get(), packet.get()),
                    "cannot write to the movie file");
        if (progress)
            progress(seconds);
    }
    checkFFmpeg(av_write_trailer(output.get()), "cannot finish the movie file");
    checkFFmpeg(avio_closep(&output->pb), "cannot close the movie file");
}

} // namespace zevrin::StreamCopy
