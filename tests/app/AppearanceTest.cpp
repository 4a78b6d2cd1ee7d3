/*
 * Checks how dark or light is chosen from a theme number, then the system's answer, then the
 * palette, and how a change reaches listeners and widgets. Several tests hand Appearance two
 * callbacks, so its inputs are plain values; one goes through the stored setting and the shared
 * instance instead. The portal tests start a private dbus-daemon, serve a fake settings object
 * from a second thread and read it over a separate client connection. They are skipped when that
 * bus cannot be set up.
 */
#include "Platform/Graphics/Appearance.h"
#include "Platform/Settings/UserDefaults.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QPalette>
#include <QPointer>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QWidget>
#include <gtest/gtest.h>

#include <atomic>

using namespace zevrin;

namespace {

// Both callbacks capture by value, so they stay valid after this function returns and give the
// same answer each time.
Appearance::Sources sources(int theme, std::optional<bool> system)
{
    return {[theme] { return theme; }, [system] { return system; }};
}

// Sets the application palette's window colour for the life of the object.
class WindowColour
{
public:
    // The palette is copied before the body changes it, and only the window role differs in the
    // new one.
    explicit WindowColour(QColor c) : saved_(QApplication::palette())
    {
        QPalette p = saved_;
        p.setColor(QPalette::Window, c);
        QApplication::setPalette(p);
    }
    // Restores what was in force at construction, so overlapping objects have to end in reverse
    // order of their making.
    ~WindowColour() { QApplication::setPalette(saved_); }

private:
    QPalette saved_;
};

} // namespace

TEST(Appearance, ThemeSettingWinsOverTheSystem)
{
    struct Case
    {
        int theme;
        std::optional<bool> system;
        bool dark;
    };
    // Theme 1 is light and 2 is dark whatever the system says. 0 follows the system, and so do the
    // out-of-range values 3 and -1.
    const Case cases[] = {
        {1, true, false}, {2, false, true},   {0, true, true},   {0, false, false},
        {3, true, true},  {-1, false, false}, {3, false, false}, {-1, true, true},
    };
    for (const auto& c : cases) {
        Appearance appearance(sources(c.theme, c.system));
        EXPECT_EQ(appearance.dark(), c.dark) << "theme " << c.theme;
    }
}

TEST(Appearance, WithoutASystemAnswerThePaletteDecides)
{
    {
        // The inner block ends before the light colour is set, so lightWindow saves the original
        // palette and not this dark one.
        WindowColour darkWindow(QColor(30, 30, 30));
        EXPECT_TRUE(Appearance(sources(0, std::nullopt)).dark());
        EXPECT_FALSE(Appearance(sources(1, std::nullopt)).dark());
    }
    WindowColour lightWindow(QColor(240, 240, 240));
    EXPECT_FALSE(Appearance(sources(0, std::nullopt)).dark());
    EXPECT_TRUE(Appearance(sources(2, std::nullopt)).dark());
}

TEST(Appearance, ChangesAreAnnouncedAndRepaintViews)
{
    int theme = 1;
    // The theme is captured by reference: assigning the variable changes the next answer, but
    // nothing is announced until refresh() asks for it.
    Appearance appearance({[&] { return theme; }, [] { return std::optional<bool>(); }});
    QSignalSpy spy(&appearance, &Appearance::changed);

    struct View : QWidget
    {
        int paints = 0;
        void paintEvent(QPaintEvent*) override { ++paints; }
    } view;
    view.resize(20, 20);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    // The first paint has to be over before the count is taken, or it could pass for the repaint
    // that the theme change must cause.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.paints > 0; }, 2000));
    const int paintsBefore = view.paints;

    appearance.refresh(); // nothing changed
    EXPECT_EQ(spy.count(), 0);
    theme = 2;
    appearance.refresh();
    // Fatal on failure, because the next line reads the first recorded signal and the list would
    // be empty.
    ASSERT_EQ(spy.count(), 1);
    EXPECT_TRUE(spy.front().front().toBool());
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.paints > paintsBefore; }, 2000));

    // Following the system with no answer from it: a palette change is a system change.
    theme = 0;
    // There is no refresh() from here on: setting the palette alone must bring the second signal,
    // turning dark (theme 2) into light (window 250).
    WindowColour lightWindow(QColor(250, 250, 250));
    EXPECT_FALSE(appearance.dark());
    EXPECT_EQ(spy.count(), 2);
}

