#pragma once
// The card shown near the bottom of a screen after a recording was saved, or after the editor
// handed back a movie or a GIF: a check-mark badge, "Recording saved" or "GIF saved", where
// the file lies, and Open, Copy, Edit (not for a GIF) and Show in Files. It hides itself after
// ten seconds; showing a new card replaces the old one and its timer, so an older timer never
// closes a newer card.
//
// Copy puts the file itself on the clipboard, one URL in the two forms file managers and
// chat and mail programs read (text/uri-list and GNOME's copied-files list), so pasting
// attaches the file rather than its name. The library's Copy command uses the same function.
//
// Main thread only.

#include "Core/Geometry/Geometry.h"
#include "Foundation/Controls/BrandControls.h"
#include "Platform/FileSystem/Workspace.h"
#include "Platform/Runtime/Clock.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QScreen;

namespace zevrin {

class PillButton;
class Toast;
class WindowLevels;

// How the card reaches the desktop; tests hand in their own.
struct FileActions
{
    // Opens the file with its default application.
    std::function<void(const QString&)> open;
    // Shows the file selected in the file manager.
    std::function<void(const QString&)> reveal;

    // The desktop's own services. Each falls back to opening the file's folder; when nothing
    // opens even that, `toast` (when given; it must outlive the actions) says so.
    static FileActions desktop(Toast* toast = nullptr,
                               const Workspace::Desktop& desktop = Workspace::Desktop::system());
};

class SavedView : public BrandView
{
    Q_OBJECT
public:
    static constexpr double cardHeight = 60;
    static constexpr double maxTextWidth = 340;

    // Builds and lays out the whole card for the file at `path`; its size is final on return.
    // Copy says so in `toast`, which must outlive the view.
    SavedView(const QString& path, FileActions actions, Toast& toast, QWidget* parent = nullptr);

    // Closes the card.
    std::function<void()> onClose;
    // Closes the card and hands the file to the editor.
    std::function<void()> onTrim;

    // Puts one file URL on the clipboard and says so in the toast.
    static void copy(const QString& path, Toast& toast);

    // A GIF by its extension, whatever its case.
    static bool isGif(const QString& path);
    // "Folder's parent › folder › file name".
    static QString placeText(const QString& path);

    const QString& title() const { return title_; }
    const QString& place() const { return place_; }
    // The place text as drawn, cut in the middle to the text column.
    QString shownPlace() const;
    QRectF titleFrame() const { return titleFrame_; }
    QRectF detailFrame() const { return detailFrame_; }
    // Left to right.
    const std::vector<PillButton*>& buttons() const { return buttons_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString title_;
    QString place_;
    QFont titleFont_;
    QFont detailFont_;
    QRectF titleFrame_;
    QRectF detailFrame_;
    std::vector<PillButton*> buttons_;
};

class RecorderSavedCard : public QObject
{
    Q_OBJECT
public:
    static constexpr double hideSeconds = 10;
    static constexpr double bottomMargin = 72;

    // `clock` and `toast` (where Copy says so) must outlive the card.
    RecorderSavedCard(Clock& clock, Toast& toast, WindowLevels& levels, QObject* parent = nullptr);
    ~RecorderSavedCard() override;

    // Opens a file in the editor; set once by the controller.
    std::function<void(const QString&)> onTrim;
    // Open and Show in Files go through these; the desktop's, saying in the card's toast when
    // nothing opens the file.
    FileActions actions;

    // Replaces any card with one for `path` at the bottom of `screen` (the primary screen when
    // it is gone) and hides it after ten seconds.
    void show(const QString& path, QScreen* screen);
    // Harmless when no card shows.
    void close();

    // Where a card of `size` goes on a screen whose visible frame is `visibleFrame`, in
    // bottom-left points: centred, 72 points above the bottom.
    static Rect frameFor(Size size, const Rect& visibleFrame);

    QWidget* panel() const { return panel_.get(); }
    SavedView* view() const { return view_; }

private:
    Clock& clock_;
    Toast& toast_;
    WindowLevels& levels_;
    std::unique_ptr<QWidget> panel_;
    SavedView* view_ = nullptr;
    std::optional<Clock::Handle> hide_;
};

} // namespace zevrin
