#include "Platform/Settings/UserDefaults.h"
#include "Platform/Runtime/Clock.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <fstream>
#include <limits>
#include <sys/stat.h>
#include <thread>

using zevrin::SettingsArray;
using zevrin::SettingsData;
using zevrin::SettingsDictionary;
using zevrin::SettingsValue;
using Store = zevrin::UserDefaults;
using nlohmann::json;

namespace {

class UserDefaults : public ::testing::Test
{
protected:
    QString path() const { return dir.filePath("zevrin/settings.json"); }

    void writeRaw(const std::string& text) const
    {
        QDir().mkpath(dir.filePath("zevrin"));
        std::ofstream(path().toStdString(), std::ios::trunc) << text;
    }

    std::string readRaw(const QString& file) const
    {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return f.readAll().toStdString();
    }

    QTemporaryDir dir;
};

enum class Kind { boolean, integer, real, text, array, dictionary, data };

Kind kindOf(const SettingsValue& v)
{
    return static_cast<Kind>(v.index());
}

} // namespace

// Each type comes back as itself, from the same store and from a fresh one reading the file,
// and no typed getter answers for another type.
TEST_F(UserDefaults, KeepsEveryTypeApart)
{
    // Bytes that are not text, a zero byte first; the length comes from the literal itself.
    static constexpr char raw[] = "\x00\xff\x01 not text";
    const QByteArray bytes(raw, sizeof raw - 1);
    struct Case
    {
        const char* key;
        SettingsValue value;
        Kind kind;
    };
    const std::vector<Case> cases = {
        {"flag", SettingsValue(false), Kind::boolean},
        {"count", SettingsValue(std::int64_t(0)), Kind::integer},
        {"big", SettingsValue(std::int64_t(-9007199254740993)), Kind::integer},
        {"real", SettingsValue(2.0), Kind::real},
        {"text", SettingsValue(std::string("NO")), Kind::text},
        {"list", SettingsValue(SettingsArray{json::array({1, "a", true})}), Kind::array},
        {"dict", SettingsValue(SettingsDictionary{json{{"a", 1}, {"$data", 2}}}), Kind::dictionary},
        {"blob", SettingsValue(SettingsData{bytes}), Kind::data},
    };
    Store store(path(), zevrin::Clock::system());
    for (const auto& c : cases)
        ASSERT_TRUE(store.set(c.key, c.value)) << c.key;
    ASSERT_TRUE(store.synchronize());

    Store fresh(path(), zevrin::Clock::system());
    for (const Store* s : {&store, &fresh}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.key);
            const auto read = s->object(c.key);
            ASSERT_TRUE(read);
            EXPECT_EQ(kindOf(*read), c.kind);
            EXPECT_EQ(*read, c.value);
            EXPECT_EQ(s->boolean(c.key).has_value(), c.kind == Kind::boolean);
            EXPECT_EQ(s->integer(c.key).has_value(), c.kind == Kind::integer);
            EXPECT_EQ(s->number(c.key).has_value(),
                      c.kind == Kind::integer || c.kind == Kind::real);
            EXPECT_EQ(s->string(c.key).has_value(), c.kind == Kind::text);
            EXPECT_EQ(s->array(c.key).has_value(), c.kind == Kind::array);
            EXPECT_EQ(s->dictionary(c.key).has_value(), c.kind == Kind::dictionary);
            EXPECT_EQ(s->data(c.key).has_value(), c.kind == Kind::data);
        }
    }
    EXPECT_EQ(fresh.data("blob"), bytes);
    EXPECT_EQ(fresh.number("real"), 2.0);
    EXPECT_FALSE(fresh.object("missing"));
}

