/*
 * Collects a kind, a star rating, a message and an optional email in a small window and posts them
 * as JSON to the feedback address. FeedbackView lays out the form and holds the input; its Send
 * and Cancel buttons and its shortcut keys go through onSend and onCancel, which the controller
 * sets in show(). send() then checks the address and the input, locks the form and posts body(),
 * and finished() turns the reply into a line of text on the form that sent it. The controller
 * keeps the current form in view_, and callbacks hold forms through QPointer, because a form can
 * be replaced while its reply is still on the way.
 */
#include "Shell/FeedbackWindow.h"

#include "Foundation/AppVersion.h"
#include "Foundation/Controls/ChipGroup.h"
#include "Foundation/Controls/InputBox.h"
#include "Foundation/Controls/Lockup.h"
#include "Foundation/Controls/PaintedLabel.h"
#include "Foundation/Controls/PillButton.h"
#include "Foundation/Controls/TextAudit.h"
#include "Foundation/Localization/L10n.h"
#include "Foundation/Preferences.h"
#include "Platform/X11/RecordedWindows.h"
#include "Shell/Telemetry.h"
#include "Shell/WebHost.h"

#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonValue>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScreen>
#include <QTextBoundaryFinder>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace zevrin {

namespace {

// The key is the English text itself. Some keys hold characters such as "…" or "–", so the bytes
// have to be read as UTF-8 for the lookup to match.
QString localized(const char* key)
{
    return L10n::text(QString::fromUtf8(key));
}

// Replaces the "%@" placeholders of `format` in order.
QString formatted(QString format, const QStringList& values)
{
    // The search resumes behind the value just put in, so a value that itself contains "%@" is not
    // filled again. With "%@, %@" and the values "1.2" and "X", the first replacement leaves
    // `from` at 3 and the second finds the mark at 5. Surplus values are dropped, and surplus
    // marks stay in the text.
    qsizetype from = 0;
    for (const QString& value : values) {
        const qsizetype at = format.indexOf(QStringLiteral("%@"), from);
        if (at < 0)
            break;
        format.replace(at, 2, value);
        from = at + value.size();
    }
    return format;
}

// Characters as people count them: an emoji or a letter with its accent is one.
int characterCount(const QString& text)
{
    // The finder starts at 0 and returns -1 once it is past the end, so "ok" gives the boundaries
    // 1 and 2 and counts 2, while an empty text counts 0. check() relies on this: QString::size()
    // would count a single emoji outside the basic plane as 2 and let it pass as a message.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

// Text heights are fractional while widgets sit on whole pixels. Position and size are rounded
// each on its own, halves away from zero: a y of 81.5 becomes 82.
QRect rounded(double x, double y, double width, double height)
{
    return QRect(int(std::lround(x)), int(std::lround(y)), int(std::lround(width)),
                 int(std::lround(height)));
}

bool isReturn(const QKeyEvent* event)
{
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

// The form on each kind, and with each answer it can show under the button.
const bool feedbackLabelsRegistered =
    LabelSurfaces::add(QStringLiteral("feedback form"), [](const AppServices& services) {
        // The surface keeps the controller alive through this shared pointer. The shots below
        // capture only a plain reference to it, so they may run only while the surface still holds
        // it.
        auto controller = std::make_shared<FeedbackWindowController>(services.settings);
        FeedbackWindowController& form = *controller;
        LabelSurface surface{controller, {}};
        const auto kinds = FeedbackWindowController::kinds();
        for (int i = 0; i < int(kinds.size()); ++i)
            surface.shots.push_back({kinds[std::size_t(i)].id, [&form, i] {
                                         // The view is fetched after show(), not before, because
                                         // show() puts a new form in place when the present one is
                                         // not visible.
                                         form.show(i);
                                         return static_cast<QWidget*>(form.view());
                                     }});
        // These repeat the texts used in send() and finished(). A text changed there has to be
        // changed here as well, or the audit goes on measuring the old one. The shots may keep the
        // bare pointers because string literals live as long as the program.
        const char* answers[] = {
            "This build of Zevrin has no feedback address, so messages can't be sent from it.",
            "Write a few words or pick a star rating first.",
            "That email doesn't look right. Fix it or leave it empty.",
            "Sending…",
            "Thank you! We'll reply to your email.",
            "Thank you! Your feedback was sent.",
            "That's a lot of messages for one day. Please try again tomorrow.",
            "Couldn't send it (error %d). Please try again in a moment.",
        };
        for (const char* answer : answers)
            surface.shots.push_back(
                {QString::fromUtf8(answer), [&form, answer] {
                     // Translation happens when the shot is taken, so each answer appears in the
                     // language in force then. 503 stands in for the error number, giving the text
                     // a realistic length.
                     form.show(0);
                     form.view()->showStatus(
                         localized(answer).replace(QStringLiteral("%d"), QStringLiteral("503")),
                         Brand::bad);
                     return static_cast<QWidget*>(form.view());
                 }});
        surface.shots.push_back({QStringLiteral("unreached"), [&form] {
                                     form.show(0);
                                     form.view()->showStatus(
                                         localized("Couldn't reach ") +
                                             QStringLiteral("feedback.example.org. ") +
                                             localized("Check your internet connection and try "
                                                       "again."),
                                         Brand::bad);
                                     return static_cast<QWidget*>(form.view());
                                 }});
        return surface;
    });

} // namespace

// --- Star ---------------------------------------------------------------------------------------

StarButton::StarButton(QWidget* parent) : BrandView(parent)
{
    setCursor(Qt::PointingHandCursor);
    resize(int(side), int(side));
}

void StarButton::setOn(bool on)
{
    // Clicking a star sets all of them again through clickStar(); those whose state stays the same
    // skip the repaint.
    if (on == on_)
        return;
    on_ = on;
    update();
}

void StarButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    BrandPaint::drawSymbol(painter, QStringLiteral("star.fill"), QRectF(rect()).center(),
                           symbolSize, QFont::Normal, resolve(on_ ? Brand::ink : Brand::edge));
}

// The press ends here. Passed on to the parent, it would reach FeedbackView::mousePressEvent,
// which starts dragging the whole window.
void StarButton::mousePressEvent(QMouseEvent* event)
{
    pressed_ = event->button() == Qt::LeftButton;
    event->accept();
}

void StarButton::mouseReleaseEvent(QMouseEvent* event)
{
    // The pressed state is cleared before the action runs, so nothing the action does can find a
    // stale press. A click counts only if the left button went down on this star and comes up
    // inside it; dragging off the star cancels it.
    const bool wasPressed = pressed_;
    pressed_ = false;
    event->accept();
    if (wasPressed && event->button() == Qt::LeftButton &&
        rect().contains(event->position().toPoint()) && action)
        action();
}

// --- Form ---------------------------------------------------------------------------------------

FeedbackView::FeedbackView(QWidget* parent) : BrandView(parent)
{
    setFocusPolicy(Qt::ClickFocus);
    const std::vector<FeedbackWindowController::Kind> table = FeedbackWindowController::kinds();

    // 1. The lockup.
    auto* lockup = new Lockup(20, 15, this);
    const QSizeF lockupSize = lockup->intrinsicSize();
    lockup->setGeometry(rounded(32, 40, lockupSize.width(), lockupSize.height()));
    // From here `y` is the top edge of the next block: each block is placed at it and then adds
    // its own height and a gap. A lockup 20 high puts the heading at 40 + 20 + 16 = 76, and a
    // one-line heading of 28 puts the introduction at 106. A translation that wraps pushes
    // everything below it down, and the window height at the end follows.
    double y = 40 + lockupSize.height() + 16;

    // 2, 3. Heading and introduction.
    const QString headingText = localized("Help make Zevrin better");
    const QFont headingFont = systemFont(22, QFont::DemiBold);
    const double headingHeight =
        std::max(28.0, PaintedLabel::wrappedHeight(headingText, headingFont, 416, 300));
    auto* heading =
        new PaintedLabel(headingText, headingFont, Brand::ink, PaintedLabel::Lines::wrap, this);
    heading->setGeometry(rounded(30, y, 416, headingHeight));
    y += headingHeight + 2;

    const QString introText = localized("Every message is read by the person who builds Zevrin.");
    const QFont introFont = systemFont(13.5);
    const double introHeight =
        std::max(18.0, PaintedLabel::wrappedHeight(introText, introFont, 416, 300));
    auto* intro =
        new PaintedLabel(introText, introFont, Brand::mute, PaintedLabel::Lines::wrap, this);
    intro->setGeometry(rounded(30, y, 416, introHeight));
    y += introHeight + 18;

    // 4. The kinds.
    QStringList labels;
    for (const auto& kind : table)
        labels << kind.label;
    kinds_ = new ChipGroup(labels, 0, this);
    kinds_->setGeometry(rounded(32, y, 416, ChipGroup::chipHeight));
    // Chip clicks and the controller's show() both arrive at select(), so the chip, the stored
    // kind and the hint change together.
    kinds_->onChange = [this](int index) { select(index); };
    y += ChipGroup::chipHeight + 16;

    // 5. The rating.
    const QString ratingText = localized("How do you like it?");
    const QFont ratingFont = systemFont(13);
    const QSizeF ratingSize = PaintedLabel::fittingSize(ratingText, ratingFont);
    auto* ratingLabel =
        new PaintedLabel(ratingText, ratingFont, Brand::ink2, PaintedLabel::Lines::one, this);
    // The label is centred in a band 26 high: a text 16 high starts 5 below `y`. The stars follow
    // its measured width, since translations differ in length: with a label 120 wide they start at
    // x 160, 10 past its end, and then step by 28 to 188, 216 and so on.
    ratingLabel->setGeometry(
        rounded(30, y + (26 - ratingSize.height()) / 2, ratingSize.width(), ratingSize.height()));
    for (int i = 0; i < starCount; ++i) {
        auto* star = new StarButton(this);
        star->move(int(std::lround(ratingSize.width() + 40 + 28 * i)), int(std::lround(y)));
        star->setToolTip(
            localized("%d of 5").replace(QStringLiteral("%d"), L10n::number(i + 1, 0)));
        star->action = [this, i] { clickStar(i); };
        stars_[std::size_t(i)] = star;
    }
    y += 40;

    // 6. The hint of the kind.
    hint_ =
        new PaintedLabel(QString(), systemFont(13), Brand::ink2, PaintedLabel::Lines::wrap, this);
    // The hint starts empty and changes with the kind after the layout is done, so it gets a fixed
    // height instead of a measured one. Switching kinds therefore never moves the fields below.
    hint_->setGeometry(rounded(30, y, 416, 34));
    y += 38;

    // 7. The message.
    auto* messageBox = new InputBox(this);
    messageBox->setGeometry(rounded(32, y, 416, 130));
    message_ = new QPlainTextEdit(messageBox);
    message_->setGeometry(8, 6, 400, 118);
    message_->setFrameShape(QFrame::NoFrame);
    message_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    message_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    message_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    message_->setFont(systemFont(13));
    message_->setUndoRedoEnabled(true);
    // Tab goes on to the next field instead of putting a tab character into the message.
    message_->setTabChangesFocus(true);
    message_->document()->setDocumentMargin(0);
    message_->viewport()->setAutoFillBackground(false);
    // Key presses go to the field that has the focus, not to the form around it. The filter lets
    // the form see Escape and Ctrl+Return before the editor handles them.
    message_->installEventFilter(this);
    y += 144;

    // 8, 9. The e-mail address.
    const QString emailText = localized("Your email (optional – only if you'd like a reply)");
    const double emailHeight =
        std::max(18.0, PaintedLabel::wrappedHeight(emailText, systemFont(13), 416, 200));
    auto* emailLabel =
        new PaintedLabel(emailText, systemFont(13), Brand::ink2, PaintedLabel::Lines::wrap, this);
    emailLabel->setGeometry(rounded(30, y, 416, emailHeight));
    y += emailHeight + 6;
    auto* emailBox = new InputBox(this);
    emailBox->setGeometry(rounded(32, y, 416, 38));
    email_ = new QLineEdit(emailBox);
    email_->setGeometry(12, 9, 392, 20);
    email_->setFrame(false);
    email_->setAttribute(Qt::WA_MacShowFocusRect, false);
    email_->setFont(systemFont(13));
    email_->setPlaceholderText(QStringLiteral("you@example.com"));
    email_->setAutoFillBackground(false);
    email_->installEventFilter(this);
    y += 46;

    // 10. What is sent besides the message.
    const QString noteText =
        formatted(localized("Sent with: Zevrin %@, %@"),
                  {QString::fromStdString(AppVersion::current()), Telemetry::osText()}) +
        QStringLiteral(". ") + localized("Nothing from your screen.");
    // Version and system text come from the same calls that body() uses for "v" and "os", so the
    // note shows exactly the values that are sent.
    auto* note =
        new PaintedLabel(noteText, systemFont(11.5), Brand::mute, PaintedLabel::Lines::wrap, this);
    note->setGeometry(rounded(30, y, 416, 30));
    y += 32;

    // 11. Progress and results.
    statusLabel_ = new PaintedLabel(QString(), systemFont(13, QFont::DemiBold), Brand::mute,
                                    PaintedLabel::Lines::wrap, this);
    statusLabel_->setAlignment(Qt::AlignHCenter);
    statusLabel_->setGeometry(rounded(32, y, 416, 36));
    // The line is hidden until the first showStatus(), but its space is reserved below, so a
    // message that appears does not shift the buttons.
    statusLabel_->hide();
    y += 40;

    // 12. The buttons, Send at the right.
    send_ = new PillButton(
        localized("Send feedback"), PillButton::Style::primary,
        [this] {
            // Looked up at the click, because the controller sets the callback only after the form
            // has been built.
            if (onSend)
                onSend();
        },
        this);
    const int sendWidth = send_->sizeHint().width();
    // The buttons are laid out from the right edge at 448, which is where the fields end (32 +
    // 416). With Send 120 wide and Cancel 80 wide, Send starts at 328 and Cancel at 240, leaving 8
    // between them. Widths come from the translated titles.
    send_->setGeometry(448 - sendWidth, int(std::lround(y)), sendWidth,
                       int(PillButton::buttonHeight));
    cancel_ = new PillButton(
        localized("Cancel"), PillButton::Style::secondary,
        [this] {
            if (onCancel)
                onCancel();
        },
        this);
    const int cancelWidth = cancel_->sizeHint().width();
    cancel_->setGeometry(448 - sendWidth - 8 - cancelWidth, int(std::lround(y)), cancelWidth,
                         int(PillButton::buttonHeight));

    // 13. Size and the first kind.
    setFixedSize(int(formWidth), int(std::lround(y + 62)));
    // Has to come after the chips and the hint exist, since select() writes to both.
    select(0);
    applyTextColors();
}

void FeedbackView::select(int kind)
{
    const std::vector<FeedbackWindowController::Kind> table = FeedbackWindowController::kinds();
    // An index outside the table leaves the present kind as it is.
    if (kind < 0 || kind >= int(table.size()))
        return;
    kind_ = kind;
    kinds_->setSelected(kind);
    hint_->setText(table[std::size_t(kind)].hint);
}

void FeedbackView::clickStar(int index)
{
    if (index < 0 || index >= starCount)
        return;
    // Clicking the star that equals the current rating takes the rating back. Index 2 gives 3 and
    // lights the first three stars; index 2 again gives 0, which body() sends as null.
    rating_ = rating_ == index + 1 ? 0 : index + 1;
    for (int j = 0; j < starCount; ++j)
        stars_[std::size_t(j)]->setOn(j < rating_);
}

void FeedbackView::showStatus(const QString& text, Brand::DynamicColor color)
{
    statusLabel_->setText(text);
    statusLabel_->setColor(color);
    statusLabel_->show();
}

void FeedbackView::setSending(bool sending)
{
    sending_ = sending;
    // The button is disabled and dimmed, but Ctrl+Return in the message still reaches onSend;
    // `sending_` is what makes the controller turn that second send away.
    send_->setEnabled(!sending);
    if (sending) {
        auto* dim = new QGraphicsOpacityEffect(send_);
        dim->setOpacity(0.4);
        send_->setGraphicsEffect(dim);
    } else {
        // The button owns its effect, so setting none also deletes the dimming one.
        send_->setGraphicsEffect(nullptr);
    }
}

void FeedbackView::applyTextColors()
{
    // The text views paint with the widget palette, not with Brand; give them its colours for
    // the appearance in force whenever that changes.
    const bool isDark = dark();
    // This runs on each paint of the form. Setting a palette asks for a repaint, so without this
    // return every paint would cause more of them.
    if (textColorsSet_ && isDark == darkTextColors_)
        return;
    textColorsSet_ = true;
    darkTextColors_ = isDark;
    for (QWidget* field : {static_cast<QWidget*>(message_), static_cast<QWidget*>(email_)}) {
        QPalette palette = field->palette();
        palette.setColor(QPalette::Text, resolve(Brand::ink));
        // Both fields lie inside an InputBox; a transparent base lets the box that it paints show
        // through.
        palette.setColor(QPalette::Base, Qt::transparent);
        palette.setColor(QPalette::Window, Qt::transparent);
        palette.setColor(QPalette::PlaceholderText, resolve(Brand::mute));
        field->setPalette(palette);
    }
}

void FeedbackView::paintEvent(QPaintEvent*)
{
    applyTextColors();
    QPainter painter(this);
    painter.fillRect(rect(), resolve(Brand::paper));
}

void FeedbackView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        if (onCancel)
            onCancel();
        return;
    }
    BrandView::keyPressEvent(event);
}

