/*
 * Turns the engine's callback-style prepare and stop into calls that block a test: each passes a
 * lambda that stores the outcome in locals and sets a flag, then sits in waitFor until the flag is
 * set or the time limit passes. A timeout, an engine error and a wrong save path each become an
 * assertion failure with its own text. The other two helpers stand apart from the engine calls:
 * one measures how much of a picture has a given colour, the other builds camera options fed by a
 * generated picture.
 */
#include "RecordingRun.h"

#include "X11TestSupport.h"

#include <cstdlib>
#include <string>
#include <variant>

namespace zevrin::test {

namespace {

// Preparing starts a capture and the writers; stopping finishes, moves and may mix the movie.
constexpr int prepareMilliseconds = 20000;
constexpr int stopMilliseconds = 60000;

} // namespace

::testing::AssertionResult prepareAndWait(RecordingEngine& engine, const RecordingTarget& target,
                                          const RecordingEngine::Options& options,
                                          const std::filesystem::path& temp)
{
    bool answered = false;
    std::optional<RecordingEngine::Error> error;
    engine.prepare(target, options, temp, [&](std::optional<RecordingEngine::Error> e) {
        error = std::move(e);
        answered = true;
    });
    if (!waitFor([&] { return answered; }, prepareMilliseconds))
        return ::testing::AssertionFailure() << "the engine was not ready in time";
    // The engine reports success as an empty optional, so this is only meaningful once the flag
    // has been seen.
    if (error)
        return ::testing::AssertionFailure() << RecordingEngine::describe(*error).toStdString();
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult stopAndWait(RecordingEngine& engine, const std::filesystem::path& saveTo,
                                       std::optional<std::filesystem::path> clean,
                                       std::optional<std::filesystem::path> cam,
                                       RecordingEngine::Mix mix)
{
    bool answered = false;
    // Starts out holding an empty path, not an error, so the timeout must be checked first: an
    // unanswered stop would otherwise be reported as a movie saved under the wrong name.
    std::variant<std::filesystem::path, RecordingEngine::Error> result;
    engine.stop(saveTo, std::move(clean), std::move(cam), mix,
                [&](std::variant<std::filesystem::path, RecordingEngine::Error> r) {
                    result = std::move(r);
                    answered = true;
                });
    if (!waitFor([&] { return answered; }, stopMilliseconds))
        return ::testing::AssertionFailure() << "the engine did not stop in time";
    if (const auto* error = std::get_if<RecordingEngine::Error>(&result))
        return ::testing::AssertionFailure() << RecordingEngine::describe(*error).toStdString();
    // The path must match exactly, so a movie saved under another name fails. The answer carries
    // one path only; `clean` and `cam` are passed on but not checked here.
    if (std::get<std::filesystem::path>(result) != saveTo)
        return ::testing::AssertionFailure()
               << "saved as " << std::get<std::filesystem::path>(result) << ", not " << saveTo;
    return ::testing::AssertionSuccess();
}

// The tolerance is inclusive and applies to each channel by itself: with red 200 and tolerance 30,
// reds from 170 to 230 match. A null picture counts 0.
int countNear(const QImage& picture, QColor colour, int tolerance)
{
    // The loop reads each line as 32-bit QRgb values, which holds only after this conversion.
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (std::abs(qRed(line[x]) - colour.red()) <= tolerance &&
                std::abs(qGreen(line[x]) - colour.green()) <= tolerance &&
                std::abs(qBlue(line[x]) - colour.blue()) <= tolerance)
                ++n;
    }
    return n;
}

WebcamBubble::Options generatedCamera(const char* colour)
{
    WebcamBubble::Options camera;
    camera.currentCamera = [] {
        return std::optional<CaptureDevices::Device>({"gen", "Generated", "gen"});
    };
    // "red" gives "color=c=red:size=160x120:rate=30,realtime". The realtime filter paces the
    // pictures; without it the generator delivers them as fast as they are read.
    const std::string picture = std::string("color=c=") + colour + ":size=160x120:rate=30,realtime";
    // The string is captured by value, so the options stay usable after `colour` is gone. The
    // device argument is ignored: any device gets the same picture.
    camera.openCamera = [picture](const CaptureDevices::Device&, CameraReader::OnFrame onFrame,
                                  CameraReader::OnEnded onEnded, std::string* error) {
        return CameraReader::open(CameraReader::generatedFormat, picture, std::move(onFrame),
                                  std::move(onEnded), error);
    };
    return camera;
}

} // namespace zevrin::test
