/*
 * Exercises the recordings folder on a real file system: where it lies, how much space is free
 * there, and what the sweep of old temporary files does. Tests that touch the disk work in a
 * TempFolder, which deletes itself afterwards. The sweep tests write files, set their dates
 * relative to the fixed sweepTime, call sweepTemp with that same time, and then compare both the
 * returned notes and what is left on disk. Many files hold their own original name as content, so
 * a moved file can still be recognised. User folders, free-space answers and the decision to keep
 * a recording are passed in, so these can be tested without the user's real folders.
 */
#include "Core/Recording/RecordingsFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

using namespace zevrin;
using namespace zevrin::RecordingsFolder;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// A private folder under the test temporary directory, removed afterwards.
class TempFolder
{
public:
    TempFolder()
    {
        // mkdtemp replaces the six X characters in place, so it needs a writable string, and the
        // same string then holds the real path.
        std::string pattern = (fs::path(::testing::TempDir()) / "zevrin-rf-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("no temporary folder");
        path_ = pattern;
    }
    ~TempFolder()
    {
        // The locked-folder test takes away write permission, and without it the entries could not
        // be deleted, so the owner's rights come back first. The error_code overloads keep
        // file-system errors from being thrown out of a destructor.
        std::error_code ignored;
        fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

void writeFile(const fs::path& p, const std::string& content)
{
    std::ofstream(p, std::ios::binary) << content;
}

std::string readFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Sets the modification date of `p` itself (not a link's target).
void setModified(const fs::path& p, std::chrono::system_clock::time_point when)
{
    using namespace std::chrono;
    const auto since = when.time_since_epoch();
    const auto secs = duration_cast<seconds>(since);
    // utimensat wants whole seconds and a separate nanosecond part below one second, so the
    // seconds are taken off before the rest is converted.
    const timespec t{static_cast<time_t>(secs.count()),
                     static_cast<long>(duration_cast<nanoseconds>(since - secs).count())};
    // The first entry is the access time and the second the modification time; both get the same
    // value.
    const timespec times[2] = {t, t};
    // A failed ASSERT returns from this helper only, and the calling test goes on with the failure
    // recorded. It also requires the helper to return void.
    ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << p;
}

std::set<std::string> namesIn(const fs::path& folder)
{
    std::set<std::string> names;
    // Hidden names are listed too, which matters because the temporary names start with a dot.
    // Subfolders appear as names but are not entered.
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// 36 characters long, the id length that the sweep expects in the name of an unfinished rename.
const std::string uuid = "0F6A2C1E-9B7D-4E3A-8C5B-1D2E3F4A5B6C";
// A fixed moment handed to sweepTemp in place of the current time, so the age of each file is
// exact however slowly the test runs.
const auto sweepTime = std::chrono::system_clock::time_point(std::chrono::seconds(1'700'000'000));

} // namespace

TEST(RecordingsFolder, UserFoldersFollowUserDirs)
{
    TempFolder temp;
    // Only paths are set up here; none of the three folders exists yet, so the first checks cover
    // the fallback names.
    UserDirs dirs{temp.path() / "home", temp.path() / "config", temp.path() / "data"};

    // No user-dirs file: the usual names in the home folder.
    EXPECT_EQ(dirs.movies(), dirs.home / "Videos");
    EXPECT_EQ(dirs.pictures(), dirs.home / "Pictures");
    EXPECT_EQ(folder(dirs), dirs.home / "Videos" / "Zevrin");
    EXPECT_EQ(dirs.applicationSupport(), dirs.dataHome);

    fs::create_directories(dirs.configHome);
    // The file holds a comment, a value with escaped quotes, an absolute path and a key that
    // merely begins like a wanted one. Matching by prefix would let the last line replace the
    // videos folder with /nowhere.
    writeFile(dirs.configHome / "user-dirs.dirs", "# written by xdg-user-dirs-update\n"
                                                  "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                                                  "XDG_VIDEOS_DIR=\"$HOME/My \\\"Films\\\"\"\n"
                                                  "XDG_PICTURES_DIR=\"/srv/pictures\"\n"
                                                  "XDG_VIDEOS_DIR_OLD=\"/nowhere\"\n");
    // The same dirs object now gives a different answer, so the file is read on each call and not
    // once at construction.
    EXPECT_EQ(dirs.movies(), dirs.home / "My \"Films\"");
    EXPECT_EQ(dirs.pictures(), fs::path("/srv/pictures"));
    EXPECT_EQ(folder(dirs), dirs.home / "My \"Films\"" / "Zevrin");
    EXPECT_FALSE(fs::exists(folder(dirs))); // reading the folder creates nothing

    // Values that are neither "$HOME/..." nor absolute are not folders.
    writeFile(dirs.configHome / "user-dirs.dirs",
              "XDG_VIDEOS_DIR=\"relative/Videos\"\nXDG_PICTURES_DIR=$HOME/Unquoted\n");
    EXPECT_EQ(dirs.movies(), dirs.home / "Videos");
    EXPECT_EQ(dirs.pictures(), dirs.home / "Pictures");
}

TEST(RecordingsFolder, EnvironmentGivesTheBaseFolders)
{
    // The value is copied into a string because the pointer from getenv may become invalid once
    // setenv changes the variable. The optional tells an unset variable from one set to an empty
    // text.
    const auto saved = [](const char* name) {
        const char* v = std::getenv(name);
        return v ? std::optional<std::string>(v) : std::nullopt;
    };
    const auto restore = [](const char* name, const std::optional<std::string>& v) {
        if (v)
            ::setenv(name, v->c_str(), 1);
        else
            ::unsetenv(name);
    };
    const auto home = saved("HOME"), config = saved("XDG_CONFIG_HOME"),
               data = saved("XDG_DATA_HOME");

    ::setenv("HOME", "/home/someone", 1);
    ::setenv("XDG_CONFIG_HOME", "/cfg", 1);
    ::setenv("XDG_DATA_HOME", "relative/data", 1); // relative: ignored
    const UserDirs dirs = UserDirs::fromEnvironment();
    EXPECT_EQ(dirs, (UserDirs{"/home/someone", "/cfg", "/home/someone/.local/share"}));

    ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(UserDirs::fromEnvironment().configHome, fs::path("/home/someone/.config"));

    // The environment belongs to the whole process, so later tests would see the changed values.
    // The checks above are EXPECT, not ASSERT, so a failed one does not skip these lines.
    restore("HOME", home);
    restore("XDG_CONFIG_HOME", config);
    restore("XDG_DATA_HOME", data);
}

TEST(RecordingsFolder, FreeSpaceAsksTheFolderThenItsParent)
{
    TempFolder temp;
    // The folder does not exist yet: the real volume still answers through the parent.
    const auto real = freeSpace(temp.path() / "Zevrin");
    ASSERT_TRUE(real.has_value());
    EXPECT_GT(*real, 0);

    // Records each path in the order it is asked about, so the tests can check the route upwards
    // as well as the answer.
    std::vector<fs::path> asked;
    const auto answers = [&asked](std::map<fs::path, std::optional<std::uintmax_t>> table) {
        // The table is captured by value because it is a parameter that is gone once answers
        // returns; asked is captured by reference because the test reads it afterwards.
        return [&asked, table](const fs::path& p) {
            asked.push_back(p);
            const auto it = table.find(p);
            // A path absent from the table gives no answer, which is different from an entry
            // holding 0.
            return it == table.end() ? std::nullopt : it->second;
        };
    };
    EXPECT_EQ(freeSpace("/m/Zevrin", answers({{"/m/Zevrin", 7}, {"/m", 9}})), 7);
    EXPECT_EQ(asked, (std::vector<fs::path>{"/m/Zevrin"}));

    // A volume filled to its last block answers 0: that is full, not unknown, and the folder
    // above is not asked in its place.
    asked.clear();
    // The trailing slash must be dropped before asking: as a path, "/m/Zevrin/" differs from
    // "/m/Zevrin" and would not be found in the table.
    EXPECT_EQ(freeSpace("/m/Zevrin/", answers({{"/m/Zevrin", 0}, {"/m", 9}})), 0);
    EXPECT_EQ(asked, (std::vector<fs::path>{"/m/Zevrin"}));
    EXPECT_EQ(freeSpace("/h/Videos/Zevrin", answers({{"/h", 0}})), 0);

    // No answer at all is "unknown", which never blocks recording.
    asked.clear();
    EXPECT_EQ(freeSpace("/m/Zevrin", answers({})), std::nullopt);
    EXPECT_EQ(asked, (std::vector<fs::path>{"/m/Zevrin", "/m", "/"}));
    // Neither folder exists yet: the folder above them answers for the volume.
    EXPECT_EQ(freeSpace("/h/Videos/Zevrin", answers({{"/h", 5}})), 5);

    // This is 2^64 - 2, too large for the signed result. A plain conversion would turn it into -2,
    // so the value has to be limited to the largest signed one.
    const auto huge = std::numeric_limits<std::uintmax_t>::max() - 1;
    EXPECT_EQ(freeSpace("/m/Zevrin", answers({{"/m/Zevrin", huge}})),
              std::numeric_limits<std::int64_t>::max());
}

TEST(RecordingsFolder, SweepRemovesOnlyStaleTemporaryFiles)
{
    TempFolder temp;
    const fs::path& dir = temp.path();
    // The age limit is 600 seconds and is strict: a file must be older than that to be touched, so
    // 601 counts as stale and exactly 600 does not.
    const auto stale = sweepTime - 601s;
    const auto young = sweepTime - 600s;

    struct Case
    {
        std::string name;
        std::chrono::system_clock::time_point modified;
        bool removed;
    };
    // Each kind needs its own beginning and ending, so one changed part is enough to keep a file.
    // In the form with the suffix at the end, the leading dot and exactly six characters after
    // ".saving-" are required. A date in the future is never stale.
    const std::vector<Case> cases = {
        {".recording-" + uuid + ".mp4", stale, true},
        {".recording-" + uuid + ".mp4.part", stale, false},
        {".recording-" + uuid + ".mov", stale, false}, // wrong ending for its kind
        {".clean-" + uuid + ".mov", stale, true},
        {".clean-" + uuid + ".mp4", stale, false},
        {".cam-" + uuid + ".mov", stale, true},
        {".saving-" + uuid + ".gif", stale, true},
        {".saving-anything", stale, true},
        {".Zevrin 1.gif.saving-a1B2c3", stale, true}, // a file being written whole
        {".Zevrin 1.gif.saving-a1B2", stale, false},
        {"Zevrin 1.gif.saving-a1B2c3", stale, false},
        {"recording-" + uuid + ".mp4", stale, false},  // no leading dot
        {".Recording-" + uuid + ".mp4", stale, false}, // names compare case-sensitively
        {"Zevrin_20240305_070809.mp4", stale, false},
        {".cam-" + uuid + "-young.mov", young, false}, // exactly 600 s old
        {".saving-future", sweepTime + 3600s, false},
    };
    for (const Case& c : cases) {
        writeFile(dir / c.name, c.name);
        // The date is set after the content, because writing would replace it with the current
        // time.
        setModified(dir / c.name, c.modified);
    }
    // Subfolders are never looked into, and a folder with a temporary name is not ours.
    fs::create_directory(dir / "sub");
    writeFile(dir / "sub" / ".saving-inner", "x");
    setModified(dir / "sub" / ".saving-inner", stale);
    fs::create_directory(dir / ".saving-folder");
    writeFile(dir / ".saving-folder" / "kept", "x");
    // Creating a file inside a folder updates the folder's own date, so this must follow the write
    // above. The folder is then stale and temporary by name, and only its being a folder protects
    // it.
    setModified(dir / ".saving-folder", stale);
    // A link is removed as itself; what it points at is untouched.
    writeFile(dir / "target.mp4", "precious");
    fs::create_symlink(dir / "target.mp4", dir / ".saving-link");
    setModified(dir / ".saving-link", stale);

    const std::vector<SweepNote> notes = sweepTemp(dir, sweepTime);

    // Starts with the entries made outside the table; the loop below sorts the table's names into
    // the two sets.
    std::set<std::string> expectedLeft = {"sub", ".saving-folder", "target.mp4"};
    std::set<std::string> expectedRemoved = {".saving-link"};
    for (const Case& c : cases)
        (c.removed ? expectedRemoved : expectedLeft).insert(c.name);
    EXPECT_EQ(namesIn(dir), expectedLeft);
    EXPECT_TRUE(fs::exists(dir / "sub" / ".saving-inner"));
    EXPECT_EQ(readFile(dir / "target.mp4"), "precious");

    std::set<std::string> removedNotes;
    for (const SweepNote& note : notes) {
        EXPECT_EQ(note.outcome, SweepOutcome::removed) << note.name;
        EXPECT_FALSE(note.isError());
        EXPECT_EQ(note.logLine(), "recorder: removed old temp file " + note.name);
        removedNotes.insert(note.name);
    }
    // Files that stay get no note at all, so the names in the notes must equal the removed set
    // exactly.
    EXPECT_EQ(removedNotes, expectedRemoved);
}

TEST(RecordingsFolder, SweepPutsBackCutShortRenames)
{
    TempFolder temp;
    const fs::path& dir = temp.path();
    const auto stale = sweepTime - 601s;

    struct Case
    {
        std::string name;
        SweepOutcome outcome;
        std::string earlierName; // for putBack
    };
    // 35 ASCII characters and one two-byte character make the 36-character id.
    const std::string wideId = std::string(35, 'a') + "\u00E9";
    // After the prefix come a 36-character id, a hyphen and the earlier name, which may contain
    // hyphens itself. The id is counted in characters, not bytes: wideId takes 37 bytes, so a byte
    // count would look for the hyphen inside its last letter. A name already in use is not
    // overwritten; the temporary file stays beside it.
    const std::vector<Case> cases = {
        {".renaming-" + uuid + "-My-clip.v2.mp4", SweepOutcome::putBack, "My-clip.v2.mp4"},
        {".renaming-" + wideId + "-wide.mp4", SweepOutcome::putBack, "wide.mp4"},
        {".renaming-" + uuid + "-taken.mp4", SweepOutcome::left, {}},
        {".renaming-" + uuid + "-", SweepOutcome::left, {}},              // 37 characters: no name
        {".renaming-" + uuid + "x" + "name.mp4", SweepOutcome::left, {}}, // no hyphen at 36
        {".renaming-short-name.mp4", SweepOutcome::left, {}},
        {".renaming-" + uuid + "-..", SweepOutcome::left, {}}, // would leave the folder
        {".renaming-" + uuid + "-.", SweepOutcome::left, {}},
    };
    for (const Case& c : cases) {
        writeFile(dir / c.name, c.name);
        setModified(dir / c.name, stale);
    }
    writeFile(dir / "taken.mp4", "the user's own file");
    const std::string young = ".renaming-" + uuid + "-young.mp4";
    writeFile(dir / young, young);
    setModified(dir / young, sweepTime - 600s);

    std::map<std::string, SweepNote> notes;
    for (const SweepNote& note : sweepTemp(dir, sweepTime))
        notes[note.name] = note;

    // The young file gets no note, so the count equals the number of cases. It is an ASSERT
    // because looking up a name in the map below would quietly create an empty note.
    ASSERT_EQ(notes.size(), cases.size());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SweepNote& note = notes[c.name];
        EXPECT_EQ(note.outcome, c.outcome);
        if (c.outcome == SweepOutcome::putBack) {
            EXPECT_EQ(note.earlierName, c.earlierName);
            EXPECT_FALSE(note.isError());
            EXPECT_EQ(note.logLine(),
                      "recorder: put back " + c.earlierName + " from an unfinished rename");
            EXPECT_FALSE(fs::exists(dir / c.name));
            EXPECT_EQ(readFile(dir / c.earlierName), c.name); // moved with its content
        } else {
            EXPECT_TRUE(note.isError());
            EXPECT_EQ(note.logLine(), "recorder: left " + c.name + " as it is");
            EXPECT_EQ(readFile(dir / c.name), c.name);
        }
    }
    EXPECT_EQ(readFile(dir / "taken.mp4"), "the user's own file");
    EXPECT_TRUE(fs::exists(dir / young));
    EXPECT_FALSE(fs::exists(dir.parent_path() / (".renaming-" + uuid + "-..")));
}

TEST(RecordingsFolder, SweepOffersStaleRecordingsToBeKeptFirst)
{
    TempFolder temp;
    const fs::path& dir = temp.path();
    const auto stale = sweepTime - 601s;
    // The four recording names differ only in their ids and share the same beginning and ending,
    // so age and file type alone decide which are offered.
    const std::string plays = ".recording-" + uuid + ".mp4";
    const std::string broken = ".recording-00000000-0000-0000-0000-000000000000.mp4";
    const std::string young = ".recording-11111111-1111-1111-1111-111111111111.mp4";
    const std::string link = ".recording-22222222-2222-2222-2222-222222222222.mp4";
    const std::string clean = ".clean-" + uuid + ".mov";
    for (const std::string& name : {plays, broken, young, clean})
        writeFile(dir / name, name);
    // The link points at a stale recording but has its own date, set below, because setModified
    // does not follow links.
    fs::create_symlink(dir / plays, dir / link);
    for (const std::string& name : {plays, broken, link, clean})
        setModified(dir / name, stale);
    setModified(dir / young, sweepTime - 600s);

    // Stands in for the probe and the move: the first file plays, the other does not.
    std::vector<fs::path> offered;
    // The callback's answer steers the sweep: a name means the file was moved and is now kept
    // under that name, and no value means the sweep goes on to delete it.
    const KeepRecording keep = [&](const fs::path& file) -> std::optional<std::string> {
        offered.push_back(file);
        if (file.filename() != plays)
            return std::nullopt;
        fs::rename(file, dir / "Zevrin recovered 1.mp4");
        return "Zevrin recovered 1.mp4";
    };
    std::map<std::string, SweepNote> notes;
    for (const SweepNote& note : sweepTemp(dir, sweepTime, keep))
        notes[note.name] = note;

    // Only stale plain recordings are offered: a link, a side file, a young one never are.
    std::sort(offered.begin(), offered.end());
    EXPECT_EQ(offered, (std::vector<fs::path>{dir / broken, dir / plays}));
    EXPECT_EQ(notes[plays].outcome, SweepOutcome::recovered);
    EXPECT_EQ(notes[plays].keptName, "Zevrin recovered 1.mp4");
    EXPECT_EQ(notes[plays].logLine(),
              "recorder: recording cut short kept as Zevrin recovered 1.mp4 (was " + plays + ")");
    EXPECT_FALSE(notes[plays].isError());
    // The broken file was offered and declined, while the link and the clean copy were not
    // offered; all three end up removed.
    for (const std::string& name : {broken, link, clean})
        EXPECT_EQ(notes[name].outcome, SweepOutcome::removed) << name;
    EXPECT_EQ(namesIn(dir), (std::set<std::string>{"Zevrin recovered 1.mp4", young}));
    EXPECT_EQ(readFile(dir / "Zevrin recovered 1.mp4"), plays);
}

TEST(RecordingsFolder, SweepOfAMissingFolderDoesNothing)
{
    TempFolder temp;
    // A path that is absent, or that is a plain file, gives an empty list of notes and no
    // exception.
    EXPECT_TRUE(sweepTemp(temp.path() / "absent", sweepTime).empty());
    writeFile(temp.path() / "plain-file", "x");
    EXPECT_TRUE(sweepTemp(temp.path() / "plain-file", sweepTime).empty());
}

// Sweeps a folder the sweeper may not change and says what went wrong ("" when all is as it
// should be).
std::string sweepOfLockedFolderProblems(const fs::path& dir, const std::string& a,
                                        const std::string& b)
{
    // Read and execute let the sweep list the folder and look at its files, while deleting or
    // renaming an entry needs write permission on the folder. So both files are found and both
    // actions fail.
    fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
    std::map<std::string, SweepNote> notes;
    for (const SweepNote& note : sweepTemp(dir, sweepTime))
        notes[note.name] = note;
    // Problems are gathered as text and not reported with EXPECT, because this may run in a child
    // process, from which the parent sees only the exit code and the error output.
    std::string problems;
    auto expect = [&](bool ok, const char* what) {
        if (!ok)
            problems += std::string(what) + "; ";
    };
    expect(notes.size() == 2, "two notes");
    expect(notes[a].outcome == SweepOutcome::notRemoved, "a not removed");
    expect(notes[b].outcome == SweepOutcome::notPutBack, "b not put back");
    expect(notes[a].isError(), "a is an error");
    expect(notes[a].logLine() == "recorder: old temp file .saving-a not removed: " + notes[a].error,
           "a's log line");
    expect(notes[b].logLine() == "recorder: " + b + " not put back: " + notes[b].error,
           "b's log line");
    expect(!notes[a].error.empty(), "a's error text");
    expect(fs::exists(dir / a), "a still there");
    expect(fs::exists(dir / b), "b still there");
    return problems;
}

TEST(RecordingsFolder, SweepFailuresAreReportedAndTheSweepGoesOn)
{
    TempFolder temp;
    const fs::path& dir = temp.path();
    // One name leads to a removal and the other to putting back, so both kinds of failure occur in
    // one sweep, and the second note shows that the first failure did not end it.
    const std::string a = ".saving-a", b = ".renaming-" + uuid + "-b.mp4";
    for (const auto& name : {a, b}) {
        writeFile(dir / name, name);
        setModified(dir / name, sweepTime - 601s);
    }
    if (::geteuid() != 0) {
        EXPECT_EQ(sweepOfLockedFolderProblems(dir, a, b), "");
        return;
    }
    // Permissions do not stop the super-user: sweep as an unprivileged user in a child process.
    constexpr uid_t nobody = 65534;
    // The child may change the folder's permissions only if it owns the folder, so ownership is
    // handed over while the process still has the right to do so.
    for (const fs::path& p : {dir, dir / a, dir / b})
        ASSERT_EQ(::chown(p.c_str(), nobody, nobody), 0);
    // The group is changed before the user, since after giving up the super-user the process could
    // no longer change its group. Exit code 2 means the switch failed, 1 that problems were found
    // and were printed. _Exit runs no destructors, so the child leaves the temporary folder for
    // the parent to delete.
    EXPECT_EXIT(
        {
            if (::setgid(nobody) != 0 || ::setuid(nobody) != 0)
                std::_Exit(2);
            const std::string problems = sweepOfLockedFolderProblems(dir, a, b);
            std::fprintf(stderr, "%s\n", problems.c_str());
            std::_Exit(problems.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