// What another program or an editor may have written.
TEST_F(UserDefaults, ReadsHandWrittenValuesByTheirJsonType)
{
    struct Case
    {
        const char* stored;
        std::optional<Kind> kind; // none: reads as missing
    };
    const Case cases[] = {
        {"true", Kind::boolean},
        {"5", Kind::integer},
        {"-5", Kind::integer},
        {"5.5", Kind::real},
        {"18446744073709551615", Kind::real}, // beyond a signed integer
        {"\"x\"", Kind::text},
        {"[]", Kind::array},
        {"{}", Kind::dictionary},
        {"{\"$data\": \"AAE=\"}", Kind::data},
        {"{\"$data\": \"AAE=\", \"b\": 1}", Kind::dictionary},
        // Damaged: non-finite numbers, anywhere in the value, and bad data.
        {"1e999", std::nullopt},
        {"-1e999", std::nullopt},
        {"NaN", std::nullopt},
        {"-Infinity", std::nullopt},
        {"\"NaN\"", Kind::text},
        {"1e-999", Kind::real}, // underflows to zero, which is finite
        {"[1, 1e999]", std::nullopt},
        {"{\"a\": [1e999]}", std::nullopt},
        {"{\"$data\": \"not base64!\"}", std::nullopt},
        {"null", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        writeRaw(std::string("{\"k\": ") + c.stored + "}");
        Store store(path(), zevrin::Clock::system());
        const auto read = store.object("k");
        ASSERT_EQ(read.has_value(), c.kind.has_value());
        if (read) {
            EXPECT_EQ(kindOf(*read), *c.kind);
        }
    }
}

// One damaged value costs only itself: the other settings still read, and the next save drops
// it instead of writing something JSON readers refuse or null.
TEST_F(UserDefaults, ANonFiniteNumberCostsOnlyItsOwnKey)
{
    writeRaw(R"({"a": 1, "b": NaN, "c": [1, Infinity], "d": {"x": -1e999},
                 "e": "NaN and 1e999 in a text", "f": [0.5]})");
    Store store(path(), zevrin::Clock::system());
    EXPECT_EQ(store.integer("a"), 1);
    for (const char* key : {"b", "c", "d"})
        EXPECT_FALSE(store.object(key)) << key;
    EXPECT_EQ(store.string("e"), "NaN and 1e999 in a text");
    EXPECT_EQ(store.array("f"), json::array({0.5}));

    ASSERT_TRUE(store.setBool("g", true));
    ASSERT_TRUE(store.synchronize());
    const auto saved = json::parse(readRaw(path()));
    EXPECT_EQ(saved, (json{{"a", 1}, {"e", "NaN and 1e999 in a text"}, {"f", {0.5}}, {"g", true}}));
    EXPECT_FALSE(QFile::exists(path() + ".broken"));
}

TEST_F(UserDefaults, RefusesValuesItCannotStoreFaithfullyAndKeepsTheOldOne)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const SettingsValue refused[] = {
        SettingsValue(nan),
        SettingsValue(-inf),
        SettingsValue(SettingsArray{json::array({1.0, inf})}),
        SettingsValue(SettingsDictionary{json{{"a", json::array({nan})}}}),
        SettingsValue(std::string("\xff\xfe")),
        // Would read back as data.
        SettingsValue(SettingsDictionary{json{{"$data", "AAE="}}}),
        SettingsValue(std::string(zevrin::SettingsValues::damagedNumber)),
    };
    Store store(path(), zevrin::Clock::system());
    ASSERT_TRUE(store.setDouble("k", 1.5));
    for (const auto& value : refused) {
        EXPECT_FALSE(store.set("k", value));
        EXPECT_EQ(store.number("k"), 1.5);
    }
    ASSERT_TRUE(store.synchronize());
    EXPECT_EQ(readRaw(path()).find("null"), std::string::npos);
}