void FeedbackView::mousePressEvent(QMouseEvent* event)
{
    // Dragging the background moves the window, as its title bar would.
    if (event->button() == Qt::LeftButton && isWindow() && windowHandle() != nullptr)
        windowHandle()->startSystemMove();
    event->accept();
}

bool FeedbackView::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && (watched == message_ || watched == email_)) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Ctrl+Return sends from the message; a plain Return adds a line there.
        if (watched == message_ && isReturn(key) && (key->modifiers() & Qt::ControlModifier) != 0) {
            if (onSend)
                onSend();
            // Returning true keeps the key from the editor, which would otherwise handle it as
            // well. Every other key falls through to the normal handling.
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            if (onCancel)
                onCancel();
            return true;
        }
    }
    return BrandView::eventFilter(watched, event);
}

// --- Controller ---------------------------------------------------------------------------------

std::vector<FeedbackWindowController::Kind> FeedbackWindowController::kinds()
{
    // The position in this table is the kind number used by the chips, by select(), by body() and
    // by callers of show(), so reordering rows changes what those numbers mean. The first column
    // is sent to the server and stays untranslated; labels and hints are looked up on each call
    // and so follow the language in force.
    return {
        {QStringLiteral("idea"), localized("Idea"),
         localized("What would make Zevrin more useful for you?")},
        {QStringLiteral("problem"), localized("Problem"),
         localized("What happened, and what did you expect? Steps to repeat it help a lot.")},
        {QStringLiteral("praise"), localized("Love it"),
         localized("What do you like most? What do you use it for?")},
        {QStringLiteral("other"), localized("Other"), localized("Anything on your mind.")},
    };
}

