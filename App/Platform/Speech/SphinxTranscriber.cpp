/*
 * Turns the speech in a media file into timed caption words with the PocketSphinx engine and a
 * model found on disk. `words` reads the sound as mono samples, splits them into pieces and feeds
 * each piece to one Decoder as an utterance of its own. Times start out relative to a piece, are
 * moved to the start of the samples, and last of all to the start of the sound in the file.
 * Failure and cancellation both leave as exceptions, which also release the decoder.
 */
#include "Platform/Speech/SphinxTranscriber.h"

#include "Core/Edit/SpeechTiming.h"
#include "Platform/Media/MonoAudio.h"
#include "Platform/Media/TrackDecoder.h"

#include <pocketsphinx.h>

#include <QFileInfo>

#include <algorithm>
#include <memory>
#include <mutex>

namespace zevrin {

namespace {

// The one language of the model.
const QString modelLanguage = QStringLiteral("en_US");
// The most phone models the search keeps per frame (the engine's default is 30000): this halves
// the decoding time at no cost in accuracy that the benchmark can measure.
constexpr const char* maxActiveModels = "3000";
// Samples handed to the decoder at a time: a cancel is seen within a quarter second of audio.
constexpr std::size_t chunkSamples = SphinxTranscriber::sampleRate / 4;

// The engine keeps its log file in a global, which every decoder's setup sets.
std::mutex& setupMutex()
{
    // A function-local static is initialised once even when several threads arrive together.
    static std::mutex mutex;
    return mutex;
}

// A loaded decoder with its configuration.
class Decoder
{
public:
    explicit Decoder(const QString& model)
    {
        // Named strings, so the pointers from c_str() stay valid through the engine's setup.
        const std::string hmm = (model + QStringLiteral("/en-us")).toStdString();
        const std::string lm = (model + QStringLiteral("/en-us.lm.bin")).toStdString();
        const std::string dict = (model + QStringLiteral("/cmudict-en-us.dict")).toStdString();
        // Held until the constructor returns, so setups run one at a time. Decoding does not take
        // it, so separate decoders can work in parallel.
        const std::lock_guard lock(setupMutex());
        // The list ends with a null of pointer type because a bare 0 would be passed through the
        // variadic call as an int.
        config_ = cmd_ln_init(nullptr, ps_args(), 1, "-hmm", hmm.c_str(), "-lm", lm.c_str(),
                              "-dict", dict.c_str(), "-logfn", "/dev/null", "-maxhmmpf",
                              maxActiveModels, static_cast<const char*>(nullptr));
        if (!config_)
            throw std::runtime_error("the speech model's settings were refused");
        ps_ = ps_init(config_);
        if (!ps_) {
            // The destructor does not run when the constructor throws, so the configuration is
            // released by hand.
            cmd_ln_free_r(config_);
            throw std::runtime_error("the speech model could not be loaded");
        }
        const long rate = cmd_ln_int_r(config_, "-frate");
        // Frame numbers are divided by this to get seconds, so it must never be zero.
        frameRate_ = rate > 0 ? double(rate) : 100;
    }
    ~Decoder()
    {
        // Both pointers are set here, as the constructor throws otherwise.
        ps_free(ps_);
        cmd_ln_free_r(config_);
    }
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    // Decodes one utterance and appends its words, `offset` seconds later than the samples'
    // own times; `fed` is told how many samples went in after every chunk.
    void utterance(std::span<const std::int16_t> samples, double offset,
                   const std::atomic<bool>& cancel, const std::function<void(std::size_t)>& fed,
                   std::vector<CaptionWord>& out)
    {
        // An exception after this leaves the utterance open, so the decoder must then be
        // discarded, as `words` does by unwinding.
        if (ps_start_utt(ps_) < 0)
            throw std::runtime_error("the speech engine did not start");
        for (std::size_t at = 0; at < samples.size(); at += chunkSamples) {
            // Looked at before each chunk only; once the last chunk is in, this utterance runs to
            // its end.
            if (cancel.load(std::memory_order_relaxed))
                throw MediaCancelled();
            const std::size_t n = std::min(chunkSamples, samples.size() - at);
            // The two zeros ask the engine to search as samples arrive and say that the chunk is
            // not the whole utterance.
            if (ps_process_raw(ps_, samples.data() + at, n, 0, 0) < 0)
                throw std::runtime_error("the speech engine failed");
            fed(n);
        }
        if (ps_end_utt(ps_) < 0)
            throw std::runtime_error("the speech engine failed");
        // Has to run until null: ps_seg_next releases the iterator at the end, so leaving early
        // would need ps_seg_free.
        for (ps_seg_t* seg = ps_seg_iter(ps_); seg; seg = ps_seg_next(seg)) {
            const char* token = ps_seg_word(seg);
            auto word = SpeechTiming::spokenWord(token ? token : "");
            if (!word)
                continue;
            int first = 0;
            int last = 0;
            ps_seg_frames(seg, &first, &last);
            // The last frame belongs to the word, hence the + 1. At 100 frames a second and an
            // offset of 3, frames 20 to 49 become 3.20 to 3.50 seconds.
            out.push_back(
                {std::move(*word), offset + first / frameRate_, offset + (last + 1) / frameRate_});
        }
    }

private:
    cmd_ln_t* config_ = nullptr;
    ps_decoder_t* ps_ = nullptr;
    double frameRate_ = 100;
};

} // namespace

QString SphinxTranscriber::standardModel()
{
    // The parent of the acoustic model's folder, which is itself called en-us, so the full path
    // names en-us twice.
    return QStringLiteral("/usr/share/pocketsphinx/model/en-us");
}

SphinxTranscriber::SphinxTranscriber(QString model) : model_(std::move(model)) {}

bool SphinxTranscriber::installed() const
{
    // The paths must match those the Decoder constructor builds. Only presence is tested, so
    // loading can still fail there and throw.
    return QFileInfo(model_ + QStringLiteral("/en-us/mdef")).isFile() &&
           QFileInfo(model_ + QStringLiteral("/en-us.lm.bin")).isFile() &&
           QFileInfo(model_ + QStringLiteral("/cmudict-en-us.dict")).isFile();
}

std::vector<Transcriber::Language> SphinxTranscriber::languages()
{
    return installed() ? named({modelLanguage}) : std::vector<Language>{};
}

bool SphinxTranscriber::needsDownload(const QString&)
{
    return false;
}

// Does nothing, in line with `needsDownload` answering false for every language.
void SphinxTranscriber::download(const QString&, const Progress&, const std::atomic<bool>&) {}

std::vector<CaptionWord> SphinxTranscriber::words(const QString& file, const QString& id,
                                                  const Progress& progress,
                                                  const std::atomic<bool>& cancel)
{
    std::optional<MonoAudio> audio;
    try {
        audio = MonoAudio::read(file, sampleRate, &cancel);
    } catch (const MediaCancelled&) {
        // A cancel must reach the caller as it is, not as a file without sound.
        throw;
    } catch (const MediaReadError&) {
        throw Error(Failure::noSound);
    }
    if (!audio || audio->samples.empty())
        throw Error(Failure::noSound);
    // Checked after the sound, so a silent or unreadable file reports noSound even when the model
    // is missing too.
    if (!installed() || !bestMatch(id, {modelLanguage}))
        throw Error(Failure::language, displayName(id));

    // Made for this call alone, after the cheaper checks, because loading the model is costly.
    Decoder decoder(model_);
    // A view into `audio`, which must stay alive and unchanged while pieces are decoded.
    const std::span<const std::int16_t> samples(audio->samples);
    const std::vector<SpeechTiming::Segment> pieces = SpeechTiming::segments(samples, sampleRate);
    std::size_t total = 0;
    for (const SpeechTiming::Segment& piece : pieces)
        total += piece.count;
    std::size_t done = 0;
    // `done` runs on across pieces. With pieces of 16000 and 48000 samples, the end of the first
    // reports 0.25.
    const auto fed = [&](std::size_t n) {
        done += n;
        if (progress)
            progress(std::min(1.0, double(done) / double(std::max<std::size_t>(total, 1))));
    };
    std::vector<CaptionWord> heard;
    // The cast keeps fractions of a second: a piece that begins 2.5 * sampleRate samples in gets
    // the offset 2.5.
    for (const SpeechTiming::Segment& piece : pieces)
        decoder.utterance(samples.subspan(piece.first, piece.count),
                          double(piece.first) / sampleRate, cancel, fed, heard);
    if (heard.empty())
        throw Error(Failure::noWords);
    // Works on the same samples, so it needs times counted from their start; the shift by
    // `audio->start` must come after it.
    heard = SpeechTiming::tightened(std::move(heard), samples, sampleRate);
    for (CaptionWord& word : heard) {
        word.start += audio->start;
        word.end += audio->start;
    }
    return heard;
}

} // namespace zevrin
