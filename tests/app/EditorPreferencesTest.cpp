/*
 * Checks that the look, camera, export, music and caption choices reach a UserDefaults store and
 * come back with the right fallbacks. The fixture gives each test its own temporary directory and
 * a store on a settings path inside it. Values go in through the setters or as raw text under
 * their keys, and come out through the getters. Calling reopened() in between forces them through
 * the disk, while reading `*store` directly tests only the live store. The zoom level test at the
 * end leaves the store alone.
 */
#include "Editor/EditorPreferences.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <limits>
#include <memory>

using zevrin::CameraLook;
using zevrin::ExportOptions;
using zevrin::MusicLook;
using zevrin::UserDefaults;
using zevrin::VideoLook;
namespace Saved = zevrin::EditorPreferences;

namespace {

// A private settings file; `reopened()` reads it back from the disk through a new store.
class EditorPreferences : public ::testing::Test
{
protected:
    QString path() const { return dir.filePath("zevrin/settings.json"); }

    // Destroys the old store, so a reference taken from it earlier must not be used after this
    // call. The old store has to be synchronized first, because the new one can only learn what is
    // in the file.
    UserDefaults& reopened()
    {
        EXPECT_TRUE(store->synchronize());
        store = std::make_unique<UserDefaults>(path(), zevrin::Clock::system());
        return *store;
    }

    // Goes round the encoders, so a test can plant partial or broken JSON under a key.
    void setText(const char* key, const char* json) { store->setData(key, QByteArray(json)); }

    // Must stay declared before `store`: path() reads it while the store is being built, and
    // members are destroyed in reverse order, so the directory outlives the store.
    QTemporaryDir dir;
    std::unique_ptr<UserDefaults> store =
        std::make_unique<UserDefaults>(path(), zevrin::Clock::system());
};

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

} // namespace

TEST_F(EditorPreferences, AnEmptyStoreGivesTheDefaults)
{
    EXPECT_EQ(Saved::savedLook(*store), VideoLook());
    EXPECT_EQ(Saved::savedCamLook(*store), CameraLook());
    EXPECT_EQ(Saved::savedExport(*store), ExportOptions());
    const MusicLook music = Saved::savedMusic(*store);
    EXPECT_EQ(music, MusicLook());
    // Comparing with MusicLook() alone would pass whatever its defaults were, so the source and
    // the volume are pinned here.
    EXPECT_EQ(music.source, MusicLook::Source::builtin("calm"));
    EXPECT_EQ(music.volume, 0.25);
    EXPECT_TRUE(Saved::burnCaptions(*store));
}

TEST_F(EditorPreferences, ChoicesSurviveTheSettingsFile)
{
    VideoLook look(VideoLook::Background::ocean, 0.12, 0.04, false, true, false);
    look.pointerSize = 2.5;
    CameraLook cam;
    cam.custom = true;
    cam.x = 0.25;
    cam.size = 0.4;
    cam.shape = zevrin::CamShape::wide;
    const ExportOptions options{ExportOptions::Size::p720, true, true};
    const MusicLook music{true, MusicLook::Source::file("/home/me/Music/a b.ogg"), 0.6, false,
                          false};

    Saved::setSavedLook(look, *store);
    Saved::setSavedCamLook(cam, *store);
    Saved::setSavedExport(options, *store);
    Saved::setSavedMusic(music, *store);
    Saved::setBurnCaptions(false, *store);

    UserDefaults& read = reopened();
    EXPECT_EQ(Saved::savedLook(read), look);
    EXPECT_EQ(Saved::savedCamLook(read), cam);
    EXPECT_EQ(Saved::savedExport(read), options);
    // Music always comes back switched off, so the expected value is the written one with only
    // `on` changed; source, volume, duck and fade must survive.
    MusicLook off = music;
    off.on = false;
    EXPECT_EQ(Saved::savedMusic(read), off);
    EXPECT_FALSE(Saved::burnCaptions(read));

    // Stored as JSON data, the music with its "on" as it was.
    const auto exportData = read.data("recExport");
    ASSERT_TRUE(exportData);
    EXPECT_EQ(exportData->toStdString(), R"({"size":"p720","smaller":true,"gif":true})");
    const auto musicData = read.data("recMusic");
    ASSERT_TRUE(musicData);
    // Decoding the raw bytes still gives `on` as true, which shows that savedMusic clears it on
    // reading and that setSavedMusic writes it unchanged.
    EXPECT_EQ(MusicLook::decode(musicData->toStdString()), music);
}

