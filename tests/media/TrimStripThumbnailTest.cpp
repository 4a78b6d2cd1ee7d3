// The film strip's thumbnails of a movie whose frames show their own index.

#include "Editor/TrimStrip.h"
#include "Platform/Media/MediaProbe.h"

#include "ReadFixtures.h"

#include <QCoreApplication>
#include <QDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace zevrin {
namespace {

MediaComposition indexedMovie()
{
    const MediaProbe::Result result = MediaProbe::read(ReadFixtures::indexed());
    EXPECT_TRUE(result.info) << result.error.toStdString();
    return result.info ? MediaComposition::of(*result.info) : MediaComposition{};
}

int filledSlots(const TrimStrip& strip)
{
    return int(std::count_if(strip.thumbs().begin(), strip.thumbs().end(),
                             [](const QImage& image) { return !image.isNull(); }));
}

TEST(TrimStrip, ThumbnailsShowTheFramesAtTheTwelveSlotTimes)
{
    TrimStrip strip;
    strip.resize(1120, 72);
    strip.range = TrimRange(4);
    strip.shown = TimeWindow(4);
    strip.loadThumbnails(indexedMovie());
    ASSERT_EQ(strip.thumbs().size(), 12U);
    ASSERT_TRUE(QTest::qWaitFor([&] { return filledSlots(strip) == 12; }, 30000));
    for (size_t i = 0; i < 12; ++i) {
        // Slot i asks for (i + 0.5) / 3 s: frame (i + 0.5) × 10, on a frame boundary, so the
        // frame shown there is that one or, by rounding of the time, the one before.
        const int expected = int(std::lround((double(i) + 0.5) * 10));
        // The index blocks survive the scaling down; read them at the fixture's size.
        const int shown = ReadFixtures::frameIndex(
            strip.thumbs()[i].scaled(320, 240, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        EXPECT_TRUE(shown == expected || shown == expected - 1) << i << ": " << shown;
        // Limited to a twelfth of the strip's width at twice the scale, times 1.5.
        EXPECT_LE(strip.thumbs()[i].width(), int((1120 - 28) / 12.0 * 2 * 1.5));
    }

    const QString folder = QDir(QCoreApplication::applicationDirPath()).filePath("../gallery");
    QDir().mkpath(folder);
    QImage image(strip.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    strip.render(&image);
    EXPECT_TRUE(image.save(QDir(folder).filePath("TrimStrip-thumbnails.png")));
}

TEST(TrimStrip, AStripClosedBeforeItsThumbnailsArriveDropsThem)
{
    auto* strip = new TrimStrip;
    strip->resize(600, 60);
    strip->range = TrimRange(4);
    strip->loadThumbnails(indexedMovie());
    // Replacing the grabber drops its pictures; the second load fills the slots.
    strip->loadThumbnails(indexedMovie());
    ASSERT_TRUE(QTest::qWaitFor([&] { return filledSlots(*strip) == 12; }, 30000));
    strip->loadThumbnails(indexedMovie());
    // Pictures still on their way must not reach the deleted strip (the sanitizer builds would
    // report it, and a plain build usually crashes).
    delete strip;
    QTest::qWait(300);
}

} // namespace
} // namespace zevrin
