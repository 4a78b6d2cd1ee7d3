#include "Recorder/RecorderChooser.h"

#include "Platform/Runtime/Log.h"
#include "Platform/X11/FloatingWindow.h"
#include "Platform/X11/KeyboardFocus.h"
#include "Platform/X11/RecordedWindows.h"
#include "Platform/X11/WindowLevels.h"
#include "Recorder/RecorderChooserControls.h"

#include <QScreen>

namespace zevrin {

// MARK: - ChooserPanel

class ChooserPanel : public QWidget
{
public:
    ChooserPanel(ChooserCard* card, WindowLevels& levels) : card_(card), levels_(levels)
    {
        FloatingWindow::make(this, RecorderChooser::level);
        FloatingWindow::followPaintedShape(this);
        card_->setParent(this);
        card_->move(0, 0);
        resize(card_->size());
        setFocusProxy(card_);
    }
    ~ChooserPanel() override { giveBack(); }

    void present()
    {
        RecordedWindows::setSharingType(this, SharingType::none);
        show();
        levels_.raise(this);
        keyboard_ = std::make_unique<KeyboardFocus::Loan>(this);
        card_->setFocus(Qt::ActiveWindowFocusReason);
        Log::debug(std::string("recorder: setup open, key ") +
                   (KeyboardFocus::current() == std::uint32_t(winId()) ? "true" : "false"));
    }

    void giveBack()
    {
        // Back to its owner before the window goes: unmapped first, the focus would fall to the
        // root and the loan could no longer tell that nobody else took it.
        if (keyboard_)
            keyboard_->giveBack();
        keyboard_.reset();
    }

private:
    QPointer<ChooserCard> card_;
    WindowLevels& levels_;
    std::unique_ptr<KeyboardFocus::Loan> keyboard_;
};

// MARK: - RecorderChooser

RecorderChooser::RecorderChooser(ChooserDevices& devices, UserDefaults& settings,
                                 WindowLevels& levels)
    : devices_(devices), settings_(settings), levels_(levels)
{
}

RecorderChooser::~RecorderChooser()
{
    close();
}

void RecorderChooser::show(QScreen* screen, Choice choice, std::vector<PickableWindow> windows,
                           Events events)
{
    close();
    auto* card =
        new ChooserCard(devices_, settings_, choice, std::move(windows), std::move(events));
    panel_ = std::make_unique<ChooserPanel>(card, levels_);
    card_ = card;
    QPointer<QWidget> panel(panel_.get());
    card->onResize = [panel](QSize size) {
        if (!panel)
            return;
        // The top-left corner stays where it is.
        panel->resize(size);
        panel->repaint();
    };
    if (screen != nullptr) {
        // 32 points in from the right of the usable area, 60 above its middle.
        const QRect area = screen->availableGeometry();
        panel_->move(area.right() + 1 - card->width() - 32,
                     area.center().y() - card->height() / 2 - 60);
    }
    panel_->present();
}

void RecorderChooser::close()
{
    if (!panel_)
        return;
    // The card may be closing from one of its own buttons: its window goes once that returns.
    ChooserPanel* panel = panel_.release();
    panel->giveBack();
    panel->hide();
    panel->deleteLater();
    card_ = nullptr;
}

void RecorderChooser::setWindow(std::optional<PickableWindow> window)
{
    if (card_)
        card_->setWindow(std::move(window));
}

void RecorderChooser::turnOffMicrophone()
{
    if (card_)
        card_->turnOffMicrophone();
}

void RecorderChooser::turnOffWebcam()
{
    if (card_)
        card_->turnOffWebcam();
}

void RecorderChooser::turnOffPrompter()
{
    if (card_)
        card_->turnOffPrompter();
}

void RecorderChooser::devicesChanged()
{
    if (card_)
        card_->devicesChanged();
}

QWidget* RecorderChooser::panel() const
{
    return panel_.get();
}

ChooserCard* RecorderChooser::card() const
{
    return card_;
}

} // namespace zevrin
