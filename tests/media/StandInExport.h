#pragma once
// Export jobs that stand in for the renderer in the save tests: one writes a small file (or a
// real movie for the GIF writer), one fails, one only stops when cancelled, one ignores the
// cancel, one finds its output name taken by the time it ends. Also the small file helpers and
// the plain generated movie those tests save from.

#include "Export/ExportJob.h"
#include "Platform/Runtime/Dispatch.h"

#include "FixtureWriter.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

namespace zevrin::test {

inline std::string fileText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void putFile(const std::filesystem::path& path, const std::string& text)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A 320x240 movie of moving stripes.
inline FixtureMovie plainMovie(double seconds, int fps = 30)
{
    FixtureMovie movie;
    movie.video.emplace();
    movie.video->seconds = seconds;
    movie.video->fps = fps;
    movie.video->paint = [](std::uint8_t* luma, int stride, int index) {
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x)
                luma[y * stride + x] = std::uint8_t((x + y + 4 * index) % 256);
    };
    return movie;
}

// How a stand-in job ends.
enum class Ending { writes, writesMovie, fails, waitsForCancel, ignoresCancel, nameTaken };

class StandInJob : public ExportJob
{
public:
    StandInJob(ExportRequest request, Ending ending, std::filesystem::path takeAway,
               double lengthSeconds)
        : request_(std::move(request)), ending_(ending), takeAway_(std::move(takeAway)),
          movieSeconds_(lengthSeconds)
    {
    }

    Status status() const override { return status_.load(); }
    double progress() const override { return 0.3; }
    std::optional<QString> error() const override
    {
        if (status_ == Status::failed)
            return QStringLiteral("No space left on device");
        return std::nullopt;
    }
    QString output() const override { return request_.to; }
    const ExportRequest& request() const { return request_; }
    bool started() const { return started_; }

    void start(std::function<void()> completion) override
    {
        started_ = true;
        completion_ = std::move(completion);
        const std::filesystem::path to = request_.to.toStdString();
        status_ = Status::exporting;
        switch (ending_) {
        case Ending::writesMovie:
            writeFixtureMovie(to, plainMovie(movieSeconds_, 12));
            end(Status::completed);
            break;
        case Ending::writes:
            putFile(to, "movie");
            end(Status::completed);
            break;
        case Ending::nameTaken:
            putFile(to, "movie");
            putFile(takeAway_, "someone else's");
            end(Status::completed);
            break;
        case Ending::fails:
            putFile(to, "half a mov");
            end(Status::failed);
            break;
        case Ending::waitsForCancel:
        case Ending::ignoresCancel:
            putFile(to, "partial");
            break;
        }
    }

    void cancel() override
    {
        if (ending_ != Ending::ignoresCancel && status_ == Status::exporting)
            end(Status::cancelled);
    }

private:
    void end(Status status)
    {
        status_ = status;
        Dispatch::main(nullptr, completion_);
    }

    ExportRequest request_;
    Ending ending_;
    std::filesystem::path takeAway_;
    double movieSeconds_;
    std::atomic<Status> status_{Status::waiting};
    // Set by the thread that starts the job, looked at by the test's thread.
    std::atomic<bool> started_{false};
    std::function<void()> completion_;
};

} // namespace zevrin::test
