#pragma once
// Which of the application's own windows appear in screen captures. Every top-level window has
// a sharing type: read-only (the default: it can be captured) or none (it is kept out of every
// capture the application makes, as the toolbar is while "hideToolbarInRecordings" is on). A
// window may also carry a window identifier; the windows whose identifier is
// RecordedWindows::identifier are the application's windows that stay visible in its own
// recordings, which otherwise leave every window of the application out.
//
// Both marks live on the widget itself (as properties), so they come and go with the window.
// Only the application's own captures honour them; other programs' recorders cannot be told.
//
// A recording's capture thread needs the same answer for every frame, and a window of ours must
// be known before its first frame on screen. Once follow() ran, an application-wide event filter
// takes the list again whenever a top-level window gets its X window or is about to be shown
// (the toolkit sends the show event before it maps the window) and whenever a mark changes;
// followed() hands that list to any thread, and its generation tells a grab that started before
// a change from one that started after it.
//
// Main thread only, except followed().

#include <QString>
#include <QWidget>

#include <cstdint>
#include <vector>

namespace zevrin {

enum class SharingType { none, readOnly };

class RecordedWindows
{
public:
    static inline const QString identifier = QStringLiteral("net.zevrin.recorded");

    static void setWindowIdentifier(QWidget* window, const QString& id);
    static QString windowIdentifier(const QWidget* window);

    static void setSharingType(QWidget* window, SharingType type);
    static SharingType sharingType(const QWidget* window);

    // X window ids of the application's top-level windows that exist natively, in no
    // particular order.
    static std::vector<std::uint32_t> ownWindowIds();
    // Those of them that carry `identifier`.
    static std::vector<std::uint32_t> recordedWindowIds();
    // Those of them whose sharing type is none.
    static std::vector<std::uint32_t> unsharedWindowIds();

    // The application's windows as last followed, sorted.
    struct Followed
    {
        // Greater after every change; 0 before follow() first ran.
        std::uint64_t generation = 0;
        std::vector<std::uint32_t> recorded; // carry `identifier`
        std::vector<std::uint32_t> others;   // every other window of ours
    };
    // Starts following the application's windows and takes the list now; later calls only take
    // it again. Needs the application object.
    static void follow();
    // Any thread.
    static Followed followed();
};

} // namespace zevrin
