#pragma once
// The card shown near the bottom of a screen after a recording was saved, or after the editor
// handed back a movie or a GIF (its contents are SavedView). It hides itself after ten seconds;
// showing a new card replaces the old one and its timer, so an older timer never closes a newer
// card.
//
// Main thread only.

#include "Core/Geometry/Geometry.h"
#include "Foundation/Panels/SavedView.h"
#include "Platform/Runtime/Clock.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QScreen;

namespace zevrin {

class Toast;
class WindowLevels;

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
