// The event-log file: written whole, made where its folder is missing, refused where it cannot be.

#include "Export/RecEventLog.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

using namespace zevrin;
namespace fs = std::filesystem;

TEST(RecEventLog, WriteKeepsTheGivenLogAndReportsFailure)
{
    QTemporaryDir dir;
    const fs::path folder(dir.filePath("rec-events").toStdString());
    // The log names Original.mp4 but is written for Copy.mp4: the file takes its name from the
    // path, while the stored name comes back unchanged.
    const RecEvents edited{"Original.mp4", {10, 10}, {{"K", 1, 2, 3}}, true};
    ASSERT_TRUE(RecEventLog::write(edited, "/videos/Copy.mp4", folder));
    std::ifstream in(folder / "Copy.json");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(RecEvents::decode(text), edited);

    // The temporary stream closes at the end of the statement, leaving a plain file where a parent
    // folder is needed, so inner cannot be created.
    std::ofstream(dir.filePath("blocked").toStdString()) << "a file, not a folder";
    EXPECT_FALSE(RecEventLog::write(edited, "/videos/Copy.mp4",
                                    fs::path(dir.filePath("blocked").toStdString()) / "inner"));
}
