#include "Foundation/FloatingWindow.h"

#include <QWidget>

namespace zevrin::FloatingWindow {

namespace {

constexpr const char* hiddenFromCapturesProperty = "zevrinHiddenFromCaptures";

bool hideFromCaptures()
{
    return true;
}

} // namespace

void configure(QWidget* window, Focus focus, Clicks clicks)
{
    Qt::WindowFlags flags = Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint;
    if (focus == Focus::never) {
        flags |= Qt::Tool | Qt::X11BypassWindowManagerHint | Qt::WindowDoesNotAcceptFocus;
        window->setAttribute(Qt::WA_ShowWithoutActivating);
    } else {
        flags |= Qt::Dialog;
    }
    if (clicks == Clicks::passThrough) {
        flags |= Qt::WindowTransparentForInput;
        window->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    window->setWindowFlags(flags);
    window->setAttribute(Qt::WA_TranslucentBackground);
}

void show(QWidget* window, int level)
{
    (void)level;
    window->setProperty(hiddenFromCapturesProperty, hideFromCaptures());
    window->show();
    window->raise();
}

bool isHiddenFromCaptures(const QWidget* window)
{
    return window->property(hiddenFromCapturesProperty).toBool();
}

} // namespace zevrin::FloatingWindow
