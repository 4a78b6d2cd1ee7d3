// The overlay's two commands that read the screen: screenshots and text grab. Both flows live
// in their own classes; the manager hands them its state through hooks.

#include "Overlay/InkCanvasView.h"
#include "Overlay/OverlayManager.h"
#include "Overlay/OverlayPanel.h"
#include "Platform/Runtime/Log.h"
#include "Platform/X11/ScreenGrabber.h"
#include "Platform/X11/ToolkitSync.h"

#include <QWindow>

namespace zevrin {

void OverlayManager::takeScreenshot()
{
    if (!screenshots_) {
        Screenshots::Hooks hooks;
        hooks.finishPendingInk = [this] {
            finishPendingInk();
            // The capture reads the screen on another connection, at once: what the commit
            // changed must be painted, the panels' shapes cut to it and both be on the server.
            // Bounded as the grab is: a server that does not answer (another client holds a
            // server grab) makes the grab time out and say so, not freeze the app.
            for (const auto& [number, entry] : entries())
                entry.panel->showPendingInk();
            if (!X11::syncToolkit(ScreenGrabber::defaultDeadline()))
                Log::error("screenshot: the X server did not answer in time");
        };
        hooks.screenUnderMouse = [this] { return screenUnderMouse(); };
        hooks.inkHidden = [this] { return inkHidden(); };
        hooks.overlayWindowIds = [this] { return overlayWindowIDs(); };
        hooks.showCaptureError = [this](const std::exception& error, const QString& doing) {
            showCaptureError(error, doing, services_.toast);
        };
        screenshots_ =
            std::make_unique<Screenshots>(std::move(hooks), services_.clock, services_.toast);
    }
    screenshots_->takeScreenshot();
}

TextGrab& OverlayManager::textGrab()
{
    if (!textGrab_) {
        TextGrab::Hooks hooks;
        hooks.tool = [this] { return tool(); };
        hooks.setTool = [this](Tool t) { setTool(t); };
        hooks.drawMode = [this] { return drawMode(); };
        hooks.setDrawMode = [this](bool on) { setDrawMode(on); };
        hooks.showCaptureError = [this](const std::exception& error, const QString& doing) {
            showCaptureError(error, doing, services_.toast);
        };
        textGrab_ = std::make_unique<TextGrab>(std::move(hooks), services_.clock, services_.toast);
    }
    return *textGrab_;
}

void OverlayManager::startTextGrab()
{
    textGrab().start();
}

void OverlayManager::cancelTextGrab()
{
    if (textGrab_)
        textGrab_->cancel();
}

void OverlayManager::finishTextGrab(const Rect& rect, InkCanvasView* canvas)
{
    QScreen* screen = nullptr;
    if (canvas && canvas->window() && canvas->window()->windowHandle())
        screen = canvas->window()->windowHandle()->screen();
    textGrab().finish(QRectF(rect.origin.x, rect.origin.y, rect.size.width, rect.size.height),
                      screen);
}

} // namespace zevrin
