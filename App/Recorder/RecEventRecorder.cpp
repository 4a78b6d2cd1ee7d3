#include "Recorder/RecEventRecorder.h"

#include "Export/RecEventLog.h"
#include "Platform/Graphics/ScreenSpace.h"
#include "Platform/Runtime/Log.h"
#include "Platform/X11/FloatingWindow.h"
#include "Platform/X11/RecordedWindows.h"
#include "Platform/X11/TapConnection.h"

#include <QApplication>
#include <QCursor>
#include <QFile>
#include <QWidget>

namespace zevrin {

namespace {

// Keys that only change what other keys do (Shift, Ctrl, Alt, Super and the like, and the
// locks): pressed alone they type nothing.
bool isModifierKey(std::uint32_t keysym)
{
    return (keysym >= 0xffe1 && keysym <= 0xffee) || // Shift_L ... Hyper_R, Caps and Shift Lock
           (keysym >= 0xfe01 && keysym <= 0xfe0f) || // ISO level and group shifts and locks
           keysym == 0xff7e ||                       // Mode_switch
           keysym == 0xff7f;                         // Num_Lock
}

// Ctrl+Alt+R, which starts and stops recordings: the press that ends a recording is meant for
// us, not for what is being recorded.
bool isRecordShortcut(const GlobalInput::Event& event)
{
    return event.keysym == RecEventRecorder::recordShortcutKey &&
           (event.modifiers & X11::Modifier::chordMask) ==
               (X11::Modifier::control | X11::Modifier::alt);
}

} // namespace

RecEventRecorder::RecEventRecorder(GlobalInput* input, Sources sources)
    : input_(input), sources_(std::move(sources)), videoTime_([] { return std::nullopt; })
{
    if (!sources_.pointer)
        sources_.pointer = [] { return ScreenSpace::current().fromQt(QPointF(QCursor::pos())); };
    if (!sources_.onControls)
        sources_.onControls = &RecEventRecorder::onControls;
    if (sources_.folder.empty())
        sources_.folder = RecEventLog::folder();
}

RecEventRecorder::~RecEventRecorder() = default;

void RecEventRecorder::start(Rect area, VideoTime videoTime)
{
    stop();
    area_ = area;
    videoTime_ = videoTime ? std::move(videoTime) : VideoTime([] { return std::nullopt; });
    events_.clear();
    lastMove_.reset();
    if (input_ == nullptr)
        return;
    // The watch's handler reaches the log only while the watch is held, which ends with it.
    watch_ = input_->watch([this](const GlobalInput::Event& event) { note(event); });
}

void RecEventRecorder::stop()
{
    watch_.reset();
}

void RecEventRecorder::note(const GlobalInput::Event& event)
{
    const std::optional<double> t = videoTime_();
    if (!t || !(*t >= 0))
        return;
    const Point p = sources_.pointer();
    const bool move = event.kind == GlobalInput::Event::Kind::move;
    const auto tooSoonOrNear = [&] {
        return lastMove_ &&
               (*t - lastMove_->t < moveSeconds || distance(p, lastMove_->p) < moveDistance);
    };
    // Before the window scan, so dropped moves cost nothing.
    if (move && tooSoonOrNear())
        return;
    if (!area_.contains(p) || sources_.onControls(p))
        return;
    std::string kind;
    switch (event.kind) {
    case GlobalInput::Event::Kind::leftDown:
        kind = "L";
        break;
    case GlobalInput::Event::Kind::rightDown:
        kind = "R";
        break;
    case GlobalInput::Event::Kind::move:
        lastMove_ = LastMove{*t, p};
        kind = "M";
        break;
    case GlobalInput::Event::Kind::keyDown:
        if (event.repeat || isModifierKey(event.keysym) || isRecordShortcut(event))
            return;
        kind = "K";
        break;
    case GlobalInput::Event::Kind::otherDown:
        return;
    }
    events_.push_back(RecEvents::Event{kind, *t, p.x - area_.minX(), area_.maxY() - p.y});
}

void RecEventRecorder::save(const QString& video)
{
    stop();
    if (events_.empty())
        return;
    RecEvents log;
    const std::filesystem::path path(QFile::encodeName(video).toStdString());
    log.video = path.filename().string();
    log.area = RecEvents::Area{area_.width(), area_.height()};
    log.events = events_;
    const std::size_t count = events_.size();
    events_.clear();
    if (RecEventLog::write(log, path, sources_.folder))
        Log::debug("recorder: " + std::to_string(count) + " events for auto zoom");
}

bool RecEventRecorder::onControls(Point p)
{
    const ScreenSpace space = ScreenSpace::current();
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible() || !(window->windowOpacity() > 0))
            continue;
        if (window->testAttribute(Qt::WA_TransparentForMouseEvents) ||
            window->windowFlags().testFlag(Qt::WindowTransparentForInput))
            continue;
        const std::optional<QRegion> input = FloatingWindow::inputRegion(window);
        if (input && input->isEmpty())
            continue;
        if (RecordedWindows::windowIdentifier(window) == RecordedWindows::identifier)
            continue;
        if (space.fromQt(QRectF(window->frameGeometry())).contains(p))
            return true;
    }
    return false;
}

} // namespace zevrin
