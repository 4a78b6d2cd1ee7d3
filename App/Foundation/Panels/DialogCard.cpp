/*
 * Asks a modal question through two cooperating widgets: a card that lays out, paints and holds a
 * single answer, and a borderless window around it that borrows the keyboard and reports back. A
 * button, a key or a window close ends in the card's finish(), which stores the answer and calls
 * onFinish; the panel then gives the keyboard back, hides, schedules its deletion and runs the
 * caller's callback. The panel therefore hooks onFinish before it shows. The end of the code
 * registers sample cards as a label surface.
 */
#include "Foundation/Panels/DialogCard.h"

#include "Platform/X11/KeyboardFocus.h"

#include "Foundation/Controls/IconBadge.h"
#include "Foundation/Controls/Lockup.h"
#include "Foundation/Controls/TextAudit.h"
#include "Foundation/Localization/L10n.h"
#include "Foundation/Panels/BrandPanels.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include <cmath>

namespace zevrin {

namespace BrandDialog {

// The order matters: the card puts the last entry at its right edge, so the primary button comes
// last. For okCancel with no given titles the result is Cancel (false), then OK (true).
// Buttons::ok ignores `no`.
std::vector<ButtonInfo> buttonInfos(Buttons buttons, const std::optional<QString>& yes,
                                    const std::optional<QString>& no)
{
    // Only the fallback is looked up for translation. A title that is present but empty still
    // counts as given and does not bring the default back.
    auto title = [](const std::optional<QString>& given, const char* fallback) {
        return given ? *given : L10n::text(QString::fromLatin1(fallback));
    };
    switch (buttons) {
    case Buttons::ok:
        return {{title(yes, "OK"), PillButton::Style::primary, true}};
    case Buttons::okCancel:
        return {{title(no, "Cancel"), PillButton::Style::secondary, false},
                {title(yes, "OK"), PillButton::Style::primary, true}};
    case Buttons::yesNo:
        return {{title(no, "No"), PillButton::Style::secondary, false},
                {title(yes, "Yes"), PillButton::Style::primary, true}};
    }
    // Reached only by a value outside the enum; the card then gets no buttons.
    return {};
}

// The panel deletes itself after the answer, so the returned pointer dangles from then on; a
// caller that keeps it should hold it in a QPointer.
DialogPanel* ask(Question question, std::function<void(bool answer)> onAnswer)
{
    auto* card = new DialogCard(std::move(question.text), std::move(question.heading),
                                question.buttons, question.yes, question.no, question.symbol);
    auto* panel = new DialogPanel(card);
    panel->present(std::move(onAnswer));
    return panel;
}

} // namespace BrandDialog

// Lays everything out once, from top to bottom, and derives the card's height from it. With a
// symbol, a heading 24 high and a body 17 high, the heading starts at 80, the body at 104 + 8 =
// 112, the buttons at 129 + 24 = 153, and the card is 153 + 58 = 211 high.
DialogCard::DialogCard(QString text, QString heading, BrandDialog::Buttons buttons,
                       const std::optional<QString>& yes, const std::optional<QString>& no,
                       const std::optional<QString>& symbol, QWidget* parent)
    : BrandView(parent), buttons_(buttons)
{
    setFocusPolicy(Qt::StrongFocus);

    double headingTop = 0;
    if (symbol) {
        auto* badge = new IconBadge(*symbol, 40, this);
        badge->move(28, 24);
        top_ = badge;
        headingTop = 80;
    } else {
        auto* lockup = new Lockup(20, 15, this);
        lockup->move(28, 24);
        top_ = lockup;
        // The lockup's height is asked for, so the heading moves down with it, where the badge
        // branch uses a fixed top.
        headingTop = 24 + lockup->intrinsicSize().height() + 18;
    }

    heading_ = WrappedText(std::move(heading), systemFont(20, QFont::DemiBold), textWidth);
    // The text wraps at 384 while the frame is 388 wide, which leaves 4 points to spare. The
    // height is rounded up so that the frame never cuts off a fraction of the last line.
    headingFrame_ = QRectF(26, headingTop, 388, std::ceil(heading_.size().height()));
    body_ = WrappedText(std::move(text), systemFont(13.5), textWidth, 3);
    bodyFrame_ = QRectF(26, headingFrame_.bottom() + 8, 388, std::ceil(body_.size().height()));

    const double buttonsTop = bodyFrame_.bottom() + 24;
    const auto infos = BrandDialog::buttonInfos(buttons, yes, no);
    // Placed from the right: the primary button always stands at the right edge.
    double right = cardWidth - 28;
    buttonViews_.resize(infos.size());
    // The test comes before the decrement, so the unsigned index stops at 0 without wrapping and
    // an empty set runs no pass. From right = 412, a primary button 80 wide lands at x = 332, and
    // the next one ends at 412 - 80 - 8 = 324. Storing by index keeps buttonViews_ in
    // left-to-right order.
    for (std::size_t i = infos.size(); i-- > 0;) {
        const auto& info = infos[i];
        QPointer<DialogCard> self(this);
        // Copied because `info` refers into a local vector that ends with the constructor, while
        // the click comes much later.
        const bool answer = info.answer;
        auto* button = new PillButton(
            info.title, info.style,
            [self, answer] {
                if (self)
                    self->finish(answer);
            },
            this);
        const QSize size = button->sizeHint();
        button->setGeometry(int(std::lround(right)) - size.width(), int(buttonsTop), size.width(),
                            size.height());
        right = right - size.width() - buttonGap;
        buttonViews_[i] = button;
    }
    resize(int(cardWidth), int(std::ceil(buttonsTop + 58)));
}

// Buttons, keys and the panel's closeEvent all meet here. A card without onFinish, such as one
// built only to be looked at, just keeps its result.
void DialogCard::finish(bool answer)
{
    // The first answer ends the dialog; nothing after it changes the result.
    if (finished_)
        return;
    // Both fields are set before the callback: the panel reads result() inside it, and a second
    // finish() arriving from there must already find the card finished.
    finished_ = true;
    result_ = answer;
    if (onFinish)
        onFinish();
}

void DialogCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    BrandPaint::drawCard(painter, rect(), 20, resolve(Brand::paper), resolve(Brand::line));
    heading_.draw(painter, headingFrame_.topLeft(), resolve(Brand::ink));
    body_.draw(painter, bodyFrame_.topLeft(), resolve(Brand::ink2));
}

