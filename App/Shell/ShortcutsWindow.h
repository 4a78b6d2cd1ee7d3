#pragma once
// The keyboard-shortcuts window: a read-only card that lists, in three groups, the Ctrl+Alt
// shortcuts that work everywhere, the single keys that pick a tool while drawing, and the other
// keys and gestures of draw mode. The list shows what the app binds (GlobalShortcuts,
// CanvasKeyMap, the right-click grab, Shift on the shape tools); it binds nothing itself.
//
// The window is built on the first show and then only hidden and shown again: Close, Esc and
// Return hide it. Its texts are fixed when it is built, so after a language change the owner
// calls forgetWindow(), and the next show builds it in the new language; a window on screen is
// kept (and keeps its old texts) until it is hidden and forgotten again.
//
// It is an ordinary window of the window manager at the normal level: it takes typing only for
// Esc and Return, is opened from Settings, which is such a window too, and so may be moved,
// stacked and focused by the desktop like any other. The list is a plain top-left widget in a
// scroll area.
//
// Main thread only.

#include "Foundation/Controls/BrandControls.h"

#include <QRect>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QScrollArea;

namespace zevrin {

class UserDefaults;

class KeyCaps;
class PillButton;

struct ShortcutRow
{
    // Key-cap labels, left to right, with Linux key names.
    QStringList keys;
    QString text;
    // Shown with "Hold" in front of the caps.
    bool hold = false;
};

struct ShortcutGroup
{
    QString title;
    std::vector<ShortcutRow> rows;
};

// One row: the key caps (after "Hold" for a held chord) and the text, on a soft rounded card.
class ShortcutCard : public BrandView
{
    Q_OBJECT
public:
    static constexpr double cardWidth = 339;
    static constexpr double cardHeight = 42;
    // Texts of a column line up here unless a row's caps reach further.
    static constexpr double textColumn = 150;

    ShortcutCard(const QStringList& keys, const QString& text, bool hold,
                 QWidget* parent = nullptr);

    KeyCaps* caps() const { return caps_; }
    const QString& text() const { return text_; }
    bool hold() const { return hold_; }
    QRectF textFrame() const { return textFrame_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    KeyCaps* caps_ = nullptr;
    QString text_;
    bool hold_;
    QRectF textFrame_;
};

// The window's root: paper, closes on Esc or Return, moves the window when its background is
// dragged.
class EscView : public BrandView
{
    Q_OBJECT
public:
    explicit EscView(QWidget* parent = nullptr);

    // Run on Esc or Return.
    std::function<void()> onEscape;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
};

class ShortcutsWindowController
{
public:
    static constexpr double windowWidth = 760;
    static constexpr double cardLeft = 36;
    static constexpr double cardRight = 385;
    static constexpr double rowPitch = 50;
    static constexpr double groupTitlePitch = 30;
    static constexpr double groupGap = 18;
    // Header above the list and margin below it, beside the list's own height.
    static constexpr double headerHeight = 140;
    static constexpr double chromeHeight = 142;
    // The window never takes more of the screen's height than this.
    static constexpr double maxScreenShare = 0.85;

    // `settings` tells at every show whether the window keeps out of recordings.
    explicit ShortcutsWindowController(const UserDefaults& settings);
    ~ShortcutsWindowController();
    ShortcutsWindowController(const ShortcutsWindowController&) = delete;
    ShortcutsWindowController& operator=(const ShortcutsWindowController&) = delete;

    // Shows the window, building it first when there is none.
    void show();
    // Drops a hidden window so the next show builds it again (in the current language); a
    // window on screen stays.
    void forgetWindow();

    // The window; none until the first show and after it was forgotten.
    QWidget* window() const;
    // The list inside the window's scroll area, and the scroll area.
    QWidget* list() const { return list_; }
    QScrollArea* scrollArea() const { return scroll_; }
    PillButton* closeButton() const { return close_; }

    // The list in the current language, built afresh on every call.
    static std::vector<ShortcutGroup> groups();
    // Height of the list: per group a title line, whole rows of two cards, and a gap.
    static double listHeight(const std::vector<ShortcutGroup>& groups);
    // Where row `index` of a group whose title is at `groupTop` lies in the list.
    static QRectF cardFrame(double groupTop, std::size_t index);
    // The window's height for a list of `listHeight` on a screen whose usable area is
    // `available` (none: a 1280 x 800 screen).
    static double windowHeight(double listHeight, const QRect& available);

private:
    void build();
    void present();

    const UserDefaults& settings_;
    std::unique_ptr<EscView> window_;
    QWidget* list_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    PillButton* close_ = nullptr;
};

} // namespace zevrin
