#include "QtTestMain.h"

#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Set before main() by the static NeedsTestDesktop of an executable that asks for it.
bool& needsTestDesktop()
{
    static bool needs = false;
    return needs;
}

// scripts/test-env names the display it started in ZEVRIN_TEST_DESKTOP.
bool insideTestDesktop()
{
    const char* desktop = std::getenv("ZEVRIN_TEST_DESKTOP");
    const char* display = std::getenv("DISPLAY");
    return desktop && display && *desktop && std::strcmp(desktop, display) == 0;
}

// Qt keeps which mouse buttons are down for the whole application; a test that presses without
// releasing would leave the tests after it in the same run (shuffled, say) with a button held,
// which for instance keeps disappearing ink waiting. Such a test fails the run.
class HeldButtonsCheck : public ::testing::EmptyTestEventListener
{
public:
    bool failed = false;

private:
    void OnTestEnd(const ::testing::TestInfo& test) override
    {
        if (QGuiApplication::mouseButtons() == Qt::NoButton || failed)
            return;
        failed = true;
        std::fprintf(stderr, "%s.%s ended with a mouse button still pressed; release it.\n",
                     test.test_suite_name(), test.name());
    }
};

} // namespace

zevrin::test::NeedsTestDesktop::NeedsTestDesktop()
{
    needsTestDesktop() = true;
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests (ctest's discovery) must work without a display.
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();

    if (needsTestDesktop() && !insideTestDesktop()) {
        std::fprintf(stderr,
                     "%s: these tests move the pointer, take the keyboard focus and change the "
                     "monitors of a real X display, so they run only inside the private test "
                     "desktop:\n    scripts/test-env ctest --test-dir build -L x11\n",
                     argc > 0 ? argv[0] : "test");
        return 1;
    }

    // Tests never read or write the user's own settings.
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    setenv("XDG_CONFIG_HOME", qPrintable(home.filePath("config")), 1);
    setenv("XDG_DATA_HOME", qPrintable(home.filePath("data")), 1);
    QApplication app(argc, argv);
    auto* heldButtons = new HeldButtonsCheck; // the listener list owns it
    ::testing::UnitTest::GetInstance()->listeners().Append(heldButtons);
    const int result = RUN_ALL_TESTS();
    return result != 0 || heldButtons->failed ? 1 : 0;
}
