#include "Platform/X11/RecordedWindows.h"

#include "Platform/Runtime/ThreadAnnotations.h"

#include <QApplication>
#include <QEvent>
#include <QVariant>

#include <algorithm>

namespace zevrin {

namespace {

constexpr const char* identifierProperty = "zevrinWindowIdentifier";
constexpr const char* sharingProperty = "zevrinSharingType";

template <class Keep> std::vector<std::uint32_t> idsWhere(Keep keep)
{
    std::vector<std::uint32_t> out;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        // Windows that were never created natively have no X id and cannot be on screen.
        if (w->internalWinId() != 0 && keep(w))
            out.push_back(static_cast<std::uint32_t>(w->internalWinId()));
    }
    return out;
}

std::vector<std::uint32_t> sorted(std::vector<std::uint32_t> ids)
{
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

// The list as last taken, for every thread.
struct Published
{
    Mutex mutex;
    RecordedWindows::Followed list ZEVRIN_GUARDED_BY(mutex);
};

Published& published()
{
    static Published p;
    return p;
}

// Main thread: whether follow() installed the filter.
bool following = false;

// Takes the list again; published only when it changed, so a grab is not done again for
// nothing.
void takeList()
{
    std::vector<std::uint32_t> recorded, others;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->internalWinId() == 0)
            continue;
        const auto id = static_cast<std::uint32_t>(w->internalWinId());
        (RecordedWindows::windowIdentifier(w) == RecordedWindows::identifier ? recorded : others)
            .push_back(id);
    }
    recorded = sorted(std::move(recorded));
    others = sorted(std::move(others));
    Published& p = published();
    MutexLock lock(p.mutex);
    if (p.list.generation != 0 && p.list.recorded == recorded && p.list.others == others)
        return;
    p.list.recorded = std::move(recorded);
    p.list.others = std::move(others);
    ++p.list.generation;
}

// Sees every event of the main thread's objects: a top-level window that got its X window or
// is about to be mapped, or lost its X window.
class WindowWatcher final : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if ((type == QEvent::Show || type == QEvent::WinIdChange) && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->isWindow())
            takeList();
        return false;
    }
};

} // namespace

void RecordedWindows::follow()
{
    if (!following && qApp) {
        following = true;
        qApp->installEventFilter(new WindowWatcher(qApp));
    }
    takeList();
}

RecordedWindows::Followed RecordedWindows::followed()
{
    Published& p = published();
    MutexLock lock(p.mutex);
    return p.list;
}

void RecordedWindows::setWindowIdentifier(QWidget* window, const QString& id)
{
    if (!window)
        return;
    window->setProperty(identifierProperty, id);
    if (following)
        takeList();
}

QString RecordedWindows::windowIdentifier(const QWidget* window)
{
    return window ? window->property(identifierProperty).toString() : QString();
}

void RecordedWindows::setSharingType(QWidget* window, SharingType type)
{
    if (window)
        window->setProperty(sharingProperty, type == SharingType::none ? 0 : 1);
}

SharingType RecordedWindows::sharingType(const QWidget* window)
{
    if (!window)
        return SharingType::readOnly;
    const QVariant v = window->property(sharingProperty);
    return v.isValid() && v.toInt() == 0 ? SharingType::none : SharingType::readOnly;
}

std::vector<std::uint32_t> RecordedWindows::ownWindowIds()
{
    return idsWhere([](QWidget*) { return true; });
}

std::vector<std::uint32_t> RecordedWindows::recordedWindowIds()
{
    return idsWhere([](QWidget* w) { return windowIdentifier(w) == identifier; });
}

std::vector<std::uint32_t> RecordedWindows::unsharedWindowIds()
{
    return idsWhere([](QWidget* w) { return sharingType(w) == SharingType::none; });
}

} // namespace zevrin