// The answer does not depend on the button set: with a lone OK button, Escape still gives false
// while a click gives true. Other keys go on to the base class.
void DialogCard::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        finish(true);
        return;
    case Qt::Key_Escape:
        finish(false);
        return;
    default:
        BrandView::keyPressEvent(event);
    }
}

// Stores where in the window the pointer took hold. With the pointer at (500, 300) and the window
// at (400, 250) the offset is (100, 50); moving the pointer to (520, 310) puts the window at (420,
// 260).
void DialogCard::mousePressEvent(QMouseEvent* event)
{
    // The panel moves when its background is dragged.
    dragOffset_ = event->globalPosition() - QPointF(window()->pos());
    event->accept();
}

void DialogCard::mouseMoveEvent(QMouseEvent* event)
{
    // A move event names no single button, so the held buttons are tested.
    if (event->buttons() & Qt::LeftButton)
        window()->move((event->globalPosition() - dragOffset_).toPoint());
}

void DialogCard::showEvent(QShowEvent* event)
{
    BrandView::showEvent(event);
    // The card needs the focus itself, or Return and Escape would not reach keyPressEvent.
    setFocus(Qt::OtherFocusReason);
}

// Takes ownership: as the panel's child, the card is destroyed with it. The card must not be null.
// The focus proxy passes focus given to the panel on to the card.
DialogPanel::DialogPanel(DialogCard* card) : card_(card)
{
    BrandPanels::makeDialog(this, level);
    setWindowModality(Qt::ApplicationModal);
    card_->setParent(this);
    card_->move(0, 0);
    resize(card_->size());
    setFocusProxy(card_);
}

// Covers a panel destroyed without an answer, which would otherwise keep the borrowed keyboard.
DialogPanel::~DialogPanel()
{
    if (keyboard_)
        keyboard_->giveBack();
}