TEST(Appearance, ReadsTheThemeFromTheUserDefaults)
{
    // The shared instance may already exist (made by an earlier test in this process): a
    // changed setting counts once applied.
    ASSERT_TRUE(UserDefaults::standard().setInteger("theme", 2));
    Appearance::apply();
    EXPECT_TRUE(Appearance::isDark());
    ASSERT_TRUE(UserDefaults::standard().setInteger("theme", 1));
    Appearance::apply();
    EXPECT_FALSE(Appearance::isDark());
    // Later tests in this process share the store and the instance, so the key is removed and the
    // removal applied.
    UserDefaults::standard().remove("theme");
    Appearance::apply();
}

TEST(Appearance, NoSessionBusMeansNoSystemAnswer)
{
    // Nothing listens at this path, so the connection is never established and the read has to end
    // in no answer. Qt keeps connections by name until they are disconnected, hence the call
    // below.
    const QDBusConnection none = QDBusConnection::connectToBus(
        QStringLiteral("unix:path=/nonexistent/zevrin-test-bus"), QStringLiteral("none"));
    EXPECT_EQ(Appearance::readPortalColorScheme(none), std::nullopt);
    QDBusConnection::disconnectFromBus(QStringLiteral("none"));
    // The portal's numbers run the other way round from the theme setting: 1 is dark and 2 is
    // light. 0 and unknown numbers such as 7 count as no answer.
    EXPECT_EQ(Appearance::prefersDark(1u), true);
    EXPECT_EQ(Appearance::prefersDark(2u), false);
    EXPECT_EQ(Appearance::prefersDark(0u), std::nullopt);
    EXPECT_EQ(Appearance::prefersDark(7u), std::nullopt);
}

// A stand-in for the desktop portal's settings interface, served from its own thread so that
// the blocking calls of the code under test get their answers.
class FakePortal : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    // Atomic because the test's thread stores it while the portal's thread reads it in answer().
    std::atomic<uint> scheme{1};

public slots:
    QDBusVariant ReadOne(const QString& group, const QString& key)
    {
        return QDBusVariant(answer(group, key));
    }
    // The older method nests the value in a second variant.
    QDBusVariant Read(const QString& group, const QString& key)
    {
        return QDBusVariant(QVariant::fromValue(QDBusVariant(answer(group, key))));
    }

private:
    QVariant answer(const QString& group, const QString& key) const
    {
        if (group == QLatin1String("org.freedesktop.appearance") &&
            key == QLatin1String("color-scheme"))
            return QVariant::fromValue(scheme.load());
        // A text and not a number, so a request for the wrong group or key cannot be taken for a
        // scheme.
        return QVariant::fromValue(QStringLiteral("unknown"));
    }
};

// Exports Read alone, so a ReadOne call fails and the reader has to fall back to the nested form.
// The scheme is fixed at 2.
class OldFakePortal : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public slots:
    QDBusVariant Read(const QString&, const QString&)
    {
        return QDBusVariant(QVariant::fromValue(QDBusVariant(QVariant::fromValue(2u))));
    }
};

