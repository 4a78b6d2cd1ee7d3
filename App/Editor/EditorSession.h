#pragma once
// One recording's time in an editor window: loading it and its end.
//
// Loading reads the recording off the main thread (`RecordingLoader`) and applies the answer on
// it step by step: the clean copy with its sound or the recording as it is, the speech scan, the
// sound check, the length, frame rate and picture size, the starting edit, the film strip and
// the preview. After every wait it looks at the view's `stopped_` first, so a load that finishes
// after the window closed installs nothing.
//
// Its end: the close question (unsaved changes, a running save), stopping everything the view
// runs when the window goes, and the quit path that cancels a save and deletes its partial files.
//
// It owns the loader's thread; the view owns this object and joins the thread before its fields
// go. Main thread only, apart from the loader's thread, which touches nothing of the view.

#include "Editor/RecordingLoader.h"

#include <functional>
#include <memory>

namespace zevrin {

struct EditorChrome;
class StoppableThread;
class TrimView;

class EditorSession
{
public:
    EditorSession(TrimView& view, EditorChrome& ui);
    ~EditorSession();
    EditorSession(const EditorSession&) = delete;
    EditorSession& operator=(const EditorSession&) = delete;

    void load();
    // Waits for the loader's thread; its answer is dropped.
    void join();
    // `answer(true)` when the editor may close now (at once when nothing needs asking, else
    // after the dialog).
    void askToClose(std::function<void(bool)> answer);
    void stop();

private:
    void applyLoaded(RecordingLoader::Loaded loaded);
    void afterSoundCheck(bool ok);

    TrimView& view_;
    EditorChrome& ui_;
    std::unique_ptr<StoppableThread> loader_;
};

} // namespace zevrin
