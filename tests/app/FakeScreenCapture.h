#pragma once
// Stands in for the screen capture: remembers each request, and answers it (on the main
// thread, like the real one) only when the test says, unless its context is gone by then.

#include "Overlay/ScreenCapture.h"

#include <QImage>
#include <QPointer>
#include <QScreen>

#include <vector>

namespace zevrin::test {

struct FakeScreenCapture
{
    struct Request
    {
        QPointer<QScreen> screen;
        std::optional<QRectF> rect;
        std::vector<std::uint32_t> keep;
        QPointer<QObject> context;
        ScreenCapture::Done done;
    };
    std::vector<Request> requests;

    ScreenCapture::Function function()
    {
        return [this](QScreen* screen, std::optional<QRectF> rect, std::vector<std::uint32_t> keep,
                      QObject* context, ScreenCapture::Done done) {
            requests.push_back({screen, rect, std::move(keep), context, std::move(done)});
        };
    }
    // Answers request `i` with the part of `screen` it asked for (all of it for no rect).
    void answer(std::size_t i, const QImage& screen)
    {
        const Request& r = requests.at(i);
        if (r.context)
            r.done(r.rect ? screen.copy(r.rect->toRect()) : screen, std::nullopt);
    }
    void fail(std::size_t i,
              ScreenCapture::Failure::Case failure = ScreenCapture::Failure::Case::noImage)
    {
        const Request& r = requests.at(i);
        if (r.context)
            r.done(QImage(), ScreenCapture::Failure(failure));
    }
};

} // namespace zevrin::test
