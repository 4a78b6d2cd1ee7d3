/*
 * Writes and moves files in throwaway folders and checks what stands under the target name after
 * success, refusal, an abandoned write or a failing one. Content is read back, and folder entries
 * are counted so that a leftover temporary file shows up as one too many. Refusals and failed
 * writes are expected as std::system_error. The move between file systems is skipped where no
 * second one is available.
 */
#include "Platform/FileSystem/AtomicFile.h"
#include "support/SecondFileSystem.h"

#include "Core/Recording/TemporaryNames.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <system_error>

using namespace zevrin;

namespace {

// A file that cannot be opened reads as an empty string, so comparing with the expected text also
// catches a missing file.
std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Names starting with a dot are counted too, so hidden temporary files are seen; subfolders are
// not entered.
std::size_t entriesIn(const std::string& folder)
{
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder))
        ++n;
    return n;
}

} // namespace

TEST(AtomicFile, WritesANewFileAndLeavesNoTemporaryName)
{
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    const std::string path = folder + "/shot.png";
    AtomicFile::write(path, "pixels", Replace::never);
    EXPECT_EQ(readAll(path), "pixels");
    EXPECT_EQ(entriesIn(folder), 1u);
}

TEST(AtomicFile, NeverReplacesATakenNameUnlessAllowed)
{
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    const std::string path = folder + "/notes.zevrin";
    AtomicFile::write(path, "mine", Replace::never);
    try {
        AtomicFile::write(path, "other", Replace::never);
        FAIL() << "a taken name was replaced";
    } catch (const std::system_error& e) {
        EXPECT_EQ(e.code().value(), EEXIST);
    }
    EXPECT_EQ(readAll(path), "mine");
    EXPECT_EQ(entriesIn(folder), 1u);

    ::chmod(path.c_str(), 0640);
    // No mode is passed here, so the 0640 checked below has to be taken over from the file being
    // replaced.
    AtomicFile::write(path, "replaced", Replace::allowed);
    EXPECT_EQ(readAll(path), "replaced");
    struct stat st
    {
    };
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also holds.
    EXPECT_EQ(st.st_mode & 0777, 0640u) << "a replaced file keeps its permissions";
}

TEST(AtomicFile, AnUncommittedWriteLeavesTheOldContent)
{
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    const std::string path = folder + "/settings.json";
    AtomicFile::write(path, "old", Replace::allowed, 0600);
    {
        // The block ends without a commit, so leaving it must discard the temporary file and keep
        // "old" under the real name.
        AtomicFile file(path, Replace::allowed, 0600);
        file.write("half of the new");
        // Checked while the file is still open: its name must be one that TemporaryNames
        // recognises as a save in progress.
        EXPECT_EQ(
            TemporaryNames::kindOf(std::filesystem::path(file.temporaryPath()).filename().string()),
            TemporaryNames::Kind::saving);
    }
    EXPECT_EQ(readAll(path), "old");
    EXPECT_EQ(entriesIn(folder), 1u);
    struct stat st
    {
    };
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(AtomicFile, AFullDiskIsAnErrorAndKeepsTheOldFile)
{
    // A file-size limit makes writes fail the way a full disk does, also for root.
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    const std::string path = folder + "/drawing.zevrin";
    AtomicFile::write(path, "old drawing", Replace::allowed);

    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    // Exceeding the limit raises SIGXFSZ, which ends the process by default. Ignored, it leaves
    // the write to fail with an error code.
    const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // Only the soft limit is lowered, so the old value can be put back without privileges. The
    // 4096 bytes written below are four times what it allows.
    small.rlim_cur = 1024;
    ::setrlimit(RLIMIT_FSIZE, &small);
    // The outcome is only noted here and checked once limit and signal handler are back, as the
    // test's own output could fall under the same limit.
    bool threw = false;
    try {
        AtomicFile::write(path, std::string(4096, 'x'), Replace::allowed);
    } catch (const std::system_error&) {
        threw = true;
    }
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldSignal);

    EXPECT_TRUE(threw);
    EXPECT_EQ(readAll(path), "old drawing");
    EXPECT_EQ(entriesIn(folder), 1u);
}

TEST(AtomicFile, MovesAFinishedFileIntoPlaceWithoutReplacing)
{
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    const std::string from = folder + "/.mix.mp4.saving-abcdef";
    const std::string to = folder + "/Recording.mp4";
    std::ofstream(from) << "movie";
    std::ofstream(to) << "kept";
    // The refused move must leave the source in place too, since the second move below uses the
    // same file.
    EXPECT_THROW(moveIntoPlace(from, to, Replace::never), std::system_error);
    EXPECT_EQ(readAll(to), "kept");
    std::filesystem::remove(to);
    moveIntoPlace(from, to, Replace::never);
    EXPECT_EQ(readAll(to), "movie");
    EXPECT_FALSE(std::filesystem::exists(from));
}

// A finished file on one file system and its name on another, where no rename reaches: the file
// arrives whole under its name, the original goes, and nothing is left beside the name; a name
// that may not be replaced stays as it was, and so does the original.
TEST(AtomicFile, MovesAFinishedFileIntoPlaceAcrossFileSystems)
{
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    const test::SecondFileSystem second(folder);
    if (second.path().empty())
        GTEST_SKIP() << "no second file system here: " << second.why();
    const std::string from = (second.path() / ".recording-1.mov").string();
    // 3 << 20 is 3,145,728 bytes.
    const std::string movie(3 << 20, 'm'); // larger than one step of any copy
    std::ofstream(from, std::ios::binary) << movie;
    ::chmod(from.c_str(), 0640);

    const std::string taken = folder + "/Taken.mov";
    std::ofstream(taken) << "kept";
    // The refusal must hold even though the content has to be copied over, so source and target
    // are both compared afterwards.
    EXPECT_THROW(moveIntoPlace(from, taken, Replace::never), std::system_error);
    EXPECT_EQ(readAll(taken), "kept");
    EXPECT_EQ(readAll(from), movie);
    EXPECT_EQ(entriesIn(folder), 2u) << "the copy beside the name was not removed";

    const std::string to = folder + "/Clip.mov";
    moveIntoPlace(from, to, Replace::never);
    EXPECT_EQ(readAll(to), movie);
    EXPECT_FALSE(std::filesystem::exists(from));
    // One more than the two counted before the move: Clip.mov is the only addition.
    EXPECT_EQ(entriesIn(folder), 3u);
    EXPECT_EQ(entriesIn(second.path().string()), 0u);
    struct stat st
    {
    };
    ASSERT_EQ(::stat(to.c_str(), &st), 0);
    // The mode set on the source has to be carried over, which a plain copy of the content would
    // not do.
    EXPECT_EQ(st.st_mode & 0777, 0640u);

    // Ours to replace: the side files of a recording made again under the same name.
    std::ofstream(from, std::ios::binary) << "newer";
    // The earlier move consumed the source, so it was written anew; this time the taken name may
    // be overwritten.
    moveIntoPlace(from, taken, Replace::allowed);
    EXPECT_EQ(readAll(taken), "newer");
    EXPECT_FALSE(std::filesystem::exists(from));
}
