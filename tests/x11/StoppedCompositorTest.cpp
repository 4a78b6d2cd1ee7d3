// The stopped compositor of the screenshot tests must never leave the desktop stopped: not when
// the process it stops holds a server grab, and not when the test that stopped it dies.

#include "Platform/X11/OwnConnection.h"
#include "X11TestSupport.h"

#include <QProcess>
#include <gtest/gtest.h>

#include <chrono>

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

} // namespace

TEST(StoppedCompositor, IsNeverStoppedWhileItHoldsAServerGrab)
{
    // Connected first: during a grab the server does not even take new clients in.
    const X11::Connection other(xcb_connect(nullptr, nullptr));
    // Holds its grab for a moment and lets go.
    ServerGrabHolder compositor(std::chrono::milliseconds(300));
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
