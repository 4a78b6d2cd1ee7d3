/*
 * Drives the floating toolbar window: panel_ is the window, view_ its content, and
 * ToolbarPlacement computes positions that are applied here. Two hooks lead back to the
 * controller: a layout change in the view snaps the panel to a new spot, and a move of the panel
 * stores its corner and takes an open drawer along. Label surfaces are registered here too; they
 * build a toolbar through headless() so that its texts can be laid out without the running
 * application.
 */
#include "Toolbar/ToolbarController.h"

#include "Foundation/AppServices.h"
#include "Foundation/Controls/TextAudit.h"
#include "Foundation/Panels/HoverTip.h"
#include "Foundation/Preferences.h"
#include "Overlay/OverlayManager.h"
#include "Platform/Graphics/ScreenSpace.h"
#include "Platform/Runtime/Clock.h"
#include "Platform/Runtime/NotificationCenter.h"
#include "Platform/Settings/UserDefaults.h"
#include "Platform/X11/RecordedWindows.h"
#include "Toolbar/DragHandle.h"
#include "Toolbar/DrawerController.h"
#include "Toolbar/ToolbarControl.h"
#include "Toolbar/ToolbarItems.h"
#include "Toolbar/ToolbarPanel.h"
#include "Toolbar/ToolbarPlacement.h"
#include "Toolbar/ToolbarView.h"

#include <QPointer>

