#pragma once
// The window that starts the phone pen and shows its link as a QR code.
//
// Opening it starts the server (a server that runs already keeps its link) and shows the code,
// the link and whether a phone is connected. When a phone connects while the window shows, the
// window hides itself 1.6 seconds later, so the screen is free to draw on; a phone that
// connects while it is hidden does not bring it back. With no phone 25 seconds after an
// opening, the hint card changes to its "stuck" wording and the window grows to fit it,
// keeping its top edge. Hide and the close button only hide the window: the server keeps
// running. Stop ends the server, which closes every phone's connection.
//
// The window is made on the first opening after a build of its content and kept while hidden.
// A language change while it is hidden or not made yet builds the content anew, so the next
// opening shows the new language; a window that is visible keeps its language until it is
// hidden and opened again.
//
// The window is left out of every capture this program makes (pictures for the phone,
// recordings, screenshots); other programs' screen sharing cannot be told and may show it.
//
// The controller reaches the server through `Pen`, a handful of calls, so that tests can drive
// the link and the number of phones themselves. Timers run on the injected clock.
//
// Main thread only.

#include "Foundation/Localization/Language.h"
#include "Platform/Runtime/Clock.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace zevrin {

class PhonePen;
class PhonePenView;
class Toast;

class PhonePenWindowController : public QObject
{
    Q_OBJECT
public:
    static constexpr double stuckSeconds = 25;
    static constexpr double autoHideSeconds = 1.6;
    static constexpr double toastSeconds = 3.5;
    static constexpr int contentHeight = 600;

    // What the window uses of the server.
    struct Pen
    {
        std::function<void()> start; // throws PhonePen::Failure
        std::function<void()> stop;
        std::function<QString()> url;
        std::function<int()> clients;
        std::function<void(std::function<void()>)> setOnStatus;
    };

    // `clock` and `toast` (where Copy and Stop say so) must outlive the controller.
    PhonePenWindowController(PhonePen& pen, Clock& clock, Toast& toast);
    PhonePenWindowController(Pen pen, Clock& clock, Toast& toast);
    ~PhonePenWindowController() override;

    // Starts the server when it is not running and shows the window; a start that fails shows
    // its reason in a dialog instead.
    void show();
    // Drops the window, so the next show builds it in the current language.
    void rebuild();
    // The window; none until it was first shown.
    QWidget* window() const;
    // The window's content (also before the window is made).
    PhonePenView* root() const { return root_.get(); }

    // Redraws from the server's link and number of phones; the server calls it after every
    // change of either.
    void update();

    // The buttons of the window.
    void hideWindow();
    void stop();
    void copyLink();
    void openFirewall();

private:
    void resizeToContent();
    void cancelWait();

    Pen pen_;
    Clock& clock_;
    Toast& toast_;
    std::unique_ptr<PhonePenView> root_;
    bool windowMade_ = false;
    Language builtLanguage_;
    int lastClients_ = 0;
    std::optional<Clock::Handle> waitTimer_;
};

} // namespace zevrin
