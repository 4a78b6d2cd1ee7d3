#include "Foundation/Panels/BrandPanels.h"

#include "Foundation/Preferences.h"
#include "Foundation/SettingKeys.h"
#include "Platform/X11/FloatingWindow.h"
#include "Platform/X11/RecordedWindows.h"
#include "Platform/X11/WindowLevels.h"

#include <QCursor>
#include <QGuiApplication>
#include <QRegion>
#include <QScreen>
#include <QWidget>

namespace zevrin::BrandPanels {

namespace {
// Main thread, as every window is.
const UserDefaults*& presentedSettings()
{
    static const UserDefaults* settings = nullptr;
    return settings;
}
} // namespace

void makeNotice(QWidget* window, int level, Input input)
{
    // Override-redirect: the window manager never gives it the focus or a frame.
    FloatingWindow::make(window, level);
    window->setWindowFlag(Qt::WindowDoesNotAcceptFocus);
    FloatingWindow::followPaintedShape(window);
    if (input == Input::passesClicks) {
        window->setAttribute(Qt::WA_TransparentForMouseEvents);
        // An empty input shape lets every click through to the window beneath.
        FloatingWindow::setInputRegion(window, QRegion());
    }
}

void makeDialog(QWidget* window, int level)
{
    // Override-redirect like every window at these levels: a managed window would be stacked by
    // the window manager, below the overlay panels, and the user could neither see nor answer
    // it. It borrows the keyboard through KeyboardFocus while it shows.
    FloatingWindow::make(window, level);
    FloatingWindow::followPaintedShape(window);
}

void setSettings(const UserDefaults* settings)
{
    presentedSettings() = settings;
}

void present(QWidget* window)
{
    const UserDefaults* settings = presentedSettings();
    const bool hidden = settings != nullptr ? Preferences::hideToolbarInRecordings(*settings)
                                            : SettingKeys::hideToolbarInRecordings.fallback;
    RecordedWindows::setSharingType(window, hidden ? SharingType::none : SharingType::readOnly);
    window->show();
    WindowLevels::shared().raise(window);
}

QRect dialogArea()
{
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (screen == nullptr)
        screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->availableGeometry() : QRect();
}

} // namespace zevrin::BrandPanels
