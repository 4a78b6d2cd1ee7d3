/*
 * Checks when a key in the administrator's file counts as forced, and whether it is forced on.
 * Each test points a store at a file in a temporary folder and asks the policy functions about it.
 * A key that is forced off differs from one that is not forced, so both questions are asked. The
 * file's owner and permission bits decide whether its contents count at all.
 */
#include "Foundation/Policy.h"
#include "Foundation/Preferences.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

using zevrin::ManagedStore;
namespace Policy = zevrin::Policy;

namespace {

class PolicyFile : public ::testing::Test
{
protected:
    QString path() const { return dir.filePath("managed.json"); }

    // The mode is set after writing because the umask would strip bits from a newly created file;
    // chmod sets 0664 or 0646 exactly.
    void write(const std::string& text, mode_t mode) const
    {
        std::ofstream(path().toStdString(), std::ios::trunc) << text;
        ASSERT_EQ(::chmod(QFile::encodeName(path()).constData(), mode), 0);
    }

    QTemporaryDir dir;
};

} // namespace

// The test user stands for root: the owner check is the only thing injected.
TEST_F(PolicyFile, OnlyARootOwnedFileNotWritableByOthersForcesKeys)
{
    const uid_t me = ::getuid();
    struct Case
    {
        const char* name;
        const char* contents;
        mode_t mode;
        // This is the owner the store demands, not the owner of the file: the file belongs to the
        // test user, so me + 1 makes them differ.
        uid_t owner;
        bool forced;
        bool forcedOn;
    };
    // The number 1e999 is too large for a double, yet its key still counts as forced, only not as
    // on.
    const Case cases[] = {
        {"forced on", R"({"DisablePhonePen": true})", 0644, me, true, true},
        {"forced off", R"({"DisablePhonePen": false})", 0644, me, true, false},
        {"forced on as text", R"({"DisablePhonePen": "YES"})", 0600, me, true, true},
        {"forced with a damaged value", R"({"DisablePhonePen": 1e999})", 0644, me, true, false},
        {"another key forced", R"({"SkipTour": true})", 0644, me, false, false},
        {"group-writable", R"({"DisablePhonePen": true})", 0664, me, false, false},
        {"world-writable", R"({"DisablePhonePen": true})", 0646, me, false, false},
        {"not owned by root", R"({"DisablePhonePen": true})", 0644, me + 1, false, false},
        {"broken", R"({"DisablePhonePen": tr)", 0644, me, false, false},
        {"not an object", R"([true])", 0644, me, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write(c.contents, c.mode);
        const ManagedStore store(path(), c.owner);
        EXPECT_EQ(Policy::isForced(store, Policy::disablePhonePen), c.forced);
        EXPECT_EQ(Policy::isForcedOn(store, Policy::disablePhonePen), c.forcedOn);
    }
}

TEST_F(PolicyFile, TheUsersOwnSettingNeverCounts)
{
    // The key is put in the user's own settings to show that it does not leak into the policy
    // answer.
    ASSERT_TRUE(zevrin::UserDefaults::standard().setBool("DisableFeedback", true));
    const ManagedStore missing(path(), ::getuid());
    EXPECT_FALSE(Policy::isForced(missing, Policy::disableFeedback));
    EXPECT_FALSE(Policy::isForcedOn(missing, Policy::disableFeedback));
    // The application's own store reads only the administrator's file.
    if (!QFile::exists(ManagedStore::standardPath)) {
        // Checked only where the machine has no administrator's file, since a real one could force
        // this key.
        EXPECT_FALSE(Policy::isForced(Policy::disableFeedback));
        EXPECT_FALSE(Policy::isForcedOn(Policy::disableFeedback));
    }
    EXPECT_EQ(Policy::d().path(), "/etc/zevrin/managed.json");
}

TEST_F(PolicyFile, SeesTheAdministratorsChangeAtTheNextRead)
{
    // The store is made before its file exists and kept throughout, so each answer below depends
    // on it noticing the change.
    const ManagedStore store(path(), ::getuid());
    EXPECT_FALSE(Policy::isForcedOn(store, Policy::skipTour));
    write(R"({"SkipTour": true})", 0644);
    EXPECT_TRUE(Policy::isForcedOn(store, Policy::skipTour));
    write(R"({"SkipTour": false})", 0644);
    EXPECT_FALSE(Policy::isForcedOn(store, Policy::skipTour));
    EXPECT_TRUE(Policy::isForced(store, Policy::skipTour));
    // Loosening the permissions is a change too.
    write(R"({"SkipTour": true})", 0666);
    // The value is still true, but mode 0666 lets others write, so the key stops being forced.
    EXPECT_FALSE(Policy::isForced(store, Policy::skipTour));
}
