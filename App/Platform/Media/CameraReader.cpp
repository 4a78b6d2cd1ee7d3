/*
 * Opens a camera through FFmpeg, decodes its video on a thread of its own and hands each picture
 * with its time to a callback on that thread. open() does the whole setup on the caller's thread
 * and starts the reading thread as its last step, so run() finds a complete Impl. When reading
 * ends by itself, run() reports the reason through `onEnded`; the destructor instead raises
 * `stopping` and waits for the thread.
 */
#include "Platform/Media/CameraReader.h"

#include "Platform/Media/FFmpegError.h"
#include "Platform/Media/FFmpegHandles.h"
#include "Platform/Media/FFmpegLog.h"
#include "Platform/Media/FrameImage.h"
#include "Platform/Runtime/Clock.h"
#include "Platform/Runtime/StoppableThread.h"

extern "C" {
#include <libavdevice/avdevice.h>
}

#include <cmath>
#include <cstdint>
#include <limits>
#include <mutex>

namespace zevrin {

namespace {

// The largest picture a camera may declare: an 8K sensor.
constexpr std::int64_t kCameraMaxPixels = std::int64_t{7680} * 4320;
// A driver time further than this from the moment of reading is on another clock.
constexpr double kDriverTimeReachSeconds = 1.0;

void registerDevices()
{
    // Several readers may be opened at once from different threads; the registration still runs a
    // single time.
    static std::once_flag once;
    std::call_once(once, [] { avdevice_register_all(); });
}

} // namespace

struct CameraReader::Impl
{
    InputFormatHandle input;
    CodecContextHandle codec;
    int streamIndex = -1;
    std::string url;
    OnFrame onFrame;
    OnEnded onEnded;
    Clock* clock = nullptr;
    // Set before the reading thread starts; read by FFmpeg's interrupt check on that thread.
    std::atomic<bool> stopping{false};
    // Touched by the reading thread only.
    SwsHandle scaler;
    // Last: joined first, while everything the thread uses still exists.
    std::unique_ptr<StoppableThread> thread;

    static int interrupted(void* self) { return static_cast<Impl*>(self)->stopping.load() ? 1 : 0; }

    void run(StoppableThread::Control& control)
    {
        std::string reason;
        try {
            reason = read(control);
        } catch (const std::exception& e) {
            // An exception becomes the reason given to `onEnded`, as one that left the thread's
            // function would end the program.
            reason = e.what();
        }
        // A requested stop is not reported, so `onEnded` tells of a camera that stopped on its
        // own.
        if (!control.stopRequested() && onEnded)
            onEnded("camera " + url + ": " + reason);
    }

