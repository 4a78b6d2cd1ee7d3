/*
 * Gives top-level windows the flags of a notice or a dialog, then shows them. `present` stores the
 * capture mark as a property on the window itself, and `isHiddenFromCaptures` reads it back,
 * giving false for a window that was never presented.
 */
#include "Foundation/BrandPanels.h"

#include <QWidget>

namespace zevrin::BrandPanels {

namespace {

constexpr const char* hiddenFromCapturesProperty = "zevrinHiddenFromCaptures";

bool hideFromCaptures()
{
    return true;
}

} // namespace

void makeNotice(QWidget* window, int level, Input input)
{
    (void)level;
    // Changing the flags hides a window that is already visible, so this belongs before `present`.
    window->setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint |
                           Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
    window->setAttribute(Qt::WA_TranslucentBackground);
    window->setAttribute(Qt::WA_ShowWithoutActivating);
    if (input == Input::passesClicks)
        window->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void makeDialog(QWidget* window, int level)
{
    (void)level;
    window->setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    window->setAttribute(Qt::WA_TranslucentBackground);
}

void present(QWidget* window)
{
    // Set before `show`, so code that asks while the window appears already gets the answer for
    // this showing.
    window->setProperty(hiddenFromCapturesProperty, hideFromCaptures());
    window->show();
    window->raise();
}

bool isHiddenFromCaptures(const QWidget* window)
{
    return window->property(hiddenFromCapturesProperty).toBool();
}

} // namespace zevrin::BrandPanels
