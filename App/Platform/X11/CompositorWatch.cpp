#include "Platform/X11/CompositorWatch.h"

#include "Platform/X11/X11.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>

#include <string>
#include <xcb/xfixes.h>

#include <X11/Xlib.h>

namespace zevrin {

// Hears XFixes selection events on Qt's connection; they go on to Qt as well, which watches the
// same selection for itself.
class CompositorWatch::Filter : public QAbstractNativeEventFilter
{
public:
    Filter(CompositorWatch& watch, std::uint8_t eventBase, xcb_atom_t selection)
        : watch_(watch), eventBase_(eventBase), selection_(selection)
    {
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != eventBase_ + XCB_XFIXES_SELECTION_NOTIFY)
            return false;
        const auto* notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t*>(event);
        if (notify->selection == selection_)
            emit watch_.changed();
        return false;
    }

private:
    CompositorWatch& watch_;
    std::uint8_t eventBase_;
    xcb_atom_t selection_;
};

CompositorWatch& CompositorWatch::shared()
{
    static auto* watch = new CompositorWatch; // lives for the whole run, as its filter
    return *watch;
}

CompositorWatch::CompositorWatch()
{
    xcb_connection_t* c = X11::connection();
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!c || !x11 || !x11->display())
        return;
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(c, &xcb_xfixes_id);
    if (!extension || !extension->present)
        return;
    // The version must be agreed on before the extension's requests; Qt has done so on this
    // connection already, and asking again is harmless.
    X11::Reply<xcb_xfixes_query_version_reply_t> version(xcb_xfixes_query_version_reply(
        c, xcb_xfixes_query_version(c, XCB_XFIXES_MAJOR_VERSION, XCB_XFIXES_MINOR_VERSION),
        nullptr));
    if (!version)
        return;
    const std::string name = "_NET_WM_CM_S" + std::to_string(XDefaultScreen(x11->display()));
    const xcb_atom_t selection = X11::atom(name.c_str());
    xcb_xfixes_select_selection_input(c, X11::rootWindow(), selection,
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    xcb_flush(c);
    QCoreApplication::instance()->installNativeEventFilter(
        new Filter(*this, extension->first_event, selection));
}

} // namespace zevrin
