/*
 * Asks for camera and microphone access and hands the caller a single yes or no. ask() wraps
 * allow(): while the status is undecided it first moves the setup and the webcam bubble out of the
 * way, then brings them back on the answer, or after a timeout if that comes earlier. allow()
 * settles a known status at once and sends an undecided one to the system, and blocked() tells the
 * user how to lift a refusal. The callbacks check that the controller still exists, but the
 * caller's answer is delivered either way.
 */
#include "Recorder/RecorderController.h"

#include "Foundation/Localization/L10n.h"
#include "Platform/Runtime/Log.h"

#include <QGuiApplication>
#include <QPointer>

namespace zevrin {

namespace {

std::string yesNo(bool value)
{
    return value ? "true" : "false";
}

} // namespace

void RecorderController::ask(CaptureDevices::Kind kind, const QString& name,
                             std::function<void(bool)> answer)
{
    // Read before the request, because the status may have changed by the time the answer arrives.
    // The completion uses this copy to undo only what was moved here.
    const bool prompting = parts_.permissions->status(kind) == CapturePermissions::Status::notAsked;
    QPointer<RecorderController> self(this);
    std::optional<Clock::Handle> comeBack;
    if (prompting) {
        // The system's question must not sit under our panels. A camera question closes the
        // bubble outright: its preview would open the camera being asked about.
        parts_.setup->orderOut();
        if (kind == CaptureDevices::Kind::camera)
            parts_.webcam->close();
        else
            parts_.webcam->setHidden(true);
        // The setup comes back even while the question stays open.
        comeBack = services_.clock.after(promptReturnSeconds, this, [self] {
            if (self)
                self->bringSetupBack();
        });
    }
    allow(kind, name, [self, prompting, comeBack, answer = std::move(answer)](bool granted) {
        if (self) {
            if (comeBack)
                self->services_.clock.cancel(*comeBack);
            // Done before answer(), so the setup is back by the time the caller acts on the
            // result.
            if (prompting)
                self->bringSetupBack();
        }
        answer(granted);
    });
}

void RecorderController::bringSetupBack()
{
    // The timer may fire after the choosing is over; the setup must not reappear over a countdown
    // or a recording.
    if (state_ != State::choosing)
        return;
    parts_.setup->orderFront();
    parts_.webcam->setHidden(false);
}

void RecorderController::allow(CaptureDevices::Kind kind, const QString& name,
                               std::function<void(bool)> answer)
{
    using Status = CapturePermissions::Status;
    const std::string word = name.toStdString();
    Log::debug("recorder: " + word + " permission " +
               std::to_string(static_cast<int>(parts_.permissions->status(kind))) +
               " (0 ask, 1 restricted, 2 denied, 3 allowed)");
    switch (parts_.permissions->status(kind)) {
    // For a settled status the answer runs before allow() returns, so a caller must be ready for
    // it straight away.
    case Status::allowed:
        answer(true);
        return;
    case Status::restricted:
    case Status::denied:
        blocked(kind, name);
        answer(false);
        return;
    case Status::notAsked:
        break;
    }
    Log::debug("recorder: asking for the " + word + ", active " +
               yesNo(QGuiApplication::applicationState() == Qt::ApplicationActive));
    QPointer<RecorderController> self(this);
    parts_.permissions->request(
        kind, [self, kind, name, word, answer = std::move(answer)](bool granted) {
            Log::debug("recorder: " + word + " asked, answer " + yesNo(granted));
            if (!granted && self)
                self->blocked(kind, name);
            answer(granted);
        });
}

void RecorderController::blocked(CaptureDevices::Kind kind, const QString& name)
{
    const bool camera = kind == CaptureDevices::Kind::camera;
    QString title = L10n::text(QStringLiteral("The %@ is blocked for Zevrin"));
    title.replace(QStringLiteral("%@"), name);
    // The click may come after the permissions object has gone. A weak reference does not keep it
    // alive, and the click then does nothing.
    const std::weak_ptr<CapturePermissions> permissions = parts_.permissions;
    parts_.toast(Notice{
        title,
        L10n::text(QStringLiteral("Click to open System Settings, turn on Zevrin, then switch it "
                                  "on again.")),
        camera ? QStringLiteral("video.slash") : QStringLiteral("mic.slash"), noticeSeconds,
        screenUnderPointer(), 0, [permissions, kind] {
            if (const auto live = permissions.lock())
                live->openPrivacySettings(kind);
        }});
}

} // namespace zevrin
