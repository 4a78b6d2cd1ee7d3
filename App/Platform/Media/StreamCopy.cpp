#include "Platform/Media/StreamCopy.h"

#include "Platform/Media/FFmpegError.h"
#include "Platform/Media/FFmpegHandles.h"
#include "Platform/Media/TrackDecoder.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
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

// The clock of the picture's track: its source's, doubled up to at least 10000 ticks a
// second as the muxer would choose it, so every source time has its exact tick.
int videoTimescale(AVRational timeBase)
{
    int ticks = timeBase.num == 1 && timeBase.den > 0 ? timeBase.den : 90000;
    while (ticks < 10000)
        ticks *= 2;
    return ticks;
}

// ---- The end of the picture's edit, set in the finished file ----------------------------------
// The muxer ends a track's edit at the end of the latest frame written; the frames kept only as
// references would lengthen it. So the edit of the picture's track (and the track's and the
// movie's lengths with it) is shortened in the finished file's index: a few numbers of the
// same size, written in place.

std::uint64_t readBig(const std::uint8_t* at, int bytes)
{
    std::uint64_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value = (value << 8) | at[i];
    return value;
}

void writeBig(std::uint8_t* at, int bytes, std::uint64_t value)
{
    for (int i = bytes - 1; i >= 0; --i, value >>= 8)
        at[i] = std::uint8_t(value & 0xff);
}

struct Box
{
    std::size_t start = 0;   // of the header
    std::size_t content = 0; // after the header
    std::size_t end = 0;
    std::string type;
};

// The boxes directly inside [from, to) of `data`.
std::vector<Box> boxesIn(const std::vector<std::uint8_t>& data, std::size_t from, std::size_t to)
{
    std::vector<Box> boxes;
    std::size_t at = from;
    while (at + 8 <= to) {
        std::uint64_t size = readBig(&data[at], 4);
        std::size_t header = 8;
        if (size == 1 && at + 16 <= to) {
            size = readBig(&data[at + 8], 8);
            header = 16;
        } else if (size == 0) {
            size = to - at;
        }
        if (size < header || at + size > to)
            break;
        boxes.push_back({at, at + header, at + std::size_t(size),
                         std::string(reinterpret_cast<const char*>(&data[at + 4]), 4)});
        at += std::size_t(size);
    }
    return boxes;
}

const Box* find(const std::vector<Box>& boxes, const char* type)
{
    for (const Box& box : boxes)
        if (box.type == type)
            return &box;
    return nullptr;
}

