#pragma once
// The anonymous daily usage ping, and the install id and system text that feedback sends along.
//
// At most one ping succeeds per UTC day: only a 2xx answer writes the day into "lastPingDay", so
// a failed ping is simply tried again at the next call. Nothing is sent while the build names no
// web host, and the ping never shows or logs anything (the install id above all).
// Main thread only; the request itself runs in the network access object's own time.

#include <QDateTime>
#include <QString>

#include <functional>

namespace zevrin {
class ManagedStore;
class UserDefaults;
} // namespace zevrin

namespace zevrin::Telemetry {

inline constexpr int timeoutSeconds = 20;

// The usage-statistics setting is on and no administrator turned it off.
bool enabled();
// "Linux " and the kernel's major.minor.patch numbers, always three.
QString osText();
// The install id: 32 lower-case hexadecimal characters, made and stored on first use.
QString installId();
// Posts the ping at most once per UTC day; never reports a failure.
void sendDaily();
// The same; `done` runs once the ping is over (or was not due), with true when this call's ping
// was answered with a 2xx status.
void sendDaily(std::function<void(bool sent)> done);

// The system text for a kernel release such as "6.1.0-13-amd64".
QString osTextFor(const QString& kernelRelease);
// "yyyy-MM-dd" of `when` in UTC.
QString utcDay(const QDateTime& when);

// The settings store (the install id and the last ping's day), the managed store (an
// administrator's veto) and the current time. The application sets its own at start; until then, or
// with no stores, nothing is enabled, no id is made and nothing is sent. The stores must outlive
// their use here or be taken back with an empty environment.
struct Environment
{
    UserDefaults* settings = nullptr;
    const ManagedStore* managed = nullptr;
    std::function<QDateTime()> now;
};
void setEnvironment(Environment environment);

} // namespace zevrin::Telemetry