TEST_F(EditorPreferences, StoredValuesReadAsTheirTypesAllow)
{
    // A look may lack fields, which then take their defaults. Export options may not: without
    // "gif" the whole value is refused, and the valid "p720" is lost with it.
    setText("recLook", "{}");
    setText("recExport", R"({"size":"p720","smaller":true})");
    setText("recMusic", R"({"on":true,"source":{"builtin":{"_0":"bright"}},"volume":0.5,)"
                        R"("duck":false,"fade":true})");
    // A string is not read as a switch here, so the text "NO" still leaves captions on.
    store->setString("captionsInVideo", "NO");

    UserDefaults& read = reopened();
    EXPECT_EQ(Saved::savedLook(read), VideoLook());
    EXPECT_EQ(Saved::savedExport(read), ExportOptions());
    EXPECT_EQ(Saved::savedMusic(read),
              (MusicLook{false, MusicLook::Source::builtin("bright"), 0.5, false, true}));
    EXPECT_TRUE(Saved::burnCaptions(read));

    // `store` is now the reopened one. Fields that are present win over the defaults, and the
    // whole number 7 is accepted for a fractional field.
    setText("recLook", R"({"background":"white","pointerSize":7})");
    VideoLook white;
    white.background = VideoLook::Background::white;
    white.pointerSize = 7;
    EXPECT_EQ(Saved::savedLook(*store), white);
}

TEST_F(EditorPreferences, UnreadableValuesGiveTheDefaults)
{
    // Four ways to fail: text where a number belongs, bytes that are not JSON, good JSON stored as
    // a string instead of data, and a source that names no case. One bad field costs the whole
    // value, so the music volume of 0.5 is dropped too.
    setText("recLook", R"({"padding":"wide"})");
    setText("recCamLook", "not JSON");
    store->setString("recExport", R"({"size":"p720","smaller":true,"gif":false})");
    setText("recMusic", R"({"on":true,"source":{},"volume":0.5,"duck":false,"fade":true})");

    EXPECT_EQ(Saved::savedLook(*store), VideoLook());
    EXPECT_EQ(Saved::savedCamLook(*store), CameraLook());
    EXPECT_EQ(Saved::savedExport(*store), ExportOptions());
    EXPECT_EQ(Saved::savedMusic(*store), MusicLook());

    // The next write replaces them.
    const ExportOptions gif{ExportOptions::Size::original, false, true};
    Saved::setSavedExport(gif, *store);
    EXPECT_EQ(Saved::savedExport(reopened()), gif);
}

TEST_F(EditorPreferences, AValueWithoutJsonFormRemovesTheKey)
{
    // Good values are saved first, so that a missing key later proves a removal and not merely
    // that nothing was ever written.
    VideoLook look;
    look.background = VideoLook::Background::mint;
    Saved::setSavedLook(look, *store);
    CameraLook cam;
    cam.x = 0.1;
    Saved::setSavedCamLook(cam, *store);
    MusicLook music;
    music.volume = 0.7;
    Saved::setSavedMusic(music, *store);
    ASSERT_EQ(Saved::savedLook(*store), look);

    // JSON has no number for NaN or infinity, so these values cannot be encoded. Leaving the old
    // entry in place would bring back a choice that is no longer current.
    look.padding = notANumber;
    Saved::setSavedLook(look, *store);
    cam.size = std::numeric_limits<double>::infinity();
    Saved::setSavedCamLook(cam, *store);
    music.volume = notANumber;
    Saved::setSavedMusic(music, *store);

    UserDefaults& read = reopened();
    // The getters would also give defaults for an unreadable leftover, so the keys themselves are
    // checked.
    for (const char* key : {"recLook", "recCamLook", "recMusic"})
        EXPECT_FALSE(read.object(key).has_value()) << key;
    EXPECT_EQ(Saved::savedLook(read), VideoLook());
    EXPECT_EQ(Saved::savedCamLook(read), CameraLook());
    EXPECT_EQ(Saved::savedMusic(read), MusicLook());
}

TEST_F(EditorPreferences, NearestZoomLevel)
{
    struct Case
    {
        double scale;
        std::size_t index;
    };
    // A scale outside the levels goes to the nearest end, a tie goes to the lower index (2.25
    // gives 2, 2.26 gives 3), and NaN gives 0.
    for (const Case& c : {Case{1.75, 1}, Case{10, 4}, Case{0, 0}, Case{2.2, 2}, Case{2.25, 2},
                          Case{2.26, 3}, Case{notANumber, 0}}) {
        EXPECT_EQ(Saved::nearest(c.scale), c.index) << c.scale;
    }
    const double one[] = {3};
    EXPECT_EQ(Saved::nearest(1.5, one), 0u);
    // An empty list still yields 2, so the result is not a valid index into the list that was
    // passed.
    EXPECT_EQ(Saved::nearest(1.5, {}), 2u);
}
