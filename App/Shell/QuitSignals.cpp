/*
 * Turns quit signals into calls of `onSignal_` from the event loop: the handler puts one byte into
 * a pipe, the notifier wakes, and `drain` reads the bytes. The pipe is a global shared with the
 * handler, so it is opened before the handlers are installed and closed after the old ones are put
 * back.
 */
#include "Shell/QuitSignals.h"

#include "Platform/Runtime/Log.h"

#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace zevrin {

namespace {

// `previous_` has one slot per entry; a fourth signal needs a fourth slot there.
constexpr std::array<int, 3> quitSignals = {SIGTERM, SIGINT, SIGHUP};

// Written by the handler, read by the main thread.
int pipeFds[2] = {-1, -1};

extern "C" void onQuitSignal(int signal)
{
    // `write` may change errno, which the interrupted code may be about to read.
    const int saved = errno;
    const auto byte = static_cast<unsigned char>(signal);
    // A full pipe already holds a pending quit; losing this byte loses nothing.
    [[maybe_unused]] const ssize_t written = ::write(pipeFds[1], &byte, 1);
    errno = saved;
}

} // namespace

QuitSignals::QuitSignals(std::function<void(int)> onSignal, QObject* parent)
    : QObject(parent), onSignal_(std::move(onSignal))
{
    // Non-blocking, so the handler cannot hang on a full pipe and the read loop in `drain` ends
    // once the pipe is empty.
    if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) {
        Log::error("app: no pipe for quit signals; SIGTERM ends the process directly");
        return;
    }
    notifier_ = std::make_unique<QSocketNotifier>(pipeFds[0], QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { drain(); });
    for (std::size_t i = 0; i < quitSignals.size(); ++i) {
        struct sigaction action = {};
        action.sa_handler = onQuitSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(quitSignals[i], &action, &previous_[i]);
    }
}

QuitSignals::~QuitSignals()
{
    // Without a notifier the pipe failed and no handler was installed.
    if (!notifier_)
        return;
    for (std::size_t i = 0; i < quitSignals.size(); ++i)
        ::sigaction(quitSignals[i], &previous_[i], nullptr);
    notifier_.reset();
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    pipeFds[0] = pipeFds[1] = -1;
}

void QuitSignals::drain()
{
    unsigned char bytes[16];
    ssize_t count = 0;
    while ((count = ::read(pipeFds[0], bytes, sizeof bytes)) > 0) {
        for (ssize_t i = 0; i < count; ++i) {
            if (onSignal_)
                onSignal_(bytes[i]);
        }
    }
}

} // namespace zevrin
