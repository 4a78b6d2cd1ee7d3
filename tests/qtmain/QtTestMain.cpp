#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests (ctest's discovery) must work without a display.
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();

    // Tests never read or write the user's own settings.
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    setenv("XDG_CONFIG_HOME", qPrintable(home.filePath("config")), 1);
    setenv("XDG_DATA_HOME", qPrintable(home.filePath("data")), 1);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