FeedbackWindowController::Problem FeedbackWindowController::check(const QString& message,
                                                                  const QString& email, int rating)
{
    // Either some text or a rating is enough: "ok" passes alone, four stars pass with an empty
    // message, and "a" without stars is too short. This test comes first, so a form with both
    // faults reports the missing text.
    if (characterCount(message.trimmed()) <= 1 && rating == 0)
        return Problem::tooShort;
    static const QRegularExpression address(QStringLiteral("^[^\\s@]+@[^\\s@]+\\.[^\\s@]+$"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    const QString trimmed = email.trimmed();
    if (!trimmed.isEmpty() && !address.match(trimmed).hasMatch())
        return Problem::badEmail;
    return Problem::none;
}

QJsonObject FeedbackWindowController::body(int kind, const QString& message, const QString& email,
                                           int rating)
{
    const std::vector<Kind> table = kinds();
    // A kind outside the table is sent as the first row, "idea", so the field is never missing.
    const std::size_t row = kind >= 0 && kind < int(table.size()) ? std::size_t(kind) : 0;
    QJsonObject object;
    object.insert(QStringLiteral("kind"), table[row].id);
    object.insert(QStringLiteral("msg"), message.trimmed());
    object.insert(QStringLiteral("email"), email.trimmed());
    object.insert(QStringLiteral("v"), QString::fromStdString(AppVersion::current()));
    object.insert(QStringLiteral("os"), Telemetry::osText());
    object.insert(QStringLiteral("src"), QStringLiteral("app"));
    object.insert(QStringLiteral("rating"),
                  rating >= 1 && rating <= 5 ? QJsonValue(rating) : QJsonValue(QJsonValue::Null));
    // The install id goes along only when telemetry is enabled and an id exists; otherwise the
    // field is still present, but null.
    QJsonValue id(QJsonValue::Null);
    if (Telemetry::enabled()) {
        const QString installId = Telemetry::installId();
        if (!installId.isEmpty())
            id = installId;
    }
    object.insert(QStringLiteral("id"), id);
    return object;
}

QUrl FeedbackWindowController::endpoint()
{
    return WebHost::url(QString::fromLatin1(path));
}

FeedbackWindowController::FeedbackWindowController(const UserDefaults& settings, QObject* parent)
    : QObject(parent), settings_(settings)
{
    // Kept as a replaceable function so that the delay can be driven from outside. The timer has
    // this controller as its context, so work still waiting when the controller goes is dropped.
    schedule = [this](double seconds, std::function<void()> work) {
        QTimer::singleShot(int(std::lround(seconds * 1000)), this, std::move(work));
    };
}

FeedbackWindowController::~FeedbackWindowController()
{
    // The form has no parent widget, so nothing else deletes it at this point. The QPointer is
    // null if the form is already gone, and deleting null does nothing.
    delete view_.data();
}

QWidget* FeedbackWindowController::window() const
{
    return view_.data();
}

void FeedbackWindowController::show(int kind)
{
    // The preference is read again on every show(), so a change made since the form was opened
    // reaches a form that is still on screen.
    auto applySharing = [this](QWidget* window) {
        RecordedWindows::setSharingType(window, Preferences::hideToolbarInRecordings(settings_)
                                                    ? SharingType::none
                                                    : SharingType::readOnly);
    };
    // A form still on screen keeps its text, email and rating; only the kind changes to the one
    // asked for. Closing merely hides a form, which is why visibility is tested and not just the
    // pointer.
    if (view_ && view_->isVisible()) {
        applySharing(view_);
        view_->select(kind);
        view_->raise();
        view_->activateWindow();
        return;
    }

    // A closed or sent form is never reused. A send still on its way from it keeps talking to
    // that form alone, which goes once the event loop is back.
    if (view_)
        view_->deleteLater();
    auto* form = new FeedbackView();
    view_ = form;
    form->select(kind);
    QPointer<FeedbackWindowController> self(this);
    QPointer<FeedbackView> weakForm(form);
    form->onCancel = [weakForm] {
        if (weakForm)
            weakForm->close();
    };
    form->onSend = [self, weakForm] {
        if (self)
            self->send(weakForm);
    };

    // Window flags are set before show(), because changing them on a visible widget hides it
    // again.
    form->setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                         Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint);
    form->setWindowTitle(localized("Zevrin – Send feedback"));
    applySharing(form);
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr && !QGuiApplication::screens().isEmpty())
        screen = QGuiApplication::screens().front();
    // Centred in the area that panels leave free: with 1920 by 1040 from the origin, a form of 480
    // by 600 goes to (719, 219). Without any screen, placement is left to the window system.
    if (screen != nullptr) {
        const QRect area = screen->availableGeometry();
        form->move(area.center() - QPoint(form->width() / 2, form->height() / 2));
    }
    form->show();
    form->raise();
    form->activateWindow();
    form->message()->setFocus(Qt::ActiveWindowFocusReason);
}

