#pragma once
// The teleprompter: a floating, resizable card in which the presenter types or pastes a script
// before recording and from which they read while recording. In reading mode the script scrolls
// up past a reading line at a chosen speed in words per minute, so that the whole script has
// passed the line when its reading time is up. Only the presenter sees it: the card floats at
// level 27 and is left out of every capture the application makes.
//
// The scrolling runs on the media clock (the one monotonic clock of the program), stepped every
// 1/60 s while the text runs. A step never moves the text by more than a quarter second of
// reading, however late it comes, and the information line is rebuilt only when the clock
// crosses a quarter second, not at every step. The rules of speed, font size, word count and
// scroll position are Prompter's.
//
// The script, the card's frame, the speed and the font size are kept in the settings
// ("prompterScript", "prompterFrame" as "{{x, y}, {w, h}}", "prompterWPM", "prompterFont") and
// come back the next time; stored values out of range are limited on reading.
//
// Keyboard: the card is not managed by the window manager, so it borrows the keyboard while the
// script is typed (opened for typing, the edit button, a click into the script) and gives it
// back when it leaves editing or closes.
//
// Frames are global points with the origin at the bottom left (ScreenSpace's convention).
// Main thread only.

#include "Core/Geometry/Geometry.h"
#include "Core/Recording/Prompter.h"
#include "Foundation/Controls/BrandControls.h"
#include "Platform/Runtime/Clock.h"
#include "Platform/X11/KeyboardFocus.h"
#include "Recorder/RecorderHooks.h"
#include "Recorder/TeleprompterControls.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QScreen;

namespace zevrin {

class UserDefaults;
class WindowLevels;

// The card's content: the script, its controls, the information line and the scrolling.
class PrompterView : public BrandView
{
    Q_OBJECT
public:
    using RoundButton = TeleprompterControls::RoundButton;

    static constexpr double stepSeconds = 1.0 / 60;
    static constexpr double maxStepSeconds = 0.25;
    // The script's size while it is typed.
    static constexpr double editingFont = 17;

    // `settings` and `mediaClock` must outlive the view.
    PrompterView(QSize size, UserDefaults& settings, Clock& mediaClock, QWidget* parent = nullptr);
    ~PrompterView() override;

    std::function<void()> onClose;
    // The script wants the keyboard (typing begins) or is done with it (reading begins).
    std::function<void()> onWantKeyboard;
    std::function<void()> onKeyboardDone;
    // Moves the window by a drag of the card's background: the new top-left in Qt's global
    // coordinates.
    std::function<void(QPoint topLeft)> onDragTo;

    bool editing = true;
    // Set it, then call runningChanged().
    bool running = false;
    Prompter::Scroll scroll;
    double textHeight = 0;

    void modeChanged();
    void runningChanged();
    void updateInfo();
    void layoutNow();
    void measure();
    void applyFont();
    void setFont(double sizePoints);
    void step();
    // Shows the scroll's offset (reading mode only).
    void showOffset();

    // The buttons' actions.
    void slower();
    void faster();
    void smaller();
    void bigger();
    void toggleEditing();
    void close();
    void play();
    void backToStart();

    // The stored values, limited.
    int wpm() const;
    double fontSize() const;
    QString script() const;
    void setScript(const QString& text);
    // Words of the script, counted once per edit.
    int words();
    // Puts the text cursor into the script and asks for the keyboard.
    void focusScript();

