#pragma once
// The video editor's windows: one per video file. `TrimEditor` owns one window with its root
// view `TrimView`, answers the window's close request through the view's close question, and
// tears the view down when the window goes. The list of open editors is the only owner of each
// editor from the moment it opens until it finishes; a request for a file that is already open
// (compared by the file's canonical path, so a link or "./" finds the same editor) brings that
// window to the front, and the later request's `saved` callback is not used.
//
// Opening reads the file's container first, off the main thread; a file that cannot be edited
// (missing, empty, damaged, no picture, an absurd length) gets the branded dialog with the
// reason, and no window opens. A second request for a file still being read is dropped: its
// window is on the way.
//
// Main thread only.

#include "Editor/TrimView.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace zevrin {

class EditorWindow;

class TrimEditor : public QObject
{
    Q_OBJECT
public:
    static constexpr int minWidth = 960;
    static constexpr int minHeight = 812;

    // Receives every file the editor saves.
    using Saved = std::function<void(const QString& path)>;

    // The open editors, in order of opening.
    static const std::vector<TrimEditor*>& open();

    // Lets the user choose a recording, then opens it.
    static void pickAndShow(Saved saved);
    // Brings the editor of `path` to the front, else opens one.
    static void show(const QString& path, Saved saved);

    // What new editors are given; tests replace it before opening.
    static EditorEnvironment& environment();
    // The canonical form under which a file is listed.
    static QString canonical(const QString& path);

    ~TrimEditor() override;

    const QString& file() const { return file_; }
    const QString& canonicalFile() const { return canonical_; }
    TrimView& view() { return *view_; }
    QWidget* window() const;
    // Closes the window through the close question, as its close button does.
    void requestClose();

private:
    TrimEditor(QString file, QString canonical, MediaInfo recording, Saved saved);
    void present();
    void fill(bool on);
    void finish();

    QString file_;
    QString canonical_;
    Saved saved_;
    std::unique_ptr<EditorWindow> window_;
    TrimView* view_ = nullptr; // a child of the window
    std::optional<QRect> before_;
    bool finished_ = false;
};

} // namespace zevrin
