#pragma once
// The nine Ctrl+Alt+letter shortcuts that work in every program: drawing on and off, clear,
// screenshot, hide ink, toolbar, undo, laser, text grab and recording. Registered once at launch
// through the hot-key registry; a shortcut another program holds exclusively is reported in a
// toast two seconds later. Commands whose owner has not landed yet (toolbar, recorder) are
// registered so the chord is ours, and only logged.
//
// Main thread only.

#include <QObject>

#include <cstdint>
#include <string>
#include <vector>

namespace zevrin {

class OverlayManager;

class GlobalShortcuts : public QObject
{
public:
    struct Row
    {
        std::uint32_t id;
        char letter;
    };
    // In registration order, with their ids.
    static const std::vector<Row>& rows();

    explicit GlobalShortcuts(OverlayManager& overlay, QObject* parent = nullptr);
    ~GlobalShortcuts() override;

    void registerHotkeys();
    // Runs the command of a shortcut id, as pressing it would.
    void run(std::uint32_t id);

private:
    OverlayManager& overlay_;
    bool registered_ = false;
};

} // namespace zevrin
