#pragma once
// The speech engine of the application: CMU pocketsphinx with Debian's US-English model
// ("pocketsphinx-en-us"). It is English only, and there is nothing to download: a language is
// offered when its model is installed, `needsDownload` is always false and `download` does
// nothing.
//
// One `words` call reads the video's first audio track once, at 16 kHz mono, and cuts it into
// pieces at pauses (SpeechTiming::segments); each piece is one utterance of the decoder, and
// its words come from the decoder's segment iterator, frame times turned into seconds and moved
// by the piece's place. Marks and fillers are dropped, the long words' starts are moved to where
// their sound begins, and the time at which the movie's audio starts is added last.
//
// A decoder (some 100 MB of model) is loaded per call and freed at its end, so an idle editor
// holds none. The engine writes its own log to nowhere: it would otherwise print what it heard.
//
// Threads: any thread, several at once; each call has its own decoder.

#include "Platform/Speech/Transcriber.h"

#include <QString>

namespace zevrin {

class SphinxTranscriber : public Transcriber
{
public:
    // Debian's folder of the US-English model.
    static QString standardModel();
    // The samples per second the model was trained on.
    static constexpr int sampleRate = 16000;

    // `model` holds the acoustic model folder "en-us", "en-us.lm.bin" and
    // "cmudict-en-us.dict".
    explicit SphinxTranscriber(QString model = standardModel());

    std::vector<Language> languages() override;
    bool needsDownload(const QString& id) override;
    void download(const QString& id, const Progress& progress,
                  const std::atomic<bool>& cancel) override;
    std::vector<CaptionWord> words(const QString& file, const QString& id, const Progress& progress,
                                   const std::atomic<bool>& cancel) override;

    // The model's language, when its files are all there.
    bool installed() const;

private:
    QString model_;
};

} // namespace zevrin
