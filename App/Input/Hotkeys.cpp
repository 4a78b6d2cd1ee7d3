/*
 * Turns Ctrl+Alt chords into actions, and detects a hold of Ctrl and Alt with nothing else
 * pressed. A registration enters the tap thread with `sync`, grabs the chord or falls back to raw
 * key events, then stores the action on the main thread. A press goes the other way: `handle`
 * finds the chord's id and queues it, and the action is looked up when that call runs. For a hold,
 * `poll` reads the keyboard, `tick` decides, and `callMain` and `deliver` bring begin and end to
 * the main thread.
 */
#include "Input/Hotkeys.h"

#include "Foundation/AppServices.h"
#include "Foundation/Localization/L10n.h"
#include "Foundation/Panels/Toast.h"
#include "Platform/Runtime/Log.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QStringList>

namespace zevrin {

namespace {
// `chordName` spells this chord out by hand, so the two must change together.
constexpr std::uint16_t controlAlt = X11::Modifier::control | X11::Modifier::alt;
}

HotkeyCenter& HotkeyCenter::shared()
{
    // Its notes are timed like the tap thread's timers, on the application's clock.
    TapThread& taps = TapThread::shared();
    static HotkeyCenter instance(taps, taps.clock());
    return instance;
}

HotkeyCenter::HotkeyCenter(TapThread& taps, Clock& clock) : taps_(taps), clock_(clock)
{
    showNote = [](const QString& title, const QString& detail) {
        QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
        // A pointer outside all screens gives null, which is still passed on; the note is dropped
        // only when there is no screen at all.
        if (screen == nullptr && QGuiApplication::screens().isEmpty())
            return;
        Toast::shared().show(title, detail, QStringLiteral("keyboard"), noteShownSeconds, screen);
    };
}

HotkeyCenter::~HotkeyCenter()
{
    // The tap thread's handler captures `this`, so it has to be removed before the members go.
    unregisterAll();
}

QString HotkeyCenter::letter(std::uint32_t keysym)
{
    // A letter's keysym is its ASCII code: 'd' is 100, and 100 - 97 + 65 = 68 is 'D'.
    if (keysym >= 'a' && keysym <= 'z')
        return QString(QChar(static_cast<char16_t>(keysym - 'a' + 'A')));
    if (keysym >= 'A' && keysym <= 'Z')
        return QString(QChar(static_cast<char16_t>(keysym)));
    return QStringLiteral("#") + QString::number(keysym);
}

QString HotkeyCenter::chordName(std::uint32_t keysym)
{
    return QStringLiteral("Ctrl+Alt+") + letter(keysym);
}

bool HotkeyCenter::registerControlOption(std::uint32_t keysym, std::uint32_t id,
                                         std::function<void()> action)
{
    X11::GrabResult exclusive = X11::GrabResult::failed;
    bool sharedWorked = false;
    // `sync` returns after the block has run, so the results captured by reference are settled
    // when the main thread reads them below.
    taps_.sync([&] {
        X11::TapConnection* connection = taps_.connection();
        if (connection == nullptr)
            return;
        // One handler serves all chords; 0 means none is installed yet.
        if (handler_ == 0)
            handler_ = taps_.addHandler([this](const X11::InputEvent& event) { handle(event); });
        // Registering a chord again keeps its grab and only replaces the id.
        if (exclusiveIds_.count(keysym) != 0) {
            exclusiveIds_[keysym] = id;
            exclusive = X11::GrabResult::grabbed;
            return;
        }
        // A chord that is already shared stays shared: the exclusive grab is not tried again.
        if (sharedIds_.count(keysym) != 0) {
            sharedIds_[keysym] = id;
            sharedWorked = true;
            return;
        }
        exclusive = connection->grabKey(keysym, controlAlt);
        if (exclusive == X11::GrabResult::grabbed) {
            exclusiveIds_[keysym] = id;
            return;
        }
        // Only a chord taken by someone else falls back to raw keys; any other failure is final.
        // Raw listening covers the whole keyboard, so it is switched on once for all shared
        // chords.
        if (exclusive == X11::GrabResult::taken &&
            (listeningRaw_ || connection->listenRawKeys(true))) {
            listeningRaw_ = true;
            sharedIds_[keysym] = id;
            sharedWorked = true;
        }
    });
    if (exclusive == X11::GrabResult::grabbed) {
        // A press that arrives before this line does no harm: its id waits in the main thread's
        // queue until this function has returned.
        actions_[id] = std::move(action);
        return true;
    }
    Log::error(chordName(keysym).toStdString() + ": exclusive registration failed (" +
               (exclusive == X11::GrabResult::taken ? "taken by another program" : "no such key") +
               "), trying shared");
    if (sharedWorked) {
        actions_[id] = std::move(action);
        const QString name = chordName(keysym);
        if (std::find(shared_.begin(), shared_.end(), name) == shared_.end())
            shared_.push_back(name);
        queueSharedNote();
        return true;
    }
    // A failure adds no name to the note, but it makes `queueSharedNote` wait longer.
    ++failedCount_;
    queueSharedNote();
    return false;
}

void HotkeyCenter::unregisterAll()
{
    taps_.sync([&] {
        if (X11::TapConnection* connection = taps_.connection()) {
            // The ungrab must name the same modifiers as the grab.
            for (const auto& [keysym, id] : exclusiveIds_)
                connection->ungrabKey(keysym, controlAlt);
            if (listeningRaw_)
                connection->listenRawKeys(false);
        }
        listeningRaw_ = false;
        exclusiveIds_.clear();
        sharedIds_.clear();
        if (handler_ != 0)
            taps_.removeHandler(handler_);
        handler_ = 0;
    });
    // Cleared after the tap thread has let go. A press still queued finds no action and does
    // nothing, and a pending note finds no names and stays hidden.
    actions_.clear();
    shared_.clear();
    failedCount_ = 0;
}

void HotkeyCenter::handle(const X11::InputEvent& event)
{
    // Compared for equality, so Ctrl+Alt+Shift does not fire the shortcut; bits outside
    // `chordMask` are ignored.
    if ((event.modifiers & X11::Modifier::chordMask) != controlAlt)
        return;
    // Each kind of event has its own table, so an exclusive chord that also shows up as a raw
    // press runs its action only once.
    const std::map<std::uint32_t, std::uint32_t>* table = nullptr;
    if (event.kind == X11::InputEvent::Kind::keyPress)
        table = &exclusiveIds_;
    else if (event.kind == X11::InputEvent::Kind::rawKeyPress)
        table = &sharedIds_;
    else
        return;
    const auto found = table->find(event.keysym);
    if (found == table->end())
        return;
    const std::uint32_t id = found->second;
    Dispatch::main(guard_.get(), [this, id] {
        const auto action = actions_.find(id);
        if (action != actions_.end() && action->second)
            action->second();
    });
}

void HotkeyCenter::queueSharedNote()
{
    // The flag stays set until the note's time comes, so registrations made during the wait join
    // the same note.
    if (sharedNoteQueued_)
        return;
    sharedNoteQueued_ = true;
    // Queued first, so that a whole pass of registrations made in one go gets one note.
    Dispatch::main(guard_.get(), [this] {
        // Read after the pass of registrations: a single failure in it moves the note from 2 to
        // 10.5 seconds.
        const double wait = failedCount_ > 0 ? failedNoteSeconds : sharedNoteSeconds;
        clock_.after(wait, guard_.get(), [this] { showSharedNote(); });
    });
}

void HotkeyCenter::showSharedNote()
{
    sharedNoteQueued_ = false;
    if (shared_.empty())
        return;
    QStringList names(shared_.begin(), shared_.end());
    Log::error("shortcuts shared with another app: " +
               names.join(QStringLiteral(", ")).toStdString());
    if (!showNote)
        return;
    QString detail = L10n::text(QStringLiteral("%@ work in Zevrin, but the other app may act on "
                                               "them too. To avoid that, change its shortcuts."));
    detail.replace(QStringLiteral("%@"), names.join(QStringLiteral("  ")));
    showNote(L10n::text(QStringLiteral("These shortcuts are also used by another app")), detail);
}

// ModifierHold

ModifierHold::ModifierHold(std::function<double()> now, MainCalls calls)
    : now_(std::move(now)), calls_(calls)
{
}

ModifierHold::~ModifierHold()
{
    // This may call `onEnd`, so whatever that callback uses must still be alive here.
    stop();
}

void ModifierHold::start(TapThread& taps)
{
    // A restart first removes the old timer and handler, and ends a hold that has begun.
    stop();
    taps_ = &taps;
    taps.sync([this, &taps] {
        X11::TapConnection* connection = taps.connection();
        if (connection == nullptr)
            return;
        modifierCodes_ = connection->modifierKeycodes();
        watching_ = connection->listenRawKeyChanges(true);
        if (watching_) {
            // The event only wakes the detector; `poll` reads the actual state itself.
            handler_ = taps.addHandler([this](const X11::InputEvent& event) {
                const bool raw = event.kind == X11::InputEvent::Kind::rawKeyPress ||
                                 event.kind == X11::InputEvent::Kind::rawKeyRelease;
                if (raw && modifierCodes_.count(event.keycode) != 0)
                    poll();
            });
        }
        // Ctrl and Alt may be down already.
        poll();
    });
}

void ModifierHold::poll()
{
    X11::TapConnection* c = taps_ != nullptr ? taps_->connection() : nullptr;
    if (c == nullptr)
        return;
    HoldInput input;
    const X11::PointerState pointer = c->pointerState();
    input.modifiers = pointer.modifiers;
    // Only a waiting hold needs the keys and buttons; other ticks read the modifiers.
    if ((input.modifiers & X11::Modifier::chordMask) == controlAlt && !isActive_ && !cancelled_) {
        // Modifier keys are left out, or pressing the second Ctrl key during the wait would count
        // as a new key and cancel the hold.
        for (std::uint8_t code : c->keysDown()) {
            if (modifierCodes_.count(code) != 0)
                continue;
            input.keysDown.insert(code);
        }
        input.mouseDown = pointer.anyButtonDown;
    }
    tick(input);
    // While Ctrl and Alt are down the keys and buttons are polled; otherwise a modifier's raw
    // event is what wakes the detector, so an idle desktop costs nothing.
    const bool holding = heldSince_.has_value();
    // Testing `timer_` in both branches keeps repeated polls from adding a second timer or
    // removing one that is gone.
    if (watching_ && !holding && timer_ != 0) {
        taps_->removeTimer(timer_);
        timer_ = 0;
    } else if ((holding || !watching_) && timer_ == 0) {
        timer_ = taps_->addTimer(pollSeconds, [this] { poll(); });
    }
}

bool ModifierHold::polling()
{
    bool running = false;
    // `timer_` belongs to the tap thread, so even this read goes through `sync`.
    if (taps_ != nullptr)
        taps_->sync([&] { running = timer_ != 0; });
    return running;
}

void ModifierHold::stop()
{
    if (taps_ != nullptr) {
        // Returns once the poll has gone: no tick runs after this.
        taps_->sync([this] {
            if (timer_ != 0)
                taps_->removeTimer(timer_);
            timer_ = 0;
            if (handler_ != 0)
                taps_->removeHandler(handler_);
            handler_ = 0;
            if (watching_) {
                if (X11::TapConnection* c = taps_->connection())
                    c->listenRawKeyChanges(false);
            }
            watching_ = false;
        });
        taps_ = nullptr;
    }
    // Bumped after the poll has gone, so no later call can carry the old number. A begin still in
    // the queue is dropped, and then `onEnd` is not called either.
    ++generation_;
    isActive_ = false;
    if (begunOnMain_)
        deliver(Call::end);
}

void ModifierHold::cancel(Cancel which)
{
    // A hold let go of here ends without `onEnd`: the main thread no longer counts it as begun,
    // so the next hold's `onBegin` is delivered.
    if (which == Cancel::alsoRunning)
        begunOnMain_ = false;
    auto apply = [this, which] {
        if (isActive_ && which == Cancel::waiting)
            return;
        // With this cleared, `tick` reports no end when the keys go up; `cancelled_` stops the
        // same press from beginning a second hold.
        isActive_ = false;
        cancelled_ = true;
    };
    if (taps_ == nullptr || calls_ == MainCalls::inPlace)
        apply();
    else
        taps_->perform(apply);
}

void ModifierHold::deliver(Call call)
{
    // The main thread sees begin and end alternate, whatever was queued.
    if ((call == Call::begin) == begunOnMain_)
        return;
    // Set before the callback runs, so a callback that calls `stop` or `cancel` finds the current
    // state.
    begunOnMain_ = call == Call::begin;
    const std::function<void()>& callback = call == Call::begin ? onBegin : onEnd;
    if (callback)
        callback();
}

void ModifierHold::callMain(Call call)
{
    if (calls_ == MainCalls::inPlace) {
        deliver(call);
        return;
    }
    // The number is copied when the call is queued: one queued under 4 is dropped once `stop` has
    // made it 5.
    const std::uint64_t generation = generation_;
    Dispatch::main(guard_.get(), [this, call, generation] {
        if (generation == generation_)
            deliver(call);
    });
}

bool ModifierHold::mayBegin()
{
    // The closure is read on the main thread only, where the caller set it.
    auto ask = [this] { return !canBegin || canBegin(); };
    if (calls_ == MainCalls::inPlace)
        return ask();
    // A main thread too busy to answer in time means no hold. (A test may poll from a thread of
    // its own, without a tap thread: its answer is awaited on the application's clock.)
    Clock& clock = taps_ != nullptr ? taps_->clock() : AppServices::liveClock();
    // The time limit also matters to `stop`, which blocks the main thread until the tap thread is
    // free; without it the two could wait for each other.
    return TapThread::askMain<bool>(clock, canBeginWithinSeconds, ask).value_or(false);
}

void ModifierHold::tick(const HoldInput& input)
{
    const double now = now_();
    if ((input.modifiers & X11::Modifier::chordMask) != controlAlt) {
        heldSince_.reset();
        cancelled_ = false;
        mouseBusy_ = false;
        keysAtStart_.clear();
        // `exchange` reports the end once, and only for a hold that had begun and was not
        // cancelled since.
        if (isActive_.exchange(false))
            callMain(Call::end);
        return;
    }
    if (!heldSince_) {
        heldSince_ = now;
        cancelled_ = false;
        mouseBusy_ = false;
        // Keys already down when the hold starts are tolerated; only later ones cancel it.
        keysAtStart_ = input.keysDown;
    }
    if (isActive_ || cancelled_)
        return;
    // A key released since the start is forgotten, so pressing it again counts as new.
    std::set<std::uint8_t> stillDown;
    for (std::uint8_t code : keysAtStart_) {
        if (input.keysDown.count(code) != 0)
            stillDown.insert(code);
    }
    keysAtStart_ = std::move(stillDown);
    bool newKey = false;
    for (std::uint8_t code : input.keysDown)
        newKey = newKey || keysAtStart_.count(code) == 0;
    if (newKey) {
        cancelled_ = true;
    } else if (input.mouseDown) {
        mouseBusy_ = true;
    } else if (mouseBusy_) {
        mouseBusy_ = false;
        // The wait starts over when the button goes up. With a delay of 0.35, keys held from 10.00
        // and a button released at 10.25 begin the hold at about 10.60.
        heldSince_ = now;
    }
    if (cancelled_ || mouseBusy_)
        return;
    if (now - *heldSince_ < delay)
        return;
    if (!mayBegin()) {
        // A refusal lasts until the keys go up, so `canBegin` is not asked again at every poll.
        cancelled_ = true;
        return;
    }
    // Set before the call, since in place `onBegin` runs inside it and may cancel the hold.
    isActive_ = true;
    callMain(Call::begin);
}

} // namespace zevrin