    // Reads until stopped (empty answer) or the input ends (its reason).
    std::string read(StoppableThread::Control& control)
    {
        PacketHandle packet = makePacket();
        FrameHandle frame = makeFrame();
        while (!control.stopRequested()) {
            const int read = av_read_frame(input.get(), packet.get());
            // Taken before decoding, so the time spent on decoding and converting does not delay
            // the picture's time.
            const double readAt = clock->now();
            if (read == AVERROR(EAGAIN)) {
                // In non-blocking mode EAGAIN means no picture is ready yet; the short wait keeps
                // the loop from spinning.
                control.waitFor(0.005);
                continue;
            }
            if (read == AVERROR_EOF)
                return "the picture ended";
            if (read < 0)
                return "reading failed: " + ffmpegErrorText(read);
            if (packet->stream_index != streamIndex) {
                av_packet_unref(packet.get());
                continue;
            }
            // NaN stands for "no driver time" and fails the isfinite test below, which selects the
            // reading time.
            const double driverTime =
                packet->pts == AV_NOPTS_VALUE
                    ? std::numeric_limits<double>::quiet_NaN()
                    : double(packet->pts) * av_q2d(input->streams[streamIndex]->time_base);
            const int sent = avcodec_send_packet(codec.get(), packet.get());
            // Released whether or not the decoder took it, so the next av_read_frame starts with
            // an empty packet.
            av_packet_unref(packet.get());
            // A damaged picture (a torn MJPEG frame) is skipped; the next one may be whole.
            if (sent < 0 && sent != AVERROR(EAGAIN))
                continue;
            while (avcodec_receive_frame(codec.get(), frame.get()) == 0) {
                QImage image = frameImage(*frame.get(), QSize(), scaler);
                av_frame_unref(frame.get());
                if (image.isNull() || control.stopRequested())
                    continue;
                // Read at 100.0 s, a driver time of 99.97 is used; 98.5 is too far back and 100.2
                // lies in the future, so both give way to 100.0.
                const bool driverClock = std::isfinite(driverTime) && driverTime <= readAt &&
                                         readAt - driverTime < kDriverTimeReachSeconds;
                if (onFrame)
                    onFrame(
                        MediaSample::video(std::move(image), driverClock ? driverTime : readAt));
            }
        }
        return {};
    }
};

CameraReader::CameraReader(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

CameraReader::~CameraReader()
{
    // The flag goes first: the thread may be inside an FFmpeg call that returns early only when
    // interrupted() answers 1, and the reset below waits for the thread.
    impl_->stopping.store(true);
    impl_->thread.reset();
}

std::unique_ptr<CameraReader> CameraReader::open(const std::string& inputFormat,
                                                 const std::string& url, OnFrame onFrame,
                                                 OnEnded onEnded, std::string* error)
{
    return open(inputFormat, url, std::move(onFrame), std::move(onEnded), Clock::system(), error);
}

std::unique_ptr<CameraReader> CameraReader::open(const std::string& inputFormat,
                                                 const std::string& url, OnFrame onFrame,
                                                 OnEnded onEnded, Clock& clock, std::string* error)
{
    // Each failure returns null with the reason in `error`, if given; what `impl` has taken over
    // by then is released as it goes out of scope.
    auto fail = [&](const std::string& why) -> std::unique_ptr<CameraReader> {
        if (error)
            *error = "camera " + url + ": " + why;
        return nullptr;
    };
    // Only these two inputs are accepted, so a caller cannot reach FFmpeg's other input formats
    // through this function.
    if (inputFormat != cameraFormat && inputFormat != generatedFormat)
        return fail("not a camera input format");
    routeFFmpegLog();
    registerDevices();
    const AVInputFormat* format = av_find_input_format(inputFormat.c_str());
    if (!format)
        return fail("FFmpeg has no " + inputFormat + " input");

    auto impl = std::make_unique<Impl>();
    impl->url = url;
    impl->onFrame = std::move(onFrame);
    impl->onEnded = std::move(onEnded);
    impl->clock = &clock;
    AVFormatContext* context = avformat_alloc_context();
    if (!context)
        return fail("out of memory");
    // FFmpeg keeps this address for as long as the input is open. It stays valid when `impl` is
    // moved into the reader, since the move passes on the pointer and not the object.
    context->interrupt_callback = {&Impl::interrupted, impl.get()};
    // A camera that stops sending without going away would otherwise hold the reading thread
    // in the driver for good, and with it whoever waits to stop the reader.
    if (inputFormat == cameraFormat)
        context->flags |= AVFMT_FLAG_NONBLOCK;
    int result = avformat_open_input(&context, url.c_str(), format, nullptr);
    if (result < 0) // FFmpeg freed the context
        return fail(ffmpegErrorText(result));
    // From here on the handle owns the context and frees it on the failures below; `context` is
    // only a borrowed pointer.
    impl->input.reset(context);
    result = avformat_find_stream_info(context, nullptr);
    if (result < 0)
        return fail(ffmpegErrorText(result));
    const AVCodec* decoder = nullptr;
    impl->streamIndex = av_find_best_stream(context, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (impl->streamIndex < 0 || !decoder)
        return fail("no picture to decode");
    const AVCodecParameters* parameters = context->streams[impl->streamIndex]->codecpar;
    // Multiplied in 64 bits, so a huge declared size cannot overflow past the check. The limit is
    // on the area, 7680 * 4320 = 33177600 pixels, not on either side alone.
    if (parameters->width <= 0 || parameters->height <= 0 ||
        std::int64_t{parameters->width} * parameters->height > kCameraMaxPixels)
        return fail("unsupported picture size");
    impl->codec = makeCodecContext(decoder);
    if ((result = avcodec_parameters_to_context(impl->codec.get(), parameters)) < 0 ||
        (result = avcodec_open2(impl->codec.get(), decoder, nullptr)) < 0)
        return fail(ffmpegErrorText(result));

    // The lambda takes the plain pointer because `impl` itself is moved away below, while the
    // thread may already be running.
    Impl* state = impl.get();
    impl->thread = std::make_unique<StoppableThread>(
        "camera", [state](StoppableThread::Control& control) { state->run(control); });
    return std::unique_ptr<CameraReader>(new CameraReader(std::move(impl)));
}

} // namespace zevrin
