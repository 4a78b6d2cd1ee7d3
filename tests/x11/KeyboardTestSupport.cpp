/*
 * Injects key events through XTest, so they take the server's normal input path, grabs included,
 * and records what a focused Qt window receives. Callers give keysyms, which are translated to
 * keycodes for each event.
 */
#include "KeyboardTestSupport.h"

#include "Platform/X11/X11.h"
#include "X11TestSupport.h"

#include <QTest>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

namespace zevrin::test {

namespace {
xcb_keycode_t keycodeOf(std::uint32_t keysym)
{
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(X11::connection());
    X11::Reply<xcb_keycode_t> codes(xcb_key_symbols_get_keycode(symbols, keysym));
    xcb_key_symbols_free(symbols);
    // A keysym may sit on several keys; the first is used, and 0 means there is none.
    return codes ? codes.get()[0] : 0;
}
} // namespace

void fakeKey(std::uint32_t keysym, bool press)
{
    xcb_test_fake_input(X11::connection(), press ? XCB_KEY_PRESS : XCB_KEY_RELEASE,
                        keycodeOf(keysym), XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(X11::connection());
}

void tapChord(const std::vector<std::uint32_t>& keysyms)
{
    for (std::uint32_t key : keysyms) {
        fakeKey(key, true);
        QTest::qWait(10);
    }
    // The modifiers stay down until the main key is up: Ctrl, Alt, D is released as D, Alt, Ctrl.
    for (auto it = keysyms.rbegin(); it != keysyms.rend(); ++it) {
        fakeKey(*it, false);
        QTest::qWait(10);
    }
}

KeyCatcher::KeyCatcher()
{
    setWindowTitle(QStringLiteral("key catcher"));
    resize(200, 120);
}

bool KeyCatcher::showFocused()
{
    show();
    activateWindow();
    raise();
    return waitFor([this] { return isActiveWindow(); });
}

void KeyCatcher::keyPressEvent(QKeyEvent* event)
{
    pressed.push_back(event->key() | static_cast<int>(event->modifiers()));
}

} // namespace zevrin::test
