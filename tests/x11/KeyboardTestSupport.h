#pragma once
// The real keyboard driven through XTest, and a focused window that records the keys it gets.

#include <QKeyEvent>
#include <QWidget>

#include <cstdint>
#include <vector>

namespace zevrin::test {

namespace Keys {
constexpr std::uint32_t escape = 0xff1b;
constexpr std::uint32_t shiftLeft = 0xffe1;
constexpr std::uint32_t controlLeft = 0xffe3;
constexpr std::uint32_t altLeft = 0xffe9;
constexpr std::uint32_t capsLock = 0xffe5;
} // namespace Keys

void fakeKey(std::uint32_t keysym, bool press);
// Presses the keys in order, then releases them in reverse order.
void tapChord(const std::vector<std::uint32_t>& keysyms);

class KeyCatcher : public QWidget
{
public:
    KeyCatcher();
    // Shows the window and waits until it has the keyboard focus.
    bool showFocused();
    std::vector<int> pressed; // Qt key codes, with the modifiers or'ed in

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace zevrin::test