TEST_F(UserDefaults, PlainReadsConvertLikeTheOriginalStore)
{
    struct Case
    {
        SettingsValue value;
        bool asBool;
        std::int64_t asInteger;
    };
    const Case cases[] = {
        {SettingsValue(true), true, 1},
        {SettingsValue(std::int64_t(2)), true, 2},
        {SettingsValue(std::int64_t(0)), false, 0},
        {SettingsValue(2.9), true, 2},
        {SettingsValue(-2.9), true, -2},
        {SettingsValue(0.0), false, 0},
        {SettingsValue(1e300), true, std::numeric_limits<std::int64_t>::max()},
        {SettingsValue(std::string("YES")), true, 0},
        {SettingsValue(std::string("NO")), false, 0},
        {SettingsValue(std::string("true")), true, 0},
        {SettingsValue(std::string(" 2")), true, 2},
        {SettingsValue(std::string("-0")), false, 0},
        {SettingsValue(std::string("-7 apples")), true, -7},
        {SettingsValue(std::string("99999999999999999999")), true,
         std::numeric_limits<std::int64_t>::max()},
        {SettingsValue(SettingsArray{json::array({1})}), false, 0},
    };
    Store store(path(), zevrin::Clock::system());
    for (const auto& c : cases) {
        ASSERT_TRUE(store.set("k", c.value));
        EXPECT_EQ(store.boolValue("k"), c.asBool) << store.object("k")->index();
        EXPECT_EQ(store.integerValue("k"), c.asInteger) << store.object("k")->index();
    }
    EXPECT_FALSE(store.boolValue("missing"));
    EXPECT_EQ(store.integerValue("missing"), 0);
}

TEST_F(UserDefaults, SeesChangesMadeByAnotherProcessAtTheNextRead)
{
    Store mine(path(), zevrin::Clock::system());
    Store theirs(path(), zevrin::Clock::system());
    ASSERT_TRUE(mine.setBool("a", true));
    ASSERT_TRUE(mine.synchronize());
    EXPECT_EQ(theirs.boolean("a"), true);

    ASSERT_TRUE(theirs.setInteger("b", 7));
    ASSERT_TRUE(theirs.synchronize());
    EXPECT_EQ(mine.integer("b"), 7);
    // A write starts from the file as it is now, so neither side loses the other's key.
    ASSERT_TRUE(mine.setString("c", "x"));
    ASSERT_TRUE(mine.synchronize());
    EXPECT_EQ(theirs.keys(), (std::vector<std::string>{"a", "b", "c"}));

    // An editor that rewrites the file in place, same size and all.
    writeRaw(readRaw(path()).replace(readRaw(path()).find("true"), 4, "null"));
    EXPECT_FALSE(mine.object("a"));

    ASSERT_TRUE(theirs.remove("b"));
    ASSERT_TRUE(theirs.synchronize());
    EXPECT_FALSE(mine.object("b"));
}

// Readers racing a writer only ever see a whole file: the old one or the new one.
TEST_F(UserDefaults, ReplacesTheFileAtomically)
{
    Store writer(path(), zevrin::Clock::system());
    ASSERT_TRUE(writer.setArray("list", json::array()));
    ASSERT_TRUE(writer.synchronize());
    // The new file exists beside the old one until it takes its name, so a replacement always
    // has another inode (later ones may reuse freed numbers).
    struct stat before
    {
    };
    struct stat after
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(path()).constData(), &before), 0);
    ASSERT_TRUE(writer.setArray("list", json::array({1})));
    ASSERT_TRUE(writer.synchronize());
    ASSERT_EQ(::stat(QFile::encodeName(path()).constData(), &after), 0);
    EXPECT_NE(before.st_ino, after.st_ino) << "the file must be replaced, not rewritten";
    ASSERT_TRUE(writer.setArray("list", json::array()));
    ASSERT_TRUE(writer.synchronize());

    std::atomic<bool> done = false;
    std::atomic<int> torn = 0;
    std::atomic<int> reads = 0;
    std::thread reader([&] {
        Store other(path(), zevrin::Clock::system());
        while (!done) {
            const auto raw = json::parse(readRaw(path()), nullptr, false);
            const auto list = other.array("list");
            if (raw.is_discarded() || !list || (list->size() != 0 && list->size() != 3000))
                ++torn;
            ++reads;
        }
    });
    // Under load the reader may start late; the writes only count once it is reading.
    while (reads == 0)
        std::this_thread::yield();
    for (int i = 0; i < 60; ++i) {
        json list = json::array();
        for (int n = 0; n < 3000; ++n)
            list.push_back(i + n);
        ASSERT_TRUE(writer.setArray("list", i % 2 == 0 ? list : json::array()));
        ASSERT_TRUE(writer.synchronize());
    }
    done = true;
    reader.join();
    EXPECT_EQ(torn, 0);
    EXPECT_GT(reads, 0);
}

