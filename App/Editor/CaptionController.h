#pragma once
// One editor's captions from speech: the caption job with its steps (the model check, the
// download question, the download, the listening), the busy state while it runs, and the
// languages the speech engine offers.
//
// It holds no view: the editor learns through `Hooks` when to look busy, what progress to show
// and which captions were heard, so a job runs and is tested without a window. The heard words
// reach the editor only when the job succeeds, grouped into captions, and the editor places them
// in one undo step; a failure shows why in a toast and changes nothing; a cancelled job ends
// silently, whatever its last step answered.
//
// Threads: every member runs on the main thread. The steps run on `CaptionJob`'s thread, which
// hands their ends and progress back through the event loop to this object; the job goes with
// the controller, so nothing arrives after it.

#include "Core/Edit/Captions.h"
#include "Editor/EditorToast.h"
#include "Foundation/Panels/DialogCard.h"

#include <QObject>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <vector>

namespace zevrin {

class CaptionJob;
class Transcriber;
class UserDefaults;

class CaptionController : public QObject
{
    Q_OBJECT
public:
    struct Language
    {
        QString id;
        QString name;
    };

    // What a job needs from the editor's surroundings. Without a speech engine no language is
    // offered and no job starts.
    struct Environment
    {
        std::shared_ptr<Transcriber> transcriber;
        UserDefaults* settings = nullptr; // keeps the language last asked for
        EditorToast toast;
        std::function<void(const BrandDialog::Question&, std::function<void(bool)> answer)> ask;
    };

    // What the editor does for a job: look busy with a line of text (or not), show its progress
    // (0 to 1), and place the captions heard, answering how many the track holds then.
    struct Hooks
    {
        std::function<void(bool busy, const QString& text)> busy;
        std::function<void(double value)> progress;
        std::function<std::size_t(std::vector<Caption> captions)> heard;
    };

    CaptionController(Environment environment, Hooks hooks, QObject* parent = nullptr);
    ~CaptionController() override;

    // Fetches the engine's languages; finding the installed models is a look at a few files.
    void wire();
    // Starts a job on `file` in `language`; ignored while one runs or without an engine.
    void make(const QString& file, const QString& language);
    // Cancels the running job; it ends silently.
    void stop();

    bool running() const { return job_ != nullptr; }
    // From the job's start until its end has been shown.
    bool busy() const { return busy_; }
    std::vector<Language>& languages() { return languages_; }

private:
    // The job's next step: the model download, or the listening.
    void step(bool download, const QString& language);
    void heard(std::vector<CaptionWord> words);
    void ended(std::exception_ptr error);
    void setBusy(bool busy, const QString& text);

    Environment env_;
    Hooks hooks_;
    std::vector<Language> languages_;
    QString file_; // the recording the running job listens to
    bool busy_ = false;
    std::unique_ptr<CaptionJob> job_;
};

} // namespace zevrin