void FeedbackWindowController::send(QPointer<FeedbackView> form)
{
    // The form may have gone since the callback was made, and a form already sending must not post
    // twice.
    if (!form || form->isSending())
        return;
    const QUrl url = endpoint();
    // The address is tested before the input, so nobody is asked to correct a message that could
    // not be sent anyway.
    if (url.isEmpty() || !WebHost::allowed(url)) {
        form->showStatus(
            localized("This build of Zevrin has no feedback address, so messages can't be "
                      "sent from it."),
            Brand::bad);
        return;
    }

    const QString message = form->message()->toPlainText();
    const QString email = form->email()->text();
    switch (check(message, email, form->rating())) {
    case Problem::tooShort:
        form->showStatus(localized("Write a few words or pick a star rating first."), Brand::bad);
        return;
    case Problem::badEmail:
        form->showStatus(localized("That email doesn't look right. Fix it or leave it empty."),
                         Brand::bad);
        return;
    case Problem::none:
        break;
    }

    form->setSending(true);
    form->showStatus(localized("Sending…"), Brand::mute);

    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.setHeader(QNetworkRequest::UserAgentHeader, WebHost::userAgent());
    // The request takes milliseconds. A reply that runs out of time is aborted but still emits
    // finished, so the form does not stay locked.
    request.setTransferTimeout(timeoutSeconds * 1000);
    const QByteArray payload = QJsonDocument(body(form->kind(), message, email, form->rating()))
                                   .toJson(QJsonDocument::Compact);
    QNetworkReply* reply = WebHost::network().post(request, payload);
    // Whether an email was given is noted now, so editing the field during the send cannot change
    // which thanks is shown. The host is kept for the text shown when it can't be reached.
    Outcome outcome{form, !email.trimmed().isEmpty(), url.host()};
    connect(reply, &QNetworkReply::finished, this, [this, reply, outcome]() mutable {
        reply->deleteLater();
        // A 503 also sets an error on the reply, but it carries a status, so it counts as reached
        // and the form can name the number. A failed host lookup has an error and no status, and
        // counts as unreached.
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // An answer without an HTTP status counts as status 0; no answer at all as unreached.
        outcome.reached = status.isValid() || reply->error() == QNetworkReply::NoError;
        outcome.status = status.isValid() ? status.toInt() : 0;
        finished(outcome);
    });
}