// Sets the picture track's edit to last `duration` ticks of the movie's clock from its start.
void endPictureAt(const std::filesystem::path& file, std::uint64_t duration)
{
    std::fstream io(file, std::ios::in | std::ios::out | std::ios::binary);
    if (!io)
        throw MediaError("cannot reopen the movie file");
    // The top-level boxes, up to the index.
    std::uint64_t at = 0;
    std::vector<std::uint8_t> moov;
    std::uint64_t moovAt = 0;
    for (;;) {
        std::uint8_t header[16];
        io.seekg(std::streamoff(at));
        if (!io.read(reinterpret_cast<char*>(header), 8))
            break;
        std::uint64_t size = readBig(header, 4);
        if (size == 1) {
            if (!io.read(reinterpret_cast<char*>(header + 8), 8))
                break;
            size = readBig(header + 8, 8);
        }
        if (size < 8)
            break;
        if (std::memcmp(header + 4, "moov", 4) == 0) {
            moov.resize(std::size_t(size));
            io.seekg(std::streamoff(at));
            if (!io.read(reinterpret_cast<char*>(moov.data()), std::streamsize(size)))
                throw MediaError("cannot read back the movie's index");
            moovAt = at;
            break;
        }
        at += size;
    }
    if (moov.empty())
        throw MediaError("the movie has no index");

    const std::vector<Box> top = boxesIn(moov, 8, moov.size());
    std::uint64_t longest = 0;
    bool done = false;
    for (const Box& trak : top) {
        if (trak.type != "trak")
            continue;
        const std::vector<Box> inside = boxesIn(moov, trak.content, trak.end);
        const Box* tkhd = find(inside, "tkhd");
        const Box* edts = find(inside, "edts");
        const Box* mdia = find(inside, "mdia");
        if (!tkhd)
            continue;
        const std::size_t tkhdDuration =
            tkhd->content + (moov[tkhd->content] == 1 ? 4 + 8 + 8 + 4 + 4 : 4 + 4 + 4 + 4 + 4);
        const int tkhdBytes = moov[tkhd->content] == 1 ? 8 : 4;
        const std::vector<Box> media =
            mdia ? boxesIn(moov, mdia->content, mdia->end) : std::vector<Box>();
        const Box* hdlr = find(media, "hdlr");
        const bool picture = !done && hdlr && hdlr->content + 12 <= hdlr->end &&
                             std::memcmp(&moov[hdlr->content + 8], "vide", 4) == 0;
        if (picture && edts) {
            const std::vector<Box> edits = boxesIn(moov, edts->content, edts->end);
            const Box* elst = find(edits, "elst");
            if (!elst)
                throw MediaError("the picture has no edit");
            const bool wide = moov[elst->content] == 1;
            const std::size_t entry = wide ? 20 : 12;
            const std::size_t count = std::size_t(readBig(&moov[elst->content + 4], 4));
            const std::size_t first = elst->content + 8;
            if (count == 0 || first + count * entry > elst->end)
                throw MediaError("the picture's edit cannot be read");
            // Empty edits first (a late start), then the one that shows the media.
            std::uint64_t total = 0;
            for (std::size_t i = 0; i < count; ++i) {
                std::uint8_t* e = &moov[first + i * entry];
                const std::uint64_t length = readBig(e, wide ? 8 : 4);
                if (i + 1 == count) {
                    if (duration > length)
                        throw MediaError("the picture's edit is shorter than its frames");
                    writeBig(e, wide ? 8 : 4, duration);
                    total += duration;
                } else {
                    total += length;
                }
            }
            writeBig(&moov[tkhdDuration], tkhdBytes, total);
            done = true;
        }
        longest = std::max(longest, readBig(&moov[tkhdDuration], tkhdBytes));
    }
    if (!done)
        throw MediaError("the picture has no edit");
    if (const Box* mvhd = find(top, "mvhd")) {
        const bool wide = moov[mvhd->content] == 1;
        writeBig(&moov[mvhd->content + (wide ? 4 + 8 + 8 + 4 : 4 + 4 + 4 + 4)], wide ? 8 : 4,
                 longest);
    }
    io.seekp(std::streamoff(moovAt));
    if (!io.write(reinterpret_cast<const char*>(moov.data()), std::streamsize(moov.size())) ||
        !io.flush())
        throw MediaError("cannot write the movie's index");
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
    int videoIn = -1;
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const AVStream* s = input->streams[i];
        const bool video = s->codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
                           !(s->disposition & AV_DISPOSITION_ATTACHED_PIC);
        if ((video && videoIn < 0) || s->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
            map[i] = addCopy(output.get(), s)->index;
            if (video)
                videoIn = int(i);
        }
    }
    if (videoIn < 0)
        throw MediaReadError("The video has no picture.");
    const AVStream* videoSource = input->streams[videoIn];

    checkFFmpeg(avio_open(&output->pb, to.c_str(), AVIO_FLAG_WRITE),
                "cannot create the movie file");
    AVDictionary* options = nullptr;
    av_dict_set(&options, "movflags", "+faststart", 0);
    // The movie's own clock is the picture's, so the edit that ends the picture at the end
    // falls on a tick of its frames rather than on the next millisecond, which would show a
    // sliver of a frame that only serves as a reference.
    const int timescale = videoTimescale(videoSource->time_base);
    av_dict_set_int(&options, "video_track_timescale", timescale, 0);
    av_dict_set_int(&options, "movie_timescale", timescale, 0);
    av_dict_set_int(&options, "use_editlist", 1, 0);
    const int header = avformat_write_header(output.get(), &options);
    av_dict_free(&options);
    checkFFmpeg(header, "cannot write the movie header");

    const auto secondsOf = [&](const AVPacket* packet) {
        const std::int64_t when = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
        return when == AV_NOPTS_VALUE
                   ? 0.0
                   : double(when) * av_q2d(input->streams[packet->stream_index]->time_base);
    };
    const auto shownOf = [](const AVPacket* packet) {
        return packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
    };
    std::int64_t firstShown = AV_NOPTS_VALUE; // the picture's earliest time written, its ticks
    const auto write = [&](AVPacket* packet) {
        const double seconds = secondsOf(packet);
        const AVStream* in = input->streams[packet->stream_index];
        AVStream* out = output->streams[map[std::size_t(packet->stream_index)]];
        av_packet_rescale_ts(packet, in->time_base, out->time_base);
        if (packet->stream_index == videoIn && packet->pts != AV_NOPTS_VALUE)
            firstShown =
                firstShown == AV_NOPTS_VALUE ? packet->pts : std::min(firstShown, packet->pts);
        packet->stream_index = out->index;
        packet->pos = -1;
        checkFFmpeg(av_interleaved_write_frame(output.get(), packet),
                    "cannot write to the movie file");
        if (progress)
            progress(seconds);
    };

    // A picture shown after the end may still be needed to decode one shown before it: with
    // B-frames a P-frame comes first in the file and is shown later. So once the picture
    // reaches the end, every packet read is kept aside; at the end of reading, the pictures
    // that come before the last one kept (in file order) are written too, with their own
    // times, and the track's edit is ended where the kept pictures end: decoders use them as
    // references and show nothing of them.
    std::vector<PacketHandle> tail;
    // The latest end of a picture kept, in the picture's ticks.
    std::int64_t keptEnd = AV_NOPTS_VALUE;
    std::int64_t lastKeptShown = AV_NOPTS_VALUE;
    const auto keep = [&](const AVPacket* packet) {
        const std::int64_t shown = shownOf(packet);
        if (shown == AV_NOPTS_VALUE)
            return;
        lastKeptShown = lastKeptShown == AV_NOPTS_VALUE ? shown : std::max(lastKeptShown, shown);
        const std::int64_t end = shown + std::max<std::int64_t>(packet->duration, 0);
        keptEnd = keptEnd == AV_NOPTS_VALUE ? end : std::max(keptEnd, end);
    };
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
        if (packet->dts != AV_NOPTS_VALUE && double(packet->dts) * tb > endSeconds + readPast) {
            av_packet_unref(packet.get());
            break;
        }
        if (map[std::size_t(index)] < 0) {
            av_packet_unref(packet.get());
            continue;
        }
        if (packet->duration <= 0 && in->avg_frame_rate.num > 0)
            packet->duration = av_rescale_q(1, av_inv_q(in->avg_frame_rate), in->time_base);
        const bool late = secondsOf(packet.get()) >= endSeconds;
        if (!tail.empty() || (index == videoIn && late)) {
            tail.push_back(std::move(packet));
            packet = makePacket();
            continue;
        }
        if (late) {
            av_packet_unref(packet.get());
            continue;
        }
        if (index == videoIn)
            keep(packet.get());
        write(packet.get());
    }

    const auto isLate = [&](const AVPacket* p) { return secondsOf(p) >= endSeconds; };
    std::size_t lastKept = 0; // one past the last picture kept in the tail
    for (std::size_t i = 0; i < tail.size(); ++i)
        if (tail[i]->stream_index == videoIn && !isLate(tail[i].get())) {
            lastKept = i + 1;
            keep(tail[i].get());
        }
    // Where the kept pictures end: the next picture's time, or sooner when the last one kept
    // says it lasts less.
    std::int64_t end = AV_NOPTS_VALUE;
    for (std::size_t i = 0; i < lastKept; ++i)
        if (tail[i]->stream_index == videoIn && isLate(tail[i].get()))
            end = end == AV_NOPTS_VALUE ? shownOf(tail[i].get())
                                        : std::min(end, shownOf(tail[i].get()));
    if (end != AV_NOPTS_VALUE && keptEnd != AV_NOPTS_VALUE && keptEnd > lastKeptShown)
        end = std::min(end, keptEnd);
    for (std::size_t i = 0; i < tail.size(); ++i) {
        AVPacket* p = tail[i].get();
        if (cancel && cancel->load())
            throw MediaCancelled();
        if (!isLate(p) || (p->stream_index == videoIn && i < lastKept))
            write(p);
    }
    checkFFmpeg(av_write_trailer(output.get()), "cannot finish the movie file");
    checkFFmpeg(avio_closep(&output->pb), "cannot close the movie file");
    if (end != AV_NOPTS_VALUE && firstShown != AV_NOPTS_VALUE) {
        const AVStream* out = output->streams[map[std::size_t(videoIn)]];
        const std::int64_t endTicks = av_rescale_q(end, videoSource->time_base, out->time_base);
        if (endTicks > firstShown)
            endPictureAt(to, std::uint64_t(endTicks - firstShown));
    }
}

} // namespace zevrin::StreamCopy
