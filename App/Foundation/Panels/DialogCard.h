#pragma once
// The branded modal dialog: a rounded card 440 points wide with a symbol badge (or the logo
// lockup), a heading, a body text and one or two pill buttons, in a borderless panel above
// every window. Return and Enter answer true, Escape false, whatever the buttons are.
//
// A dialog is shown and answered later: `BrandDialog::ask` returns at once and the answer
// arrives through a callback on the main thread. No event loop runs inside the caller, so a
// command that asks finishes before the user answers and nothing else (a timer, a second
// command, the end of a save) runs in the middle of it. The dialog is application-modal while
// it shows: the other windows take no input.

#include "Foundation/Controls/BrandControls.h"
#include "Foundation/Controls/PillButton.h"
#include "Platform/X11/KeyboardFocus.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace zevrin {

class DialogPanel;

namespace BrandDialog {

enum class Buttons { ok, okCancel, yesNo };

// One button of a set: its title, its look and the answer it gives.
struct ButtonInfo
{
    QString title;
    PillButton::Style style;
    bool answer;
    bool operator==(const ButtonInfo&) const = default;
};

// The buttons of a set, left to right. Default titles are translated; titles given by the
// caller are used as they are.
std::vector<ButtonInfo> buttonInfos(Buttons buttons, const std::optional<QString>& yes,
                                    const std::optional<QString>& no);

// What a dialog shows.
struct Question
{
    QString text;
    QString heading;
    Buttons buttons = Buttons::ok;
    std::optional<QString> yes;
    std::optional<QString> no;
    std::optional<QString> symbol;
};

// Shows the dialog centred on the screen under the pointer and returns at once. `onAnswer`
// (optional; callers that only inform leave it out) runs once, after the panel has gone: true
// for OK or Yes (Return, Enter), false for Cancel or No (Escape, closing the window). The panel
// deletes itself after the answer.
DialogPanel* ask(Question question, std::function<void(bool answer)> onAnswer = {});

} // namespace BrandDialog

class DialogCard : public BrandView
{
    Q_OBJECT
public:
    static constexpr double cardWidth = 440;
    static constexpr double textWidth = 384;
    static constexpr double buttonGap = 8;

    DialogCard(QString text, QString heading, BrandDialog::Buttons buttons,
               const std::optional<QString>& yes, const std::optional<QString>& no,
               const std::optional<QString>& symbol, QWidget* parent = nullptr);

    // The answer so far: false until a button, Return, Enter or Escape sets it.
    bool result() const { return result_; }
    BrandDialog::Buttons buttons() const { return buttons_; }
    // Called once the card has its answer; the modal loop ends there.
    std::function<void()> onFinish;

    // The parts, for the panel and for tests.
    QWidget* topElement() const { return top_; }
    const std::vector<PillButton*>& buttonViews() const { return buttonViews_; }
    QRectF headingFrame() const { return headingFrame_; }
    QRectF bodyFrame() const { return bodyFrame_; }

    // Sets the answer and ends the dialog; only the first answer counts.
    void finish(bool answer);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    bool result_ = false;
    bool finished_ = false;
    BrandDialog::Buttons buttons_;
    QWidget* top_ = nullptr;
    std::vector<PillButton*> buttonViews_;
    WrappedText heading_;
    WrappedText body_;
    QRectF headingFrame_;
    QRectF bodyFrame_;
    QPointF dragOffset_;
};

// The borderless window of a dialog card, sized to the card, on window level 27: an
// override-redirect window like the overlay beneath it, so it stays above it. It borrows the
// keyboard while it shows so that the card gets its keys.
class DialogPanel : public QWidget
{
    Q_OBJECT
public:
    static constexpr int level = 27;

    explicit DialogPanel(DialogCard* card);
    ~DialogPanel() override;
    DialogCard* card() const { return card_; }

    // Shows the panel centred on the screen under the pointer with the keyboard lent to it;
    // `onAnswer` runs once the card has its answer and the panel is gone, then the panel
    // deletes itself.
    void present(std::function<void(bool answer)> onAnswer);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void answered();

    DialogCard* card_;
    std::unique_ptr<KeyboardFocus::Loan> keyboard_;
    std::function<void(bool)> onAnswer_;
};

} // namespace zevrin
