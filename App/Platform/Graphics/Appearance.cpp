/*
 * Keeps a single cached light-or-dark answer and works it out again when something it depends on
 * may have moved. `resolve` asks the sources in order, `refresh` stores the answer and tells
 * listeners only on a flip, and the portal's signal, a palette change and `apply` all end in
 * `refresh`. Nothing passes a new value along: each trigger just causes the sources to be asked
 * again.
 */
#include "Platform/Graphics/Appearance.h"

#include "Platform/Settings/UserDefaults.h"

#include <QApplication>
#include <QDBusMessage>
#include <QDBusReply>
#include <QEvent>
#include <QPalette>
#include <QWidget>

namespace zevrin {

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString portalInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearanceGroup = QStringLiteral("org.freedesktop.appearance");
const QString colorSchemeKey = QStringLiteral("color-scheme");

// The older Read method wraps the value in one more variant than ReadOne; take off as many
// layers as there are.
std::optional<std::uint32_t> schemeFrom(QVariant v)
{
    while (v.metaType() == QMetaType::fromType<QDBusVariant>())
        v = v.value<QDBusVariant>().variant();
    const int type = v.metaType().id();
    // Only integers count: a portal that answers with text or a boolean is treated as having no
    // preference.
    if (type != QMetaType::UInt && type != QMetaType::Int)
        return std::nullopt;
    bool ok = false;
    const uint value = v.toUInt(&ok);
    return ok ? std::optional<std::uint32_t>(value) : std::nullopt;
}

bool paletteIsDark()
{
    // Lightness runs from 0 to 255, so 127 is dark and 128 is light.
    return QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
}

} // namespace

Appearance::Appearance(Sources sources, QObject* parent)
    : QObject(parent), sources_(std::move(sources))
{
    if (qApp)
        qApp->installEventFilter(this);
    // The first answer is stored without emitting `changed`, since nobody can be connected yet.
    dark_ = resolve();
}

Appearance& Appearance::shared()
{
    static Appearance* appearance = [] {
        auto* a = new Appearance(Sources{
            [] { return static_cast<int>(UserDefaults::standard().get(Appearance::themeKey)); },
            [] { return prefersDark(readPortalColorScheme(QDBusConnection::sessionBus())); },
        });
        a->watchPortal(QDBusConnection::sessionBus());
        return a;
    }();
    return *appearance;
}

bool Appearance::isDark()
{
    return shared().dark();
}

void Appearance::apply()
{
    shared().refresh();
}

bool Appearance::resolve() const
{
    const int theme = sources_.theme ? sources_.theme() : 0;
    if (theme == static_cast<int>(Theme::light))
        return false;
    if (theme == static_cast<int>(Theme::dark))
        return true;
    if (sources_.systemPrefersDark) {
        // This tests whether there is an answer, not what it is: a system that prefers light
        // yields false and must return here rather than fall through to the palette.
        if (const auto system = sources_.systemPrefersDark())
            return *system;
    }
    return paletteIsDark();
}

void Appearance::refresh()
{
    const bool now = resolve();
    // `exchange` stores the new answer and hands back the old one, so slots of `changed` that call
    // `dark` already see the new state.
    if (now == dark_.exchange(now))
        return;
    emit changed(now);
    for (QWidget* w : QApplication::allWidgets())
        w->update();
}

std::optional<std::uint32_t> Appearance::readPortalColorScheme(const QDBusConnection& bus,
                                                               int timeoutMs)
{
    if (!bus.isConnected())
        return std::nullopt;
    for (const char* method : {"ReadOne", "Read"}) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            portalService, portalPath, portalInterface, QString::fromLatin1(method));
        call << appearanceGroup << colorSchemeKey;
        const QDBusMessage reply = bus.call(call, QDBus::Block, timeoutMs);
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
            return schemeFrom(reply.arguments().front());
        // Only an old portal without ReadOne is worth a second question; no portal at all,
        // a timeout or an unknown key is not.
        if (reply.errorName() != QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"))
            return std::nullopt;
    }
    return std::nullopt;
}

std::optional<bool> Appearance::prefersDark(std::optional<std::uint32_t> colorScheme)
{
    // An empty optional equals neither number, so no answer and 0 both end up as no preference.
    if (colorScheme == 1u)
        return true;
    if (colorScheme == 2u)
        return false;
    return std::nullopt;
}

bool Appearance::watchPortal(QDBusConnection bus)
{
    if (!bus.isConnected())
        return false;
    return bus.connect(portalService, portalPath, portalInterface, QStringLiteral("SettingChanged"),
                       this, SLOT(portalSettingChanged(QString, QString, QDBusVariant)));
}

void Appearance::portalSettingChanged(const QString& group, const QString& key, const QDBusVariant&)
{
    // The portal signals other settings here too. The value carried is ignored, because a fixed
    // theme must still win over the system, and `resolve` keeps that order.
    if (group == appearanceGroup && key == colorSchemeKey)
        refresh();
}

bool Appearance::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange)
        refresh();
    return QObject::eventFilter(watched, event);
}

} // namespace zevrin
