#pragma once
// The phone pen: a small web server on the local network whose page turns a phone or tablet
// into a pen for the overlay, and the window that shows its QR code and link.
//
// This build has no server yet: the pen never runs (its link stays empty) and showing the window
// is only logged.
//
// Main thread only.

#include <QString>

#include <functional>

class QScreen;
class QWidget;

namespace zevrin {

class OverlayManager;

class PhonePen
{
public:
    // `targetScreen` answers the screen to draw on, asked whenever the pen needs it.
    PhonePen(OverlayManager& overlay, std::function<QScreen*()> targetScreen);

    // The link of the running server; empty while it is stopped.
    QString url() const { return url_; }

private:
    [[maybe_unused]] OverlayManager& overlay_;
    [[maybe_unused]] std::function<QScreen*()> targetScreen_;
    QString url_;
};

class PhonePenWindowController
{
public:
    explicit PhonePenWindowController(PhonePen& pen);

    // Starts the server when it is not running and shows the window.
    void show();
    // Drops the window, so the next show builds it in the current language.
    void rebuild();
    // The window; none until it was first shown.
    QWidget* window() const { return nullptr; }

private:
    [[maybe_unused]] PhonePen& pen_;
};

} // namespace zevrin