// The file holds the install id: only its owner may read it, also after an older copy wrote
// it readable by all.
TEST_F(UserDefaults, OnlyItsOwnerMayReadTheFile)
{
    for (const bool existing : {false, true}) {
        SCOPED_TRACE(existing);
        QFile::remove(path());
        if (existing) {
            writeRaw("{}");
            ASSERT_EQ(::chmod(QFile::encodeName(path()).constData(), 0644), 0);
        }
        Store store(path(), zevrin::Clock::system());
        ASSERT_TRUE(store.setString("installID", "abc"));
        ASSERT_TRUE(store.synchronize());
        struct stat status
        {
        };
        ASSERT_EQ(::stat(QFile::encodeName(path()).constData(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777, 0600u);
    }
}

// Something other than a regular file at the path (a pipe nobody writes to, a folder) reads as
// empty at once instead of blocking the first read of a setting.
TEST_F(UserDefaults, ReadsOnlyARegularFile)
{
    QDir().mkpath(dir.filePath("zevrin"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(path()).constData(), 0600), 0);
    Store store(path(), zevrin::Clock::system());
    EXPECT_TRUE(store.keys().empty());
    EXPECT_EQ(store.boolean("a"), std::nullopt);
    QFile::remove(path());
    QDir().mkpath(path());
    EXPECT_TRUE(Store(path(), zevrin::Clock::system()).keys().empty());
}

TEST_F(UserDefaults, KeepsEveryKeyWhenThreadsWriteAtOnce)
{
    Store store(path(), zevrin::Clock::system());
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&store, t] {
            for (int i = 0; i < 10; ++i)
                store.setInteger("t" + std::to_string(t) + "." + std::to_string(i), i);
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(store.keys().size(), 40u);
    ASSERT_TRUE(store.synchronize());
    EXPECT_EQ(Store(path(), zevrin::Clock::system()).keys().size(), 40u);
}

// A file that cannot be parsed reads as empty and is moved aside, untouched, by the next write.
TEST_F(UserDefaults, KeepsABrokenFileAsideInsteadOfOverwritingIt)
{
    for (const std::string broken : {"{\"a\": tru", "[1, 2]", ""}) {
        SCOPED_TRACE(broken);
        QFile::remove(path() + ".broken");
        writeRaw(broken);
        Store store(path(), zevrin::Clock::system());
        EXPECT_TRUE(store.keys().empty());
        ASSERT_TRUE(store.setBool("fresh", true));
        ASSERT_TRUE(store.synchronize());
        EXPECT_EQ(readRaw(path() + ".broken"), broken);
        EXPECT_EQ(Store(path(), zevrin::Clock::system()).keys(), std::vector<std::string>{"fresh"});
    }
    // A second broken file does not replace the first one kept aside.
    writeRaw("oops");
    Store store(path(), zevrin::Clock::system());
    ASSERT_TRUE(store.setBool("again", true));
    ASSERT_TRUE(store.synchronize());
    EXPECT_EQ(readRaw(path() + ".broken"), "");
    EXPECT_EQ(readRaw(path() + ".broken-2"), "oops");
}

// The change stays in memory, unsaved, so the session goes on with it and a later write may
// still save it.
TEST_F(UserDefaults, ReportsAWriteThatCannotReachTheDisk)
{
    writeRaw("{\"kept\": 1}");
    // The folder of this store is a regular file, so nothing can be written there.
    Store store(path() + "/inner/settings.json", zevrin::Clock::system());
    EXPECT_TRUE(store.setBool("a", true));
    EXPECT_FALSE(store.synchronize());
    EXPECT_EQ(store.boolean("a"), true);
    EXPECT_FALSE(store.synchronize());
    EXPECT_EQ(Store(path(), zevrin::Clock::system()).integer("kept"), 1);
}

// Changes are read back at once but reach the disk together, one quiet period after the first
// of them, on the settings queue; nothing waits for the disk until then.
TEST_F(UserDefaults, WritesTheChangesOfAQuietPeriodTogether)
{
    zevrin::ManualClock clock;
    Store store(path(), clock);
    ASSERT_TRUE(store.setInteger("a", 1));
    ASSERT_TRUE(store.setString("b", "x"));
    ASSERT_TRUE(store.setInteger("a", 2));
    ASSERT_TRUE(store.remove("b"));
    ASSERT_TRUE(store.setBool("c", true));
    EXPECT_EQ(store.integer("a"), 2);
    EXPECT_FALSE(store.object("b"));
    EXPECT_EQ(store.keys(), (std::vector<std::string>{"a", "c"}));

    clock.advance(Store::writeDelaySeconds / 2);
    EXPECT_FALSE(QFile::exists(path()));
    clock.advance(Store::writeDelaySeconds / 2);
    // The write now runs on the queue's thread.
    for (int i = 0; i < 500 && !QFile::exists(path()); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(QFile::exists(path()));
    EXPECT_EQ(json::parse(readRaw(path())), (json{{"a", 2}, {"c", true}}));
}

// Another process's change to a key this store has not touched is seen before and kept by the
// write; a key this store changed is its own until written.
TEST_F(UserDefaults, LaysUnsavedChangesOverTheFileAsItIsThen)
{
    zevrin::ManualClock clock;
    writeRaw(R"({"theirs": 1, "both": "old", "gone": true})");
    Store mine(path(), clock);
    ASSERT_TRUE(mine.setString("both", "mine"));
    ASSERT_TRUE(mine.remove("gone"));
    writeRaw(R"({"theirs": 2, "both": "theirs", "gone": true, "new": 3})");
    EXPECT_EQ(mine.integer("theirs"), 2);
    EXPECT_EQ(mine.integer("new"), 3);
    EXPECT_EQ(mine.string("both"), "mine");
    EXPECT_FALSE(mine.object("gone"));

    ASSERT_TRUE(mine.synchronize());
    EXPECT_EQ(json::parse(readRaw(path())), (json{{"theirs", 2}, {"both", "mine"}, {"new", 3}}));
    // Once written, the file speaks again.
    writeRaw(R"({"both": "later"})");
    EXPECT_EQ(mine.string("both"), "later");

    ASSERT_TRUE(mine.clear());
    EXPECT_TRUE(mine.keys().empty());
    ASSERT_TRUE(mine.synchronize());
    EXPECT_EQ(json::parse(readRaw(path())), json::object());
}

// Nothing unsaved is lost when the store goes, whatever the clock says.
TEST_F(UserDefaults, WritesWhatIsUnsavedWhenDestroyed)
{
    zevrin::ManualClock clock;
    {
        Store store(path(), clock);
        ASSERT_TRUE(store.setInteger("last", 42));
    }
    EXPECT_EQ(Store(path(), zevrin::Clock::system()).integer("last"), 42);
}

TEST_F(UserDefaults, StandardStoreFollowsTheConfigHome)
{
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    ASSERT_FALSE(saved.isEmpty());
    EXPECT_EQ(Store::standard().path(), QString::fromLocal8Bit(saved) + "/zevrin/settings.json");
    qputenv("XDG_CONFIG_HOME", "relative/dir");
    EXPECT_EQ(Store::standardPath(), QDir::homePath() + "/.config/zevrin/settings.json");
    qputenv("XDG_CONFIG_HOME", saved);
}
