// The stopped compositor of the screenshot tests must never leave the desktop stopped: not when
// the process it stops holds a server grab, and not when the test that stopped it dies.

#include "Platform/X11/OwnConnection.h"
#include "X11TestSupport.h"

#include <QProcess>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace zevrin;
using namespace zevrin::test;

namespace {

struct NoAnswer
{
};

// Whether the server answers a round trip on `c` within five seconds.
bool serverAnswers(const X11::Connection& c)
{
    if (!c || xcb_connection_has_error(c.get()) != 0)
        return false;
    try {
        return X11::awaitReply<xcb_get_input_focus_reply_t, NoAnswer, NoAnswer>(
                   c.get(), xcb_get_input_focus(c.get()).sequence,
                   std::chrono::steady_clock::now() + std::chrono::seconds(5)) != nullptr;
    } catch (const NoAnswer&) {
        return false;
    }
}

char stateOf(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close >= 0 && close + 2 < line.size() ? line.at(close + 2) : 0;
}

bool isStopped(qint64 pid)
{
    const char state = stateOf(pid);
    return state == 'T' || state == 't';
}

// A client that takes a server grab as a compositor does to catch up with new windows, tells
// through a pipe once the grab is in effect, holds it for a moment and lets go.
class GrabbingClient
{
public:
    GrabbingClient()
    {
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            xcb_connection_t* c = xcb_connect(nullptr, nullptr);
            xcb_grab_server(c);
            std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
            const char grabbed = 'g';
            if (::write(ready[1], &grabbed, 1) != 1)
                ::_exit(1);
            pollfd none{-1, 0, 0};
            ::poll(&none, 1, 300);
            xcb_ungrab_server(c);
            xcb_flush(c);
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        char grabbed = 0;
        holding_ = pid_ > 0 && ::read(ready[0], &grabbed, 1) == 1 && grabbed == 'g';
        ::close(ready[0]);
    }
    ~GrabbingClient()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    GrabbingClient(const GrabbingClient&) = delete;
    GrabbingClient& operator=(const GrabbingClient&) = delete;

    int pid() const { return pid_; }
    bool holding() const { return holding_; }

private:
    int pid_ = 0;
    bool holding_ = false;
};

} // namespace

TEST(StoppedCompositor, IsNeverStoppedWhileItHoldsAServerGrab)
{
    // Connected first: during a grab the server does not even take new clients in.
    const X11::Connection other(xcb_connect(nullptr, nullptr));
    GrabbingClient compositor;
    ASSERT_TRUE(compositor.holding());
    StoppedCompositor stopped(compositor.pid(), QCoreApplication::applicationPid());
    EXPECT_TRUE(stopped.stopped());
    EXPECT_TRUE(isStopped(compositor.pid()));
    EXPECT_TRUE(serverAnswers(other));
}

TEST(StoppedCompositor, IsResumedWhenTheProcessThatStoppedItEnds)
{
    QProcess compositor;
    QProcess test;
    for (QProcess* process : {&compositor, &test}) {
        process->start(QStringLiteral("sleep"), {QStringLiteral("600")});
        ASSERT_TRUE(process->waitForStarted());
    }
    const StoppedCompositor stopped(static_cast<int>(compositor.processId()), test.processId());
    ASSERT_TRUE(stopped.stopped());
    ASSERT_TRUE(waitFor([&] { return isStopped(compositor.processId()); }));
    // Killed at its time limit: nothing of the test runs any more.
    test.kill();
    ASSERT_TRUE(test.waitForFinished());
    // Well before the longest stop, which would resume it too.
    EXPECT_TRUE(waitFor([&] { return !isStopped(compositor.processId()); },
                        StoppedCompositor::longestSeconds * 1000 / 2));
    compositor.kill();
    compositor.waitForFinished();
}
