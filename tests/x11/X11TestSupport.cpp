#include "X11TestSupport.h"

#include "Platform/X11/X11.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QTest>
#include <xcb/xtest.h>

namespace zevrin::test {

bool waitFor(const std::function<bool()>& done, int milliseconds)
{
    QDeadlineTimer deadline(milliseconds);
    while (!done() && !deadline.hasExpired())
        QTest::qWait(20);
    return done();
}

bool xrandr(const QStringList& arguments)
{
    QProcess p;
    p.start(QStringLiteral("xrandr"), arguments);
    return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

void fakeMotion(QPoint global)
{
    xcb_test_fake_input(X11::connection(), XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME,
                        X11::rootWindow(), static_cast<std::int16_t>(global.x()),
                        static_cast<std::int16_t>(global.y()), 0);
    xcb_flush(X11::connection());
}

void fakeButton(std::uint8_t type)
{
    xcb_test_fake_input(X11::connection(), type, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(X11::connection());
}

void click(QPoint global)
{
    fakeMotion(global);
    QTest::qWait(30);
    fakeButton(XCB_BUTTON_PRESS);
    fakeButton(XCB_BUTTON_RELEASE);
}

void dragThrough(const std::vector<QPoint>& points)
{
    if (points.empty())
        return;
    fakeMotion(points.front());
    QTest::qWait(30);
    fakeButton(XCB_BUTTON_PRESS);
    QTest::qWait(30);
    for (std::size_t i = 1; i < points.size(); ++i) {
        fakeMotion(points[i]);
        QTest::qWait(15);
    }
    fakeButton(XCB_BUTTON_RELEASE);
}

} // namespace zevrin::test