namespace zevrin {

namespace {

// Turns Qt geometry into the global points ToolbarPlacement works in, where y grows upwards;
// setFrame is the way back and rounds to whole units.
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

// The toolbar upright, on its side, collapsed and while drawing ("Mouse"), and the drawer with
// its items, with the note after a pin, and empty.
const bool toolbarLabelsRegistered =
    LabelSurfaces::add(QStringLiteral("toolbar"), [](const AppServices& services) {
        auto bar = ToolbarController::headless(services);
        ToolbarController& c = *bar->controller;
        OverlayManager& overlay = *bar->overlay;
        QWidget* panel = c.panel();
        auto shape = [&c, &overlay, panel](bool horizontal, bool collapsed, bool drawing) {
            return [&c, &overlay, panel, horizontal, collapsed, drawing] {
                // Each shot sets all three states, since the shots share one toolbar and would
                // otherwise inherit what an earlier one left.
                c.view().setHorizontal(horizontal);
                c.view().setCollapsed(collapsed);
                overlay.setDrawMode(drawing);
                c.view().refresh();
                return panel;
            };
        };
        // The surface holds bar, which keeps alive the controller and overlay that the closures
        // refer to.
        return LabelSurface{bar,
                            {{"upright", shape(false, false, false)},
                             {"drawing", shape(false, false, true)},
                             {"collapsed", shape(false, true, false)},
                             {"on its side", shape(true, false, false)},
                             {"on its side, drawing", shape(true, false, true)}}};
    });

const bool drawerLabelsRegistered =
    LabelSurfaces::add(QStringLiteral("drawer"), [](const AppServices& services) {
        auto bar = ToolbarController::headless(services);
        ToolbarView& view = bar->controller->view();
        DrawerController& drawer = view.drawer();
        return LabelSurface{bar,
                            {{"items",
                              [&view, &drawer] {
                                  view.openDrawer();
                                  return drawer.panel();
                              }},
                             {"after a pin",
                              [&drawer] {
                                  drawer.showPinnedNote();
                                  return drawer.panel();
                              }},
                             {"empty", [&view, &drawer] {
                                  QStringList all;
                                  for (const ToolbarItemSpec& item : ToolbarItems::all())
                                      all << item.id;
                                  view.setPinned(all);
                                  view.openDrawer();
                                  return drawer.panel();
                              }}}};
    });

// The tip of every control of the toolbar and of every item, pinned or not.
const bool tipLabelsRegistered =
    LabelSurfaces::add(QStringLiteral("hover tips"), [](const AppServices& services) {
        // The shots capture view by reference, so the toolbar and the tip view live in one shared
        // object that the surface keeps.
        struct Tips
        {
            std::shared_ptr<ToolbarController::Headless> bar;
            HoverTipView view;
        };
        auto tips = std::make_shared<Tips>();
        tips->bar = ToolbarController::headless(services);
        QStringList texts;
        for (const ToolbarItemSpec& item : ToolbarItems::all())
            texts << item.help;
        for (const ToolbarControl* control :
             tips->bar->controller->view().findChildren<ToolbarControl*>())
            if (control->hint() && !control->hint()->isEmpty() && !texts.contains(*control->hint()))
                texts << *control->hint();
        for (const DragHandle* handle : tips->bar->controller->view().findChildren<DragHandle*>())
            if (handle->hint() && !handle->hint()->isEmpty())
                texts << *handle->hint();
        LabelSurface surface{tips, {}};
        HoverTipView& view = tips->view;
        for (const QString& text : texts)
            surface.shots.push_back({text, [&view, text] {
                                         view.set(text);
                                         return static_cast<QWidget*>(&view);
                                     }});
        return surface;
    });

} // namespace

ToolbarController::Headless::~Headless()
{
    // The controller holds a reference to the overlay and must go first.
    controller.reset();
    overlay.reset();
}

std::shared_ptr<ToolbarController::Headless>
ToolbarController::headless(const AppServices& services)
{
    auto bar = std::make_shared<Headless>();
    Clock& clock = services.clock;
    // The overlay gets the time from the given clock, a pointer fixed at (0, 0) and no displays.
    // The clock is captured by reference, so it must outlive the returned toolbar.
    bar->overlay = std::make_unique<OverlayManager>(
        OverlayManager::Creation::headless, services,
        OverlayEnvironment{[&clock] { return clock.now(); }, [] { return QPointF(); },
                           [] { return std::vector<OverlayDisplay>{}; }});
    bar->controller = std::make_unique<ToolbarController>(*bar->overlay, [] {});
    // Shows the panel whatever the stored toolbarVisible says; like any other call, this one
    // writes that setting.
    bar->controller->setVisible(true);
    return bar;
}

ToolbarController::ToolbarController(OverlayManager& overlay, std::function<void()> onExit,
                                     QObject* parent)
    : QObject(parent), overlay_(overlay), panel_(std::make_unique<ToolbarPanel>())
{
    view_ = new ToolbarView(overlay, std::move(onExit), panel_.get());
    applyCaptureVisibility();
    place();
    view_->relayout();
    // The hooks are set after the first placement and layout, so neither step calls
    // snapAfterRotate or windowDidMove while it runs. Once the controller's QObject part is gone,
    // self is null and a late call does nothing.
    QPointer<ToolbarController> self(this);
    view_->onLayoutChange = [self] {
        if (self)
            self->snapAfterRotate();
    };
    panel_->onMoved = [self] {
        if (self)
            self->windowDidMove();
    };
    // Goes straight to the panel and not through setVisible, so launching neither rewrites
    // toolbarVisible nor posts visibilityChanged.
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
    // Only toolbarTopLeft is read for the position; a value under toolbarOrigin is dropped.
    if (settings().contains(SettingKeys::toolbarOrigin))
        settings().remove(SettingKeys::toolbarOrigin);
    if (const auto topLeft = Preferences::toolbarTopLeft(settings())) {
        setFrame(panel_.get(), ToolbarPlacement::storedFrame(*topLeft));
        // The stored corner may lie on a screen that has since gone or shrunk, so the frame is
        // checked at once.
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

// Uses the size the panel has at this moment, so the view must have resized it for the new
// orientation before it calls onLayoutChange.
void ToolbarController::snapAfterRotate()
{
    if (const auto origin = ToolbarPlacement::snapAfterRotate(
            frameOf(panel_.get()), view_->horizontal(), ToolbarPlacement::currentScreens()))
        setOrigin(panel_.get(), *origin);
}

void ToolbarController::windowDidMove()
{
    const Rect frame = frameOf(panel_.get());
    // With y growing upwards the top edge is maxY: a 92 by 400 panel at (100, 300) is stored as
    // (100, 700). The top-left corner still holds when pinning or collapsing changes the length
    // downwards, whereas the bottom edge would not.
    settings().set(SettingKeys::toolbarTopLeft, Point{frame.minX(), frame.maxY()});
    DrawerController& drawer = view_->drawer();
    if (drawer.isShowing())
        drawer.place(frame, view_->horizontal());
}

void ToolbarController::setVisible(bool show)
{
    if (show) {
        // Screens may have changed while the toolbar was hidden, so its position is corrected
        // before it appears.
        keepOnScreen();
        panel_->orderFront();
    } else {
        view_->drawer().hide();
        panel_->orderOut();
    }
    settings().set(SettingKeys::toolbarVisible, show);
    // Posted last, so that observers already find the new state in the panel and in the settings.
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