// The callback and the hook are in place before the window shows, so no answer can arrive unheard.
// The keyboard is borrowed for a window already presented, and the focus comes last.
void DialogPanel::present(std::function<void(bool answer)> onAnswer)
{
    onAnswer_ = std::move(onAnswer);
    QPointer<DialogPanel> self(this);
    card_->onFinish = [self] {
        if (self)
            self->answered();
    };
    // An empty area leaves the position alone. In an area of 1920 by 1080 at the origin, a panel
    // 440 by 210 goes to (959 - 220, 539 - 105) = (739, 434).
    if (const QRect area = BrandPanels::dialogArea(); !area.isEmpty())
        move(area.center() - QPoint(width() / 2, height() / 2));
    BrandPanels::present(this);
    keyboard_ = std::make_unique<KeyboardFocus::Loan>(this);
    card_->setFocus(Qt::ActiveWindowFocusReason);
}

void DialogPanel::answered()
{
    // Back to its owner before the window goes: unmapping first would drop the focus on the
    // root window, and the loan could no longer tell that nobody else took it.
    if (keyboard_)
        keyboard_->giveBack();
    hide();
    // Deferred because this runs inside the card's own click or key handler, which still has to
    // return through the card.
    deleteLater();
    // Taken out first: the answer may well ask the next question.
    auto onAnswer = std::move(onAnswer_);
    // A moved-from std::function has an unspecified state, so it is emptied explicitly.
    onAnswer_ = nullptr;
    if (onAnswer)
        onAnswer(card_->result());
}

void DialogPanel::closeEvent(QCloseEvent* event)
{
    // Closed by the window manager: the same as Escape.
    event->accept();
    // After an earlier answer this does nothing, so a late close cannot turn a yes into a no.
    card_->finish(false);
}

namespace {

// Each set of buttons with its own and its callers' titles, with and without a symbol.
const bool dialogLabelsRegistered =
    LabelSurfaces::add(QStringLiteral("dialog"), [](const AppServices&) {
        // Owns the one sample card that exists at a time; the factories below share it.
        struct Shown
        {
            std::unique_ptr<DialogCard> card;
        };
        auto shown = std::make_shared<Shown>();
        auto ask = [shown](const char* heading, const char* text, BrandDialog::Buttons buttons,
                           std::optional<const char*> yes, std::optional<const char*> no,
                           std::optional<QString> symbol) {
            // Builds nothing yet: the card is made and its texts are looked up when the factory is
            // called. The captured pointers are string literals, so they stay valid.
            return [=] {
                auto tr = [](std::optional<const char*> key) -> std::optional<QString> {
                    if (!key)
                        return std::nullopt;
                    return L10n::text(QString::fromUtf8(*key));
                };
                // Replacing the card destroys the previous one, so a widget returned by an earlier
                // factory call is no longer valid. Text and heading are plain pointers, so their
                // optionals hold a value and can be dereferenced.
                shown->card = std::make_unique<DialogCard>(*tr(text), *tr(heading), buttons,
                                                           tr(yes), tr(no), symbol);
                return static_cast<QWidget*>(shown->card.get());
            };
        };
        using B = BrandDialog::Buttons;
        return LabelSurface{
            shown,
            {{"ok", ask("Zevrin is up to date", "You're using the newest version.", B::ok,
                        std::nullopt, std::nullopt, std::nullopt)},
             {"ok and cancel", ask("Save drawing", "Replace the drawing saved there?", B::okCancel,
                                   std::nullopt, std::nullopt, std::nullopt)},
             {"yes and no", ask("Save drawing", "Replace the drawing saved there?", B::yesNo,
                                std::nullopt, std::nullopt, QStringLiteral("doc"))},
             {"quit while saving", ask("A video is still saving",
                                       "Quit and stop saving? The part saved so far is deleted.",
                                       B::yesNo, "Quit", "Keep saving", QStringLiteral("film"))},
             {"permission", ask("Screen Recording", "Zevrin needs it to take screenshots.",
                                B::yesNo, "Continue", "Not now", QStringLiteral("camera"))},
             {"update", ask("Zevrin %@ is out", "A new version is ready to download.", B::okCancel,
                            "Open download page", "Not now", std::nullopt)}}};
    });

} // namespace

} // namespace zevrin
