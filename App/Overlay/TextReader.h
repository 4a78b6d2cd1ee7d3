#pragma once
// Recognises the text in a picture of the screen and lays it out again as lines (OcrLayout).
//
// Recognition runs on the queue "net.zevrin.textreader", which owns the one recogniser (and
// through it the engines that read lines side by side): loading the language data costs more
// than reading a box of text, so the recogniser is loaded ahead of the first grab (`warmUp`) or
// on first use, and kept until the user-interface language changes. It reads the user-interface
// language first and English second (English alone when that is the language), since screen
// text in another language than the desktop's is mostly English.
//
// Nothing recognised is ever logged.

#include "Foundation/Localization/Language.h"

#include <QImage>
#include <QString>

#include <functional>
#include <optional>
#include <string>

class QObject;

namespace zevrin::TextReader {

// The answer of a reading: the laid-out text (empty when none was found), or why it failed.
using Done = std::function<void(QString text, std::optional<QString> error)>;

// Reads `image` off the main thread and calls `done` on the main thread, unless `context` is
// gone by then. Main thread.
void read(const QImage& image, QObject* context, Done done);

// Loads the recogniser for the user-interface language on the reading queue, so that the first
// grab does not wait for it. Main thread; returns at once.
void warmUp();

// Ends the reading queue before the process exits: a load or a reading still running is waited
// for and the engines are let go while the libraries they use still exist (at exit they may
// already be torn down). Later readings fail as unavailable. Main thread.
void shutDown();

// The signature of `read`, for the flows that take it injected.
using Function = std::function<void(const QImage&, QObject*, Done)>;

// Reads synchronously on the calling thread, with an engine of that thread's own that is kept
// for its next call: for benchmarks that measure recognition itself.
QString readNow(const QImage& image, Language language);

// The Tesseract language names for a user-interface language ("deu+eng").
std::string engineLanguages(Language language);

} // namespace zevrin::TextReader
