#include "Platform/X11/RecordedWindows.h"

#include <QApplication>
#include <QVariant>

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

} // namespace

void RecordedWindows::setWindowIdentifier(QWidget* window, const QString& id)
{
    if (window)
        window->setProperty(identifierProperty, id);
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
