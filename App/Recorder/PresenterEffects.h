#pragma once
// Effects for people who present or record, each behind its own setting: a violet ring that
// follows the pointer ("cursorHalo"), a ring rippling out from every left (violet) or right
// (cyan) click ("showClicks"), and a bubble near the bottom of the screen naming each shortcut
// or special key the moment it is pressed ("showKeys"; plain typing is never shown).
//
// They are drawn into one transparent, click-through panel per screen at level 25 that carries
// the recorded-window identifier, so the recorder keeps them in its pictures while it leaves
// the application's other windows out. Without a compositor a panel's X shape is cut to what
// it draws: the rings' strokes and the bubble (the soft fills would show black).
//
// One object for the whole run. `apply()` brings panels, timer and input watches in line with
// the settings; the Settings window calls it after a switch, the recorder around a recording.
// The 60 Hz timer runs only while something moves: the halo, a ripple, a visible or fading
// bubble, or a key watch that waits for the permission to see other programs' keys (always
// given on X11: the path is kept for systems that ask).
//
// Main thread only.

#include "Core/Ink/Tool.h"
#include "Foundation/AppServices.h"
#include "Input/GlobalInput.h"
#include "Platform/Settings/SettingKey.h"
#include "Recorder/RecorderHooks.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QScreen>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace zevrin {

class PresenterPanel;

class PresenterEffects final : public QObject, public PresenterHook
{
    Q_OBJECT
public:
    static constexpr double tickSeconds = 1.0 / 60;
    static constexpr double bubbleHoldSeconds = 1.6;
    static constexpr double bubbleFadeStep = 0.06;
    static constexpr double rippleSeconds = 0.45;
    static constexpr double permissionCheckSeconds = 2;
    static inline const QColor violet = QColor(124, 77, 255);
    static inline const QColor cyan = QColor(20, 184, 216);

    struct Sources
    {
        // The overlay's draw mode and tool; the laser, spotlight and magnifier draw their own
        // pointer, so the halo gives way to them.
        std::function<bool()> drawMode;
        std::function<Tool()> tool;
        // The pointer in Qt's global coordinates (the real cursor when empty).
        std::function<QPoint()> pointer;
        // Whether other programs' keys can be seen (always, when empty).
        std::function<bool()> trusted;
    };

    PresenterEffects(AppServices services, GlobalInput* input, Sources sources = {},
                     QObject* parent = nullptr);
    ~PresenterEffects() override;

    void apply() override;

    // One step of the 60 Hz timer.
    void tick();
    // A mouse button went down (the right one or another) / a key went down.
    void clicked(bool right);
    void pressed(const GlobalInput::Event& event);

    // The label of a key press: special keys alone, anything else only with Ctrl or Super
    // held, the modifiers named first ("Ctrl+Shift+Z", "Esc", "Alt+→"); nothing for typing.
    static std::optional<QString> describe(std::uint32_t keysym, std::uint16_t modifiers);
    // The name of a special key (Return, Tab, Esc, arrows, F1–F12 …), by X key symbol.
    static std::optional<QString> specialName(std::uint32_t keysym);

    // For tests and the recorder: what is up now.
    std::vector<PresenterPanel*> panels() const;
    PresenterPanel* panelFor(const QScreen* screen) const;
    bool timerRunning() const { return timer_.isActive(); }
    bool watchingClicks() const { return mouseWatch_ != nullptr; }
    bool watchingKeys() const { return keyWatch_ != nullptr; }
    bool keysWaitingForPermission() const { return keysWaiting_; }

private:
    void rebuild();
    void teardown();
    void startTimer();
    // The panel of the screen under a Qt global point (the primary screen when none is).
    PresenterPanel* entry(QPoint at) const;
    bool on(const SettingKey<bool>& key) const;

    AppServices services_;
    GlobalInput* input_;
    Sources sources_;
    std::map<QScreen*, QPointer<PresenterPanel>> layers_;
    // The panel that shows the halo / the bubble now, if any.
    QPointer<PresenterPanel> haloPanel_;
    QPointer<PresenterPanel> bubblePanel_;
    QTimer timer_;
    std::shared_ptr<void> mouseWatch_;
    std::shared_ptr<void> keyWatch_;
    QString lastCombo_;
    int comboCount_ = 0;
    double bubbleShownAt_ = -1e18;
    bool keysWaiting_ = false;
    double lastPermissionCheck_ = -1e18;
};

// One screen's panel: paints the halo, the ripples and the bubble it holds. Positions are in
// the panel's own coordinates (Qt's, y downwards).
class PresenterPanel final : public QWidget
{
public:
    struct Ripple
    {
        QPointF at;
        QColor colour;
        double start = 0;
    };

    explicit PresenterPanel(QScreen* screen);

    void setHalo(std::optional<QPointF> at);
    std::optional<QPointF> halo() const { return halo_; }
    void addRipple(Ripple ripple);
    // Moves the ripples on to `now`; drops the finished ones. True while any is left.
    bool animate(double now);
    const std::vector<Ripple>& ripples() const { return ripples_; }
    void showBubble(const QString& label, double screenHeight);
    void setBubbleOpacity(double opacity);
    double bubbleOpacity() const { return bubbleOpacity_; }
    QString bubbleText() const { return bubbleText_; }
    QRectF bubbleRect() const { return bubbleRect_; }
    void hideBubble();

    // What the panel paints now, as a picture of its size (for looking at in tests).
    QImage picture();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void paintEffects(QPainter& painter) const;
    // Without a compositor: the window shows only where it paints solidly.
    void updateShape();

    std::optional<QPointF> halo_;
    std::vector<Ripple> ripples_;
    double now_ = 0;
    QString bubbleText_;
    QRectF bubbleRect_;
    double bubbleOpacity_ = 0;
};

} // namespace zevrin
