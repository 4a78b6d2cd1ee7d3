#pragma once
// The phone pen: a small web server on the local network whose page turns a phone or tablet
// into a pen for the overlay.
//
// This build has no server yet: `start` fails with `noPort`, the link stays empty and the
// client count stays 0.
//
// Main thread only.

#include <QString>

#include <functional>
#include <stdexcept>

class QScreen;

namespace zevrin {

class OverlayManager;

class PhonePen
{
public:
    // The start error; `what()` is the text shown to the user.
    class Failure : public std::runtime_error
    {
    public:
        enum class Kind {
            noNetwork,
            noPort,
        };
        explicit Failure(Kind kind);
        Kind kind() const { return kind_; }

    private:
        Kind kind_;
    };

    // `targetScreen` answers the screen to draw on, asked whenever the pen needs it.
    PhonePen(OverlayManager& overlay, std::function<QScreen*()> targetScreen);
    ~PhonePen();
    PhonePen(const PhonePen&) = delete;
    PhonePen& operator=(const PhonePen&) = delete;

    // Starts the server; when it runs already, only the target screen is refreshed.
    void start();
    void stop();

    // The link of the running server; empty while it is stopped.
    QString url() const { return url_; }
    // Phones connected now.
    int clients() const { return clients_; }
    // Called after `url` or `clients` changed.
    std::function<void()> onStatus;

private:
    [[maybe_unused]] OverlayManager& overlay_;
    [[maybe_unused]] std::function<QScreen*()> targetScreen_;
    QString url_;
    int clients_ = 0;
};

} // namespace zevrin
