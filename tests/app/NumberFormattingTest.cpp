// Numbers for people follow the app's language; numbers for files never follow any locale. Both
// are checked with the process set up as on a German desktop once the application runs: the C
// library's locale taken from the environment (as QApplication does) and Qt's default locale.

#include "Core/Edit/PieceTrack.h"
#include "Core/Edit/RecEvents.h"
#include "Core/Edit/TrimRange.h"
#include "Core/Ink/DrawingFile.h"
#include "Core/Recording/CameraTrack.h"
#include "Foundation/Localization/L10n.h"
#include "Foundation/SettingKeys.h"
#include "Platform/Settings/UserDefaults.h"

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <string>

using namespace zevrin;

namespace {

class GermanProcessLocale : public ::testing::Test
{
protected:
    void SetUp() override
    {
        saved_ = std::setlocale(LC_ALL, nullptr);
        savedDefault_ = QLocale();
        ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr)
            << "the de_DE.UTF-8 locale is missing (scripts/install-deps installs locales-all)";
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        // The locale really is in force: the C library now writes a decimal comma.
        char probe[16];
        std::snprintf(probe, sizeof probe, "%.1f", 1.5);
        ASSERT_STREQ(probe, "1,5");
        L10n::resetForTesting([] { return QStringList{"en-US"}; });
    }

    void TearDown() override
    {
        std::setlocale(LC_ALL, saved_.c_str());
        QLocale::setDefault(savedDefault_);
        UserDefaults::standard().remove(SettingKeys::language);
        L10n::resetForTesting();
    }

private:
    std::string saved_;
    QLocale savedDefault_;
};

} // namespace

TEST_F(GermanProcessLocale, PeopleNumbersFollowTheAppLanguage)
{
    // The app speaks English although the process locale is German.
    ASSERT_EQ(L10n::resolved(), Language::en);
    EXPECT_EQ(L10n::number(1.5, 2), "1.5");
    EXPECT_EQ(L10n::number(2.0, 2), "2");
    EXPECT_EQ(L10n::number(1.25, 2), "1.25");
    EXPECT_EQ(L10n::number(1234.5, 1), "1,234.5");
    EXPECT_EQ(L10n::locale().decimalPoint(), ".");

    L10n::setChoice(Language::de);
    EXPECT_EQ(L10n::number(1.5, 2), "1,5");
    EXPECT_EQ(L10n::number(2.0, 2), "2");
    EXPECT_EQ(L10n::number(1234.5, 1), "1.234,5");
    EXPECT_EQ(L10n::number(3.0, 0), "3");
    EXPECT_EQ(L10n::number(1.5, 2, Language::fr), "1,5");
    EXPECT_EQ(L10n::number(1.5, 2, Language::it), "1,5");
}

TEST_F(GermanProcessLocale, MachineNumbersKeepTheFullStop)
{
    // The zoom label's neutral form; the editor shows people its own language's form.
    EXPECT_EQ(PieceTrack<ZoomSegment>::label(1.5), "1.5\u00D7");
    EXPECT_EQ(PieceTrack<ZoomSegment>::label(2), "2\u00D7");
    EXPECT_EQ(PieceTrack<ZoomSegment>::label(1.25), "1.25\u00D7");
    EXPECT_EQ(TrimRange::clock(65.3), "01:05.3");

    // Files written and read back.
    const RecEvents log("a.mp4", {320.5, 240}, {{"L", 1.25, 2.5, 3}});
    const auto logText = log.encoded();
    ASSERT_TRUE(logText);
    EXPECT_NE(logText->find("\"t\":1.25"), std::string::npos) << *logText;
    EXPECT_EQ(RecEvents::decode(*logText), log);

    DrawingFile drawing({DrawingFile::Page(Rect(0, 0, 10.5, 10), {}, {})});
    const std::string drawingText = drawing.encoded();
    EXPECT_NE(drawingText.find("10.5"), std::string::npos) << drawingText;
    EXPECT_EQ(DrawingFile::decode(drawingText), drawing);

    CameraTrack camera;
    camera.area = {320.5, 240};
    const auto cameraText = camera.encoded();
    ASSERT_TRUE(cameraText);
    EXPECT_NE(cameraText->find("320.5"), std::string::npos) << *cameraText;
    EXPECT_EQ(CameraTrack::decode(*cameraText), camera);

    QTemporaryDir dir;
    const QString path = dir.filePath("settings.json");
    {
        UserDefaults store(path, Clock::system());
        ASSERT_TRUE(store.setDouble("size", 2.75));
        ASSERT_TRUE(store.synchronize());
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("2.75"));
    EXPECT_EQ(UserDefaults(path, Clock::system()).number("size"), 2.75);
}