    TeleprompterControls::WheelScrollView* text() const { return text_; }
    TeleprompterControls::FadeView* fade() const { return fade_; }
    TeleprompterControls::ResizeGrip* grip() const { return grip_; }
    RoundButton* slowerButton() const { return slower_; }
    RoundButton* fasterButton() const { return faster_; }
    RoundButton* smallerButton() const { return smaller_; }
    RoundButton* biggerButton() const { return bigger_; }
    RoundButton* editButton() const { return editButton_; }
    RoundButton* closeButton() const { return closeButton_; }
    RoundButton* playButton() const { return playButton_; }
    RoundButton* restartButton() const { return restartButton_; }
    const QString& titleText() const { return title_; }
    const QString& infoText() const { return info_; }
    const QString& paceText() const { return pace_; }
    const QString& hintText() const { return hint_; }
    bool isTicking() const { return timer_.has_value(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void scheduleStep();
    void stopTimer();
    void scriptChanged();
    bool wheel(double delta);
    void syncTextColour();

    UserDefaults& settings_;
    Clock& clock_;
    TeleprompterControls::WheelScrollView* text_ = nullptr;
    TeleprompterControls::FadeView* fade_ = nullptr;
    RoundButton* slower_ = nullptr;
    RoundButton* faster_ = nullptr;
    RoundButton* smaller_ = nullptr;
    RoundButton* bigger_ = nullptr;
    RoundButton* editButton_ = nullptr;
    RoundButton* closeButton_ = nullptr;
    RoundButton* playButton_ = nullptr;
    RoundButton* restartButton_ = nullptr;
    TeleprompterControls::ResizeGrip* grip_ = nullptr;
    std::optional<Clock::Handle> timer_;
    double lastTick_ = 0;
    std::optional<int> wordCache_;
    // Painted labels and where they go.
    QString title_, info_, pace_, hint_;
    QRectF titleRect_, infoRect_, paceRect_, hintRect_;
    // Formats are being applied: not an edit of the script.
    bool formatting_ = false;
    std::optional<bool> textDark_;
    std::optional<QPoint> dragFrom_;
    QPoint dragOrigin_;
};

// The card's window: at level 27, left out of our captures, at least 440 x 190, taking the
// keyboard only while it is lent one. Esc typed into it is offered to `onEscape` first.
class PrompterPanel : public QWidget
{
    Q_OBJECT
public:
    static constexpr int level = 27;
    static constexpr int minWidth = 440;
    static constexpr int minHeight = 190;

    explicit PrompterPanel(const Rect& frame);

    // The frame after every move or resize of the card.
    std::function<void(const Rect& frame)> onMoved;
    std::function<bool()> onEscape;

    Rect frame() const;
    void setFrame(const Rect& frame);
    void setFrameOrigin(Point origin);
    // Offers Esc pressed in `widget` (the script) to `onEscape` before the widget sees it.
    void watchKeys(QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool offerEscape(const QKeyEvent& event);
};

class Teleprompter final : public PrompterHook
{
public:
    static constexpr double defaultWidth = 680;
    static constexpr double defaultHeight = 260;
    static constexpr double topGap = 64;

    // `settings`, `mediaClock` and `levels` (where the card floats) must outlive the
    // teleprompter.
    Teleprompter(UserDefaults& settings, Clock& mediaClock, WindowLevels& levels);
    ~Teleprompter() override;
    Teleprompter(const Teleprompter&) = delete;
    Teleprompter& operator=(const Teleprompter&) = delete;

    bool isOpen() const override { return panel_ != nullptr; }
    void show(QScreen* screen, Mode mode, Focus focus) override;
    void ready() override;
    void setRunning(bool running) override;
    void close() override;

    PrompterPanel* panel() const { return panel_.get(); }
    PrompterView* view() const { return view_; }

    // The card's frame on a screen whose visible frame is `visible`, from the saved frame.
    static Rect frame(const Rect& visible, const std::optional<Rect>& saved);
    // A rectangle as "{{x, y}, {w, h}}", and back; nothing for a text that is not one.
    static QString rectString(const Rect& rect);
    static std::optional<Rect> rectFromString(const QString& text);

private:
    void makePanel(const Rect& frame);
    void takeKeyboard();
    void giveKeyboardBack();

    UserDefaults& settings_;
    Clock& clock_;
    WindowLevels& levels_;
    std::unique_ptr<PrompterPanel> panel_;
    QPointer<PrompterView> view_;
    KeyboardFocus::Loan keyboard_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace zevrin
