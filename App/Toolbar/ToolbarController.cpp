#include "Toolbar/ToolbarController.h"

#include "Foundation/Preferences.h"
#include "Overlay/OverlayManager.h"
#include "Platform/Graphics/ScreenSpace.h"
#include "Platform/Runtime/NotificationCenter.h"
#include "Platform/Settings/UserDefaults.h"
#include "Platform/X11/RecordedWindows.h"
#include "Toolbar/DrawerController.h"
#include "Toolbar/ToolbarPanel.h"
#include "Toolbar/ToolbarPlacement.h"
#include "Toolbar/ToolbarView.h"

#include <QPointer>

namespace zevrin {

namespace {

constexpr const char* topLeftKey = "toolbarTopLeft";
constexpr const char* originKey = "toolbarOrigin";
constexpr const char* visibleKey = "toolbarVisible";

Rect frameOf(const QWidget* window)
{
    return ScreenSpace::current().fromQt(QRectF(window->geometry()));
}

void setFrame(QWidget* window, const Rect& frame)
{
    window->setGeometry(ScreenSpace::current().toQt(frame).toRect());
}

void setOrigin(QWidget* window, Point origin)
{
    const Rect frame = frameOf(window);
    setFrame(window, Rect(origin, frame.size));
}

} // namespace

ToolbarController::ToolbarController(OverlayManager& overlay, std::function<void()> onExit,
                                     QObject* parent)
    : QObject(parent), overlay_(overlay), panel_(std::make_unique<ToolbarPanel>())
{
    view_ = new ToolbarView(overlay, std::move(onExit), panel_.get());
    applyCaptureVisibility();
    place();
    view_->relayout();
    QPointer<ToolbarController> self(this);
    view_->onLayoutChange = [self] {
        if (self)
            self->snapAfterRotate();
    };
    panel_->onMoved = [self] {
        if (self)
            self->windowDidMove();
    };
    if (Preferences::toolbarVisible(settings()))
        panel_->orderFront();
}

ToolbarController::~ToolbarController() = default;

UserDefaults& ToolbarController::settings() const
{
    return overlay_.services().settings;
}

void ToolbarController::applyCaptureVisibility()
{
    const SharingType type = Preferences::hideToolbarInRecordings(settings())
                                 ? SharingType::none
                                 : SharingType::readOnly;
    RecordedWindows::setSharingType(panel_.get(), type);
    RecordedWindows::setSharingType(view_->drawer().panel(), type);
}

void ToolbarController::place()
{
    if (settings().object(originKey))
        settings().remove(originKey);
    if (const auto topLeft = Preferences::toolbarTopLeft(settings())) {
        setFrame(panel_.get(), ToolbarPlacement::storedFrame(*topLeft));
        keepOnScreen();
        return;
    }
    if (const auto frame = ToolbarPlacement::defaultFrame(ToolbarPlacement::currentScreens()))
        setFrame(panel_.get(), *frame);
}

void ToolbarController::keepOnScreen()
{
    if (const auto origin = ToolbarPlacement::keepOnScreen(frameOf(panel_.get()),
                                                           ToolbarPlacement::currentScreens()))
        setOrigin(panel_.get(), *origin);
}

void ToolbarController::snapAfterRotate()
{
    if (const auto origin = ToolbarPlacement::snapAfterRotate(
            frameOf(panel_.get()), view_->horizontal(), ToolbarPlacement::currentScreens()))
        setOrigin(panel_.get(), *origin);
}

void ToolbarController::windowDidMove()
{
    const Rect frame = frameOf(panel_.get());
    settings().setArray(topLeftKey, nlohmann::json::array({frame.minX(), frame.maxY()}));
    DrawerController& drawer = view_->drawer();
    if (drawer.isShowing())
        drawer.place(frame, view_->horizontal());
}

void ToolbarController::setVisible(bool show)
{
    if (show) {
        keepOnScreen();
        panel_->orderFront();
    } else {
        view_->drawer().hide();
        panel_->orderOut();
    }
    settings().setBool(visibleKey, show);
    overlay_.services().notifications.post(visibilityChanged, this);
}

bool ToolbarController::isVisible() const
{
    return panel_->isVisible();
}

ToolbarPanel* ToolbarController::panel() const
{
    return panel_.get();
}

ToolbarView& ToolbarController::view() const
{
    return *view_;
}

} // namespace zevrin