// A private session bus with a fake portal on it. The bus owns the portal: it is deleted on its
// own thread as that thread ends (a deleteLater posted from a test could arrive after the thread
// had stopped and leak it), or here when it never moved there.
class PortalBus
{
public:
    // Each early return leaves ready_ false, which the tests take as the sign to skip.
    explicit PortalBus(QObject* portal) : portal_(portal)
    {
        QObject::connect(&thread_, &QThread::finished, portal, &QObject::deleteLater);
        const QString dbus = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (dbus.isEmpty() || !dir_.isValid())
            return;
        // The printed address doubles as the start signal: once a line can be read from the
        // daemon's output, there is an address to connect to.
        daemon_.start(dbus, {QStringLiteral("--session"), QStringLiteral("--nofork"),
                             QStringLiteral("--nopidfile"), QStringLiteral("--print-address"),
                             QStringLiteral("--address=unix:path=") + dir_.filePath("bus")});
        if (!daemon_.waitForStarted(5000) || !daemon_.waitForReadyRead(5000))
            return;
        address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
        thread_.start();
        // Moved before it is registered, so calls are run on thread_. On the test's thread they
        // would wait behind the blocking read that expects their answer.
        portal_->moveToThread(&thread_);
        QDBusConnection service =
            QDBusConnection::connectToBus(address_, QStringLiteral("fake-portal"));
        service.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), portal_,
                               QDBusConnection::ExportAllSlots);
        ready_ = service.registerService(QStringLiteral("org.freedesktop.portal.Desktop"));
    }
    // Connections go first so that no new call reaches the portal, then its thread ends, and the
    // daemon is stopped last.
    ~PortalBus()
    {
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-portal"));
        QDBusConnection::disconnectFromBus(QStringLiteral("client"));
        thread_.quit();
        thread_.wait();
        // Null by now if the thread ran and deleted the portal, and deleting null does nothing.
        delete portal_.data();
        daemon_.kill();
        daemon_.waitForFinished(5000);
    }
    bool ready() const { return ready_; }
    // Uses its own connection name, so calls really pass through the daemon. Repeated calls return
    // the same connection, as Qt looks it up by name.
    QDBusConnection client() const
    {
        return QDBusConnection::connectToBus(address_, QStringLiteral("client"));
    }
    // Sends the signal only; the scheme that the portal answers with has to be stored separately.
    // The value is nested in a variant, as the signal's third argument.
    void announce(uint scheme) const
    {
        QDBusMessage signal = QDBusMessage::createSignal(
            QStringLiteral("/org/freedesktop/portal/desktop"),
            QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("SettingChanged"));
        signal << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme")
               << QVariant::fromValue(QDBusVariant(QVariant::fromValue(scheme)));
        QDBusConnection(QStringLiteral("fake-portal")).send(signal);
    }

private:
    QPointer<QObject> portal_;
    QTemporaryDir dir_;
    QProcess daemon_;
    QThread thread_;
    QString address_;
    bool ready_ = false;
};

TEST(Appearance, FollowsTheDesktopPortal)
{
    auto* portal = new FakePortal; // owned by the bus
    PortalBus bus(portal);
    if (!bus.ready())
        GTEST_SKIP() << "no dbus-daemon to host a portal";
    const QDBusConnection client = bus.client();
    EXPECT_EQ(Appearance::readPortalColorScheme(client), 1u);

    Appearance appearance(
        {[] { return 0; },
         [client] { return Appearance::prefersDark(Appearance::readPortalColorScheme(client)); }});
    EXPECT_TRUE(appearance.dark());
    ASSERT_TRUE(appearance.watchPortal(client));
    QSignalSpy spy(&appearance, &Appearance::changed);
    // Stored before the signal is sent, so that asking the portal again on its arrival finds 2 and
    // not the old 1.
    portal->scheme = 2;
    bus.announce(2);
    EXPECT_TRUE(spy.wait(3000));
    EXPECT_FALSE(appearance.dark());
}

TEST(Appearance, ReadsAnOldPortalWithoutReadOne)
{
    auto* portal = new OldFakePortal;
    PortalBus bus(portal);
    if (!bus.ready())
        GTEST_SKIP() << "no dbus-daemon to host a portal";
    EXPECT_EQ(Appearance::readPortalColorScheme(bus.client()), 2u);
}

#include "AppearanceTest.moc"
