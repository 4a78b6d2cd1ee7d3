#pragma once
// The feedback form: the user picks a kind of message (an idea, a problem, praise, something
// else), may give one to five stars, writes a message and may leave an e-mail address for a
// reply. Sending posts one compact JSON object to "/api/feedback" on the product's web site and
// shows the outcome in the form; a sent form closes itself 1.8 seconds later.
//
// A build that names no web host has nowhere to send to: Send then says so in the form and
// nothing leaves the process (see WebHost).
//
// Each opening of a closed form builds a new, empty one; a form on screen is only brought
// forward with the asked kind, keeping what was typed. A send belongs to the form it was
// started from: its outcome and the closing after success go to that form only, so a form that
// was closed and opened anew while a message was on its way is neither told about it nor
// closed by it. A form that is sending ignores another send (Ctrl+Return included), so one
// message is never posted twice.
//
// The window is an ordinary window of the window manager kept above other windows: it takes
// typing, and the window manager gives it the keyboard and lets the user move it or switch
// away like any other form, which a window outside the window manager's care could not offer.
//
// Nothing the user types, the e-mail address or the install id is ever logged.
//
// Main thread only.

#include "Foundation/Controls/BrandControls.h"

#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <array>
#include <functional>
#include <vector>

class QLineEdit;
class QPlainTextEdit;

namespace zevrin {

class ChipGroup;
class PaintedLabel;
class PillButton;
class UserDefaults;

// One star of the rating row: filled in `ink` while on, in `edge` while off. Acts on a release
// inside it.
class StarButton : public BrandView
{
    Q_OBJECT
public:
    static constexpr double side = 26;
    static constexpr double symbolSize = 19;

    explicit StarButton(QWidget* parent = nullptr);

    bool on() const { return on_; }
    void setOn(bool on);
    std::function<void()> action;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool on_ = false;
    bool pressed_ = false;
};

class FeedbackView : public BrandView
{
    Q_OBJECT
public:
    static constexpr double formWidth = 480;
    static constexpr int starCount = 5;

    explicit FeedbackView(QWidget* parent = nullptr);

    // Set by the controller: Send (the button, Ctrl+Return in the message) and Cancel (the
    // button, Esc).
    std::function<void()> onSend;
    std::function<void()> onCancel;

    int kind() const { return kind_; }
    int rating() const { return rating_; }
    // Selects a row of the kinds table: the chip and the hint follow; other values are ignored.
    void select(int kind);
    // What clicking star `index` (0 to 4) does: that many stars, or none when it was so already.
    void clickStar(int index);

    QPlainTextEdit* message() const { return message_; }
    QLineEdit* email() const { return email_; }
    ChipGroup* kinds() const { return kinds_; }
    PaintedLabel* hint() const { return hint_; }
    PaintedLabel* statusLabel() const { return statusLabel_; }
    const std::array<StarButton*, starCount>& starButtons() const { return stars_; }
    PillButton* sendButton() const { return send_; }
    PillButton* cancelButton() const { return cancel_; }

    // Shows a progress or result text in the status line.
    void showStatus(const QString& text, Brand::DynamicColor color);
    // While sending, Send is dimmed and does nothing.
    void setSending(bool sending);
    bool isSending() const { return sending_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyTextColors();

    int kind_ = 0;
    int rating_ = 0;
    bool sending_ = false;
    QPlainTextEdit* message_ = nullptr;
    QLineEdit* email_ = nullptr;
    ChipGroup* kinds_ = nullptr;
    PaintedLabel* hint_ = nullptr;
    PaintedLabel* statusLabel_ = nullptr;
    std::array<StarButton*, starCount> stars_{};
    PillButton* send_ = nullptr;
    PillButton* cancel_ = nullptr;
    bool darkTextColors_ = false;
    bool textColorsSet_ = false;
};

class FeedbackWindowController : public QObject
{
    Q_OBJECT
public:
    static constexpr double closeDelaySeconds = 1.8;
    static constexpr int timeoutSeconds = 20;
    static constexpr const char* path = "/api/feedback";

    struct Kind
    {
        QString id;    // sent
        QString label; // on the chip
        QString hint;  // under the stars
    };
    // The four kinds, their labels and hints in the current language.
    static std::vector<Kind> kinds();

    // What stops a message from being sent.
    enum class Problem { none, tooShort, badEmail };
    // A message needs two characters or a rating; an e-mail address, when given, must look like
    // one. Both are trimmed first, as they are sent.
    static Problem check(const QString& message, const QString& email, int rating);
    // The request body for a form's values: kind id, trimmed texts, version, system, rating
    // (null for none) and the install id (null while usage statistics are off).
    static QJsonObject body(int kind, const QString& message, const QString& email, int rating);
    // The feedback address on the product's web site; empty in a build without one.
    static QUrl endpoint();

    // `settings` tells at every show whether the form keeps out of recordings.
    explicit FeedbackWindowController(const UserDefaults& settings, QObject* parent = nullptr);
    ~FeedbackWindowController() override;

    // Opens a new form on `kind`, or brings the form on screen forward with `kind` selected. A
    // kind outside the table keeps the current one (the first for a new form).
    void show(int kind);

    QWidget* window() const;
    FeedbackView* view() const { return view_; }

    // How the closing after a successful send is scheduled; tests run it themselves.
    std::function<void(double seconds, std::function<void()> work)> schedule;

private:
    // What a send needs to report its answer: the form that sent, and what it said then.
    struct Outcome
    {
        QPointer<FeedbackView> form;
        bool emailGiven = false;
        QString host;
        bool reached = false;
        int status = 0;
    };

    void send(QPointer<FeedbackView> form);
    void finished(const Outcome& outcome);

    const UserDefaults& settings_;
    QPointer<FeedbackView> view_;
};

} // namespace zevrin
