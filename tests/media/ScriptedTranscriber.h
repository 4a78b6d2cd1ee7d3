#pragma once
// A speech engine that answers what the test set up; `hold` keeps it listening until released
// or cancelled. Set up before a job starts; the job's thread reads it.

#include "Platform/Media/TrackDecoder.h"
#include "Platform/Speech/Transcriber.h"

#include <atomic>
#include <chrono>
#include <exception>
#include <stdexcept>
#include <thread>
#include <vector>

namespace zevrin::test {

class ScriptedEngine : public Transcriber
{
public:
    std::vector<Language> languages() override { return {{"en_US", "English (United States)"}}; }
    bool needsDownload(const QString&) override { return needs; }
    void download(const QString& id, const Progress& progress, const std::atomic<bool>&) override
    {
        downloadedId = id;
        progress(0.5);
        if (downloadFails)
            throw std::runtime_error("The model could not be fetched.");
    }
    std::vector<CaptionWord> words(const QString&, const QString& id, const Progress& progress,
                                   const std::atomic<bool>& cancel) override
    {
        heardId = id;
        progress(0.25);
        while (hold && !release && !cancel)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (cancel)
            throw MediaCancelled();
        if (failure)
            std::rethrow_exception(failure);
        return answer;
    }

    bool needs = false;
    bool downloadFails = false;
    bool hold = false;
    std::atomic<bool> release{false};
    std::exception_ptr failure;
    std::vector<CaptionWord> answer;
    QString downloadedId;
    QString heardId;
};

} // namespace zevrin::test
