#pragma once
// The window that starts the phone pen and shows its link as a QR code.
//
// This build shows no window yet: `show` only logs.
//
// Main thread only.

class QWidget;

namespace zevrin {

class PhonePen;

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
