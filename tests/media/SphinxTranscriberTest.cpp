// The speech engine on generated speech: espeak-ng says a known sentence, FFmpeg puts it into
// a small MP4 (once at the movie's start, once with its audio starting half a second late), and
// the words must come back, most of them, in order and at the right times.

#include "Platform/Speech/SphinxTranscriber.h"

#include "Platform/Media/TrackDecoder.h"
#include "support/HeardWords.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

namespace zevrin {
namespace {

const QString sentence =
    QStringLiteral("The weather is nice today. We are going to the park with our friends.");
const std::vector<std::string> spoken{"the",   "weather", "is",  "nice", "today", "we",  "are",
                                      "going", "to",      "the", "park", "with",  "our", "friends"};

bool runTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

// Words of `expected` found in `heard` in the same order (the longest common subsequence).
std::string said(const std::vector<CaptionWord>& words)
{
    std::string out;
    for (const CaptionWord& w : words)
        out += w.text + " ";
    return out;
}

class SphinxTranscriberSpeech : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        dir_ = new QTemporaryDir;
        const QString wav = dir_->filePath("speech.wav");
        ready_ = runTool("espeak-ng", {"-s", "150", "-w", wav, sentence});
        const QStringList picture{"-f", "lavfi", "-i", "color=c=gray:s=160x120:r=10:d=6"};
        const auto movie = [&](const QStringList& sound, const QStringList& codecs,
                               const char* name) {
            return runTool("ffmpeg", QStringList{"-v", "error", "-y"} + picture + sound +
                                         QStringList{"-map", "0:v", "-map", "1:a", "-c:v",
                                                     "libx264", "-shortest"} +
                                         codecs + QStringList{dir_->filePath(name)});
        };
        // The recording as the recorder writes it; and the same samples uncompressed, once at
        // the movie's start and once half a second into it (compressed sound would start with
        // a different lead-in, which the engine hears differently).
        ready_ =
            ready_ && movie({"-i", wav}, {"-c:a", "aac"}, "plain.mp4") &&
            movie({"-i", wav}, {"-c:a", "pcm_s16le", "-ar", "16000"}, "plain.mov") &&
            movie({"-itsoffset", "0.5", "-i", wav}, {"-c:a", "pcm_s16le", "-ar", "16000"},
                  "late.mov") &&
            runTool("ffmpeg", QStringList{"-v", "error", "-y"} + picture +
                                  QStringList{"-c:v", "libx264", dir_->filePath("silent.mp4")});
    }
    static void TearDownTestSuite() { delete dir_; }

    void SetUp() override
    {
        if (!engine.installed())
            GTEST_SKIP() << "the US-English speech model is not installed";
        ASSERT_TRUE(ready_) << "espeak-ng or ffmpeg failed";
    }

    std::vector<CaptionWord> words(const char* name, std::vector<double>* progress = nullptr)
    {
        return engine.words(
            dir_->filePath(name), "en_US",
            [progress](double v) {
                if (progress)
                    progress->push_back(v);
            },
            cancel);
    }

    SphinxTranscriber engine;
    std::atomic<bool> cancel{false};
    static inline QTemporaryDir* dir_ = nullptr;
    static inline bool ready_ = false;
};

TEST_F(SphinxTranscriberSpeech, HearsMostWordsInOrderWithTheAudioStartAdded)
{
    std::vector<double> progress;
    const std::vector<CaptionWord> plain = words("plain.mp4", &progress);
    EXPECT_GE(test::wordsHeardInOrder(spoken, plain), spoken.size() / 2) << said(plain);
    for (std::size_t i = 0; i < plain.size(); ++i) {
        EXPECT_LT(plain[i].start, plain[i].end) << i;
        if (i > 0) {
            EXPECT_GE(plain[i].start, plain[i - 1].end - 1e-9) << i;
        }
        EXPECT_EQ(plain[i].text.find_first_of("<>[]()"), std::string::npos) << i;
    }
    ASSERT_FALSE(progress.empty());
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_DOUBLE_EQ(progress.back(), 1.0);

    // The same speech half a second into the movie: the same words, half a second later.
    const std::vector<CaptionWord> early = words("plain.mov");
    const std::vector<CaptionWord> late = words("late.mov");
    ASSERT_EQ(said(late), said(early));
    for (std::size_t i = 0; i < late.size(); ++i) {
        EXPECT_NEAR(late[i].start - early[i].start, 0.5, 1e-6) << i;
        EXPECT_NEAR(late[i].end - early[i].end, 0.5, 1e-6) << i;
    }
}

TEST_F(SphinxTranscriberSpeech, TellsWhyNoWordsCame)
{
    const auto failure = [this](const char* name, const QString& language) {
        try {
            engine.words(dir_->filePath(name), language, {}, cancel);
        } catch (const Transcriber::Error& e) {
            return std::optional(std::pair(e.failure(), e.language()));
        }
        return std::optional<std::pair<Transcriber::Failure, QString>>();
    };
    EXPECT_EQ(failure("silent.mp4", "en_US"), std::pair(Transcriber::Failure::noSound, QString()));
    EXPECT_EQ(failure("missing.mp4", "en_US"), std::pair(Transcriber::Failure::noSound, QString()));
    EXPECT_EQ(failure("plain.mp4", "de_DE"),
              std::pair(Transcriber::Failure::language, QStringLiteral("German (Germany)")));
    cancel = true;
    EXPECT_THROW(words("plain.mp4"), MediaCancelled);
    const auto languages = engine.languages();
    ASSERT_EQ(languages.size(), 1u);
    EXPECT_EQ(languages[0].id, "en_US");
    EXPECT_TRUE(SphinxTranscriber(dir_->path()).languages().empty());
}

} // namespace
} // namespace zevrin