void FeedbackWindowController::finished(const Outcome& outcome)
{
    const QPointer<FeedbackView>& form = outcome.form;
    const int status = outcome.status;
    // The outcome belongs to the form that sent; a form closed and replaced since learns
    // nothing, and the new one is left alone.
    if (!form)
        return;
    if (outcome.reached && status >= 200 && status <= 299) {
        form->showStatus(outcome.emailGiven ? localized("Thank you! We'll reply to your email.")
                                            : localized("Thank you! Your feedback was sent."),
                         Brand::good);
        // The form stays in its sending state after a success, so it can't be sent again in the
        // time before it closes. The lambda holds its own copy of the QPointer and does nothing if
        // the form has gone by then.
        schedule(closeDelaySeconds, [form] {
            if (form)
                form->close();
        });
        return;
    }
    // From here on the send has failed: the button works again and the text is still there for
    // another try.
    form->setSending(false);
    // Tested before the status, which is 0 when nothing was reached and would otherwise be shown
    // as "error 0".
    if (!outcome.reached) {
        form->showStatus(localized("Couldn't reach ") + outcome.host + QStringLiteral(". ") +
                             localized("Check your internet connection and try again."),
                         Brand::bad);
    } else if (status == 429) {
        form->showStatus(
            localized("That's a lot of messages for one day. Please try again tomorrow."),
            Brand::bad);
    } else {
        form->showStatus(localized("Couldn't send it (error %d). Please try again in a moment.")
                             .replace(QStringLiteral("%d"), QString::number(status)),
                         Brand::bad);
    }
}

} // namespace zevrin
