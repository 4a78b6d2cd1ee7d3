#pragma once
// The video editor: one editor window per video file, and the list of those that are open. The
// application asks it to pick a recording and show it, and the quit guard asks each open editor
// whether it is saving and, if the user quits anyway, to cancel that save.
//
// This build has no editor window yet: the list stays empty and nothing is ever saving.
//
// Main thread only.

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace zevrin {

// The editor's root view, as far as the quit guard sees it.
class TrimView
{
public:
    // True while an export runs, is being prepared, or a GIF is written.
    bool saving() const { return false; }
    // Cancels the running save, waits at most two seconds for it to stop and deletes the
    // partly written files.
    void cancelSaveForQuit() {}
};

class TrimEditor
{
public:
    // Receives every file the editor saves.
    using Saved = std::function<void(const QString& path)>;

    // The open editors, one per video file.
    static const std::vector<TrimEditor*>& open();

    // Lets the user choose a recording, then opens it.
    static void pickAndShow(Saved saved);
    // Brings the editor of `path` to the front, else opens one.
    static void show(const QString& path, Saved saved);

    TrimView& view() { return view_; }

private:
    TrimView view_;
};

} // namespace zevrin
