/*
 * Shows one card for a saved file at a time and takes it down when asked, after a timeout or when
 * another replaces it. Each show() closes the old card, builds a panel with its view, presents it
 * and starts the timer. The ways out all run through close(), which also cancels that timer.
 */
#include "Recorder/RecorderSavedCard.h"

#include "Platform/Graphics/ScreenSpace.h"
#include "Recorder/RecorderWindows.h"

#include <QPointer>
#include <QScreen>

namespace zevrin {

RecorderSavedCard::RecorderSavedCard(Clock& clock, Toast& toast, WindowLevels& levels,
                                     QObject* parent)
    : QObject(parent), actions(FileActions::desktop(&toast)), clock_(clock), toast_(toast),
      levels_(levels)
{
}

RecorderSavedCard::~RecorderSavedCard()
{
    close();
}

Rect RecorderSavedCard::frameFor(Size size, const Rect& visibleFrame)
{
    // Y grows upwards here, so minY is the bottom edge: a visible frame starting at 40 puts the
    // card's lower edge at 112.
    return {visibleFrame.midX() - 0.5 * size.width, visibleFrame.minY() + bottomMargin, size.width,
            size.height};
}

void RecorderSavedCard::show(const QString& path, QScreen* screen)
{
    close();
    screen = RecorderWindows::screenOrPrimary(screen);
    if (screen == nullptr)
        return;
    panel_ = RecorderWindows::makePanel(BrandPanels::Input::takesClicks);
    view_ = new SavedView(path, actions, toast_, panel_.get());
    QPointer<RecorderSavedCard> self(this);
    view_->onClose = [self] {
        if (self)
            self->close();
    };
    view_->onTrim = [self, path] {
        if (!self)
            return;
        self->close();
        if (self->onTrim)
            self->onTrim(path);
    };
    const Rect frame = frameFor({double(view_->width()), double(view_->height())},
                                ScreenSpace::visibleFrame(screen));
    RecorderWindows::present(panel_.get(), frame, levels_);
    hide_ = clock_.after(hideSeconds, this, [this] {
        // The timer has fired, so its handle is dropped before close() could cancel it.
        hide_.reset();
        close();
    });
}

void RecorderSavedCard::close()
{
    if (hide_) {
        clock_.cancel(*hide_);
        hide_.reset();
    }
    view_ = nullptr;
    RecorderWindows::dispose(panel_);
}

} // namespace zevrin
