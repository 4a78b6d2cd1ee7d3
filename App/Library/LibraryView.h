#pragma once
// The Recordings window's content: a header (badge, title, summary, search, Show in Files,
// Record) over the card grid grouped by day, or the empty view when there is nothing to show.
// It runs the actions on a recording: open, edit, copy, duplicate, rename, show in the file
// manager and move to the trash with a notice that puts it back.
//
// The folder is the only state. The view lists it when it is made, when the window comes to
// the front, after each of its own changes, and once 0.4 seconds after the first of a burst of
// changes other programs make to it (a file watcher; the delay runs on the injected clock, so
// a test advances time instead of sleeping). Searching filters the list in memory.
//
// Main thread only.

#include "Foundation/Controls/BrandControls.h"
#include "Foundation/Panels/SavedView.h"
#include "Library/Library.h"
#include "Library/RecordingFiles.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QFileSystemWatcher;
class QLineEdit;
class QMenu;
class QScrollArea;

namespace zevrin {

class Clock;
class IconBadge;
class InputBox;
class LibraryEmpty;
class LibraryGrid;
class LibraryThumbs;
class PillButton;
class RenamePanel;
class Toast;
class UserDefaults;
struct AppServices;

// What the view reaches outside itself; tests hand in their own.
struct LibraryEnvironment
{
    FileActions actions = FileActions::desktop();
    RecordingFiles files;
    // Both required.
    Clock* clock = nullptr;
    Toast* toast = nullptr;
    // Where the window keeps its frame between openings; none: it is not kept.
    UserDefaults* settings = nullptr;
    std::function<void()> beep;

    // The desktop's file actions with the clock, toast and settings of `services`.
    static LibraryEnvironment standard(const AppServices& services);
};

class LibraryView : public BrandView
{
    Q_OBJECT
public:
    static constexpr double reloadDelaySeconds = 0.4;
    static constexpr double headerHeight = 100;

    LibraryView(std::optional<QString> folder, LibraryEnvironment environment,
                QWidget* parent = nullptr);
    ~LibraryView() override;

    std::function<void(const QString& path)> onEdit;
    std::function<void()> onRecord;

    void reload();
    void set(std::vector<Library::Item> items);
    void updateSub();
    void startWatching();

    // The actions on one recording (the grid and the menu call them).
    void open(const Library::Item& item);
    void edit(const Library::Item& item);
    void copy(const Library::Item& item);
    void reveal(const Library::Item& item);
    std::optional<QString> duplicate(const Library::Item& item);
    std::optional<QString> rename(const Library::Item& item, const QString& typed);
    void askRename(const Library::Item& item, const QRectF& gridRect);
    void trash(const Library::Item& item);
    // `trash` on the next turn of the event loop, so a key handler returns at once.
    void trashLater(const Library::Item& item);
    // The context menu of `item`, rebuilt on each call; owned by the view.
    QMenu* menu(const Library::Item& item);
    // The header button: the selected recording in the file manager, else the folder.
    void showInFiles();

    const std::optional<QString>& folder() const { return folder_; }
    const std::vector<Library::Item>& all() const { return all_; }
    const std::vector<Library::Item>& shown() const { return shown_; }
    const QString& subText() const { return sub_; }
    LibraryGrid* grid() const { return grid_; }
    LibraryEmpty* empty() const { return empty_; }
    LibraryThumbs* thumbs() const { return thumbs_; }
    QLineEdit* search() const { return search_; }
    QScrollArea* scroll() const { return scroll_; }
    RenamePanel* renamePanel() const;
    bool reloadPending() const { return reloadPending_; }
    LibraryEnvironment& environment() { return env_; }

    // The folder text of the summary: "Videos › Zevrin".
    static QString folderText(const std::optional<QString>& folder);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();
    void folderChanged();
    void closeRename();
    Toast& toast() const;
    Clock& clock() const;

    std::optional<QString> folder_;
    LibraryEnvironment env_;
    std::vector<Library::Item> all_;
    std::vector<Library::Item> shown_;
    LibraryThumbs* thumbs_;
    IconBadge* badge_;
    QString sub_;
    InputBox* searchBox_;
    QLineEdit* search_;
    PillButton* filesButton_;
    PillButton* recordButton_;
    QScrollArea* scroll_;
    LibraryGrid* grid_;
    LibraryEmpty* empty_;
    QFileSystemWatcher* watch_ = nullptr;
    bool reloadPending_ = false;
    std::unique_ptr<QMenu> menu_;
    QPointer<QWidget> renamePopup_;
    QRectF titleFrame_;
    QRectF subFrame_;
};

} // namespace zevrin
