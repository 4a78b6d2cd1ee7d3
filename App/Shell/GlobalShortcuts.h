#pragma once
// The nine Ctrl+Alt+letter shortcuts that work in every program: drawing on and off, clear,
// screenshot, hide ink, toolbar, undo, laser, text grab and recording. Registered once at launch
// through the hot-key registry; a shortcut another program holds exclusively is reported in a
// toast two seconds later. The toolbar and the recorder are reached through hooks; an unset hook
// leaves its chord registered but idle.
//
// Every chord is pressed with Ctrl+Alt down, which is also how hold-to-draw begins: a chord
// therefore cancels a hold that is still waiting, and Ctrl+Alt+D during a hold makes its draw
// mode permanent (releasing the keys no longer ends it).
//
// Main thread only.

#include <QObject>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zevrin {

class ModifierHold;
class OverlayManager;

class GlobalShortcuts : public QObject
{
public:
    struct Hooks
    {
        std::function<void()> toggleToolbar;
        std::function<void()> toggleRecorder;
        // The hold-to-draw detector the chords cancel; none without hold-to-draw.
        ModifierHold* hold = nullptr;
    };

    struct Row
    {
        std::uint32_t id;
        char letter;
    };
    // In registration order, with their ids.
    static const std::vector<Row>& rows();

    explicit GlobalShortcuts(OverlayManager& overlay, QObject* parent = nullptr);
    GlobalShortcuts(OverlayManager& overlay, Hooks hooks, QObject* parent = nullptr);
    ~GlobalShortcuts() override;

    void registerHotkeys();

    // Holding Ctrl+Alt draws while the keys are held: the hold begins only with "holdToDraw"
    // on and draw mode off, turns draw mode on as temporary, and its release ends only a
    // temporary draw mode, never one turned on another way. Set before `hold.start()`.
    static void wireHoldToDraw(ModifierHold& hold, OverlayManager& overlay);
    // What pressing a chord does: cancels a waiting hold, then runs the command.
    void pressed(std::uint32_t id);
    // Runs the command of a shortcut id.
    void run(std::uint32_t id);

private:
    OverlayManager& overlay_;
    Hooks hooks_;
    bool registered_ = false;
};

} // namespace zevrin
