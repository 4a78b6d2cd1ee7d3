/*
 * Drives the reader queue with a hand-moved clock and a loader that records each request, to check
 * when a recogniser is loaded, kept and released. Readings go through the real recogniser and come
 * back by callback while the event loop runs. Because the clock moves only when told to, minutes
 * of disuse pass at once.
 */
#include "Overlay/TextReader.h"
#include "Platform/Ocr/TextRecognizer.h"
#include "Platform/Runtime/Clock.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFont>
#include <QPainter>
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

using namespace zevrin;

namespace {

QImage hello()
{
    QImage image(240, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(15);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(10, 26, QStringLiteral("Hello there"));
    return image;
}

// Reads through the queue and runs the event loop until the answer is back.
QString readThrough(TextReaderQueue& queue, const QImage& image)
{
    QString text;
    bool done = false;
    queue.read(image, Language::en, nullptr, [&](QString t, std::optional<QString>) {
        text = t;
        done = true;
    });
    // A lost answer fails the expectation after 60 seconds instead of hanging the run.
    QDeadlineTimer limit(60000);
    while (!done && !limit.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    EXPECT_TRUE(done);
    return text;
}

} // namespace

TEST(TextReaderQueue, LoadsOnFirstUseAndLetsGoAfterSomeMinutesUnused)
{
    // The clock, counter and list are declared before the queue, which refers to them, so they
    // outlive it.
    ManualClock clock;
    std::atomic<int> loads = 0;
    std::vector<std::string> languages;
    TextReaderQueue queue(clock, [&](const std::string& wanted) {
        ++loads;
        languages.push_back(wanted);
        return std::make_unique<TextRecognizer>(wanted, std::string(), 1);
    });
    const double minutes = TextReaderQueue::releaseAfterSeconds;
    EXPECT_FALSE(queue.loaded()) << "nothing is loaded before it is needed";

    EXPECT_EQ(readThrough(queue, hello()), "Hello there");
    EXPECT_EQ(loads, 1);
    EXPECT_TRUE(queue.loaded());

    // Every use starts the wait again.
    clock.advance(minutes - 1);
    EXPECT_TRUE(queue.loaded());
    EXPECT_EQ(readThrough(queue, hello()), "Hello there");
    clock.advance(minutes - 1);
    EXPECT_TRUE(queue.loaded());
    EXPECT_EQ(loads, 1);
    // Two waits of one second less than the limit did not release it, as the reading between them
    // restarted the count. This last second reaches the limit exactly, and that is enough.
    clock.advance(1);
    EXPECT_FALSE(queue.loaded());

    // Offered again: loaded ahead of the reading, which then finds it there.
    queue.warmUp(Language::de);
    EXPECT_TRUE(queue.loaded());
    EXPECT_EQ(loads, 2);
    EXPECT_EQ(readThrough(queue, hello()), "Hello there");
    // The loaded "deu+eng" does not serve an English reading, although it includes English.
    EXPECT_EQ(loads, 3) << "a reading in another language loads that language";
    EXPECT_EQ(languages, (std::vector<std::string>{"eng", "deu+eng", "eng"}));
    clock.advance(minutes);
    EXPECT_FALSE(queue.loaded());
}
