/*
 * Draws a card with a script and its controls, and scrolls the text while it runs. Speed, font
 * size and script live in the settings, the scroll object holds the offset and whether the end was
 * reached, and the view keeps ready-made captions and rectangles for painting. A clock timer
 * drives step, which advances the offset by the elapsed time and hands it to the text's scroll
 * bar. A change of mode or font goes through applyFont and then layoutNow, which measures the text
 * again, since offset, speed and time left all depend on that height. updateInfo comes last and
 * rebuilds captions and enabled states.
 */
#include "Recorder/Teleprompter.h"

#include "Foundation/Localization/L10n.h"
#include "Platform/Settings/UserDefaults.h"
#include "Recorder/RecorderSettingKeys.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>

#include <algorithm>
#include <cmath>
#include <limits>

namespace zevrin {

namespace {

using TeleprompterControls::RoundButton;

// Space around the script inside its area, in points.
struct ScriptInsets
{
    double side = 0;
    double top = 0;
    double bottom = 0;
};

// Keys are read as UTF-8 because some hold characters outside ASCII, such as the dot in "%d words
// · about %@".
QString prompterText(const char* key)
{
    return L10n::text(QString::fromUtf8(key));
}

// Only %d is filled in, so another placeholder stays for the caller: "%d words · about %@" with
// 120 becomes "120 words · about %@".
QString prompterWithNumber(const char* key, int value)
{
    return prompterText(key).replace(QStringLiteral("%d"), L10n::number(value, 0));
}

QFont prompterDigitsFont(double sizePoints, QFont::Weight weight)
{
    // Qt 6.4 offers no switch for tabular figures; the desktop fonts we meet draw their digits
    // at one width already.
    return systemFont(sizePoints, weight);
}

} // namespace

PrompterView::PrompterView(QSize size, UserDefaults& settings, Clock& mediaClock, QWidget* parent)
    : BrandView(parent), settings_(settings), clock_(mediaClock)
{
    // A widget that is not yet visible gets its resize event when it is first shown, so layoutNow
    // does not run here, before the children it places exist.
    resize(size);
    setFocusPolicy(Qt::NoFocus);

    text_ = new TeleprompterControls::WheelScrollView(this);
    // Pasted text comes in without its own fonts and colours, which leaves the look to applyFont.
    text_->setAcceptRichText(false);
    text_->setUndoRedoEnabled(true);
    text_->setLineWrapMode(QTextEdit::FixedPixelWidth);
    text_->setTabChangesFocus(false);
    QPalette palette = text_->palette();
    // A transparent base lets the card drawn in paintEvent show through behind the script.
    palette.setColor(QPalette::Base, Qt::transparent);
    text_->setPalette(palette);
    // Mouse presses on a scroll area arrive at its viewport, so the filter has to sit there rather
    // than on the text widget.
    text_->viewport()->installEventFilter(this);
    text_->onWheel = [this](double delta) { return wheel(delta); };
    if (const auto stored = settings_.find(RecorderSettingKeys::prompterScript)) {
        // Loading happens before textChanged is connected and with formatting_ set, so the stored
        // script is not written straight back to the settings.
        formatting_ = true;
        text_->setPlainText(QString::fromStdString(*stored));
        formatting_ = false;
    }
    connect(text_, &QTextEdit::textChanged, this, [this] { scriptChanged(); });

    fade_ = new TeleprompterControls::FadeView(this);

    using Emphasis = RoundButton::Emphasis;
    const auto button = [this](RoundButton* made, const char* tip, void (PrompterView::*act)()) {
        made->setTip(prompterText(tip));
        made->action = [this, act] { (this->*act)(); };
        return made;
    };
    slower_ = button(RoundButton::withSymbol(QStringLiteral("minus"), Emphasis::plain, this),
                     "Slower", &PrompterView::slower);
    faster_ = button(RoundButton::withSymbol(QStringLiteral("plus"), Emphasis::plain, this),
                     "Faster", &PrompterView::faster);
    smaller_ =
        button(RoundButton::withLetter(QStringLiteral("A"), RoundButton::LetterSize::small, this),
               "Smaller text", &PrompterView::smaller);
    bigger_ =
        button(RoundButton::withLetter(QStringLiteral("A"), RoundButton::LetterSize::regular, this),
               "Bigger text", &PrompterView::bigger);
    editButton_ = button(RoundButton::withSymbol(QStringLiteral("pencil"), Emphasis::plain, this),
                         "Edit the script", &PrompterView::toggleEditing);
    closeButton_ = button(RoundButton::withSymbol(QStringLiteral("xmark"), Emphasis::plain, this),
                          "Close the teleprompter", &PrompterView::close);
    playButton_ =
        button(RoundButton::withSymbol(QStringLiteral("play.fill"), Emphasis::primary, this),
               "Play", &PrompterView::play);
    restartButton_ = button(
        RoundButton::withSymbol(QStringLiteral("arrow.counterclockwise"), Emphasis::plain, this),
        "Back to the start", &PrompterView::backToStart);
    grip_ = new TeleprompterControls::ResizeGrip(this);
    grip_->setToolTip(prompterText("Drag to resize"));
    title_ = prompterText("Teleprompter");

    // Has to come last: it reaches the fade and the edit button directly, and the other controls
    // through applyFont, layoutNow and updateInfo.
    modeChanged();
}

PrompterView::~PrompterView()
{
    // Cancels a pending step while the members it would use are still there.
    stopTimer();
}

// --- Stored values -------------------------------------------------------------------------------

int PrompterView::wpm() const
{
    const std::optional<std::int64_t> stored = settings_.find(RecorderSettingKeys::prompterWPM);
    if (!stored)
        return Prompter::defaultWPM;
    // Limits the 64-bit value to the range of int before the cast. A stored 4294967446 (2^32 +
    // 150) would otherwise narrow to 150 instead of ending at the upper bound.
    const std::int64_t limited = std::clamp<std::int64_t>(*stored, std::numeric_limits<int>::min(),
                                                          std::numeric_limits<int>::max());
    return Prompter::clampWPM(int(limited));
}

double PrompterView::fontSize() const
{
    const std::optional<double> stored = settings_.find(RecorderSettingKeys::prompterFont);
    // Comparisons with NaN are false, so limiting to a range does not reliably catch it. NaN and
    // infinity are both treated like a missing value.
    if (!stored || !std::isfinite(*stored))
        return Prompter::defaultFont;
    return Prompter::clampFont(*stored);
}

QString PrompterView::script() const
{
    return text_->toPlainText();
}

void PrompterView::setScript(const QString& text)
{
    // This emits textChanged, so scriptChanged stores the new text and refreshes the word count,
    // height and captions.
    text_->setPlainText(text);
}

int PrompterView::words()
{
    // Counted once and kept, because step asks for the number on every tick. scriptChanged drops
    // the cached value.
    if (!wordCache_)
        wordCache_ = Prompter::words(script().toStdString());
    return *wordCache_;
}

// --- Mode, fonts and layout ----------------------------------------------------------------------

void PrompterView::modeChanged()
{
    // A run ends before the font and layout change, which also cancels its timer and brings the
    // play symbol back.
    if (editing) {
        running = false;
        runningChanged();
    }
    text_->setReadOnly(!editing);
    // Set after setReadOnly, which chooses interaction flags of its own and would leave text
    // selectable with the mouse in reading mode.
    text_->setTextInteractionFlags(editing ? Qt::TextEditorInteraction : Qt::NoTextInteraction);
    fade_->setVisible(!editing);
    editButton_->symbol = editing ? QStringLiteral("checkmark") : QStringLiteral("pencil");
    editButton_->setTip(editing ? prompterText("Done editing") : prompterText("Edit the script"));
    editButton_->update();
    if (!editing) {
        text_->clearFocus();
        if (onKeyboardDone)
            onKeyboardDone();
    }
    // The font goes first because layoutNow measures the script's height with it.
    applyFont();
    layoutNow();
    // showOffset does nothing while editing, so the bar is moved here. scroll.offset keeps the
    // reading position, and layoutNow shows it again when editing ends.
    if (editing)
        text_->verticalScrollBar()->setValue(0);
    updateInfo();
}

void PrompterView::applyFont()
{
    const double size = editing ? editingFont : fontSize();
    QTextCharFormat chars;
    chars.setFont(systemFont(size, editing ? QFont::Normal : QFont::DemiBold));
    QTextBlockFormat block;
    // LineDistanceHeight adds space between lines on top of their natural height. In reading mode
    // the spacing grows with the font: 30 points give 5.4 between lines and 4.5 below a paragraph.
    block.setLineHeight(editing ? 3 : 0.18 * size, QTextBlockFormat::LineDistanceHeight);
    block.setBottomMargin(editing ? 2 : 0.15 * size);

    // Formats are no edit of the script: they neither count as a change nor enter the undo
    // history (undoing would bring back the other mode's look).
    QTextDocument* document = text_->document();
    // Format changes can emit textChanged as well; while this flag is set, scriptChanged returns
    // at once.
    formatting_ = true;
    // Turning the history off also empties it, so undo does not reach back past a change of mode
    // or font.
    document->setUndoRedoEnabled(false);
    document->setDefaultFont(chars.font());
    QTextCursor all(document);
    all.select(QTextCursor::Document);
    all.setBlockFormat(block);
    if (!document->isEmpty())
        all.setCharFormat(chars);
    // Covers text typed next, which matters for an empty document, where there were no characters
    // to format.
    text_->setCurrentCharFormat(chars);
    document->setUndoRedoEnabled(true);
    formatting_ = false;

    // lineMid is 62 percent of the rounded ascent plus 2, so an ascent of 30 gives 19.84. The
    // reading weight is used in both modes because the fade is hidden while editing.
    const double ascender = QFontMetricsF(systemFont(size, QFont::DemiBold)).ascent();
    fade_->lineMid = std::round(ascender + 2) * 0.62;
    fade_->update();
    // Compares the stored reading size, not the size in use, so the buttons stay right while the
    // editing font is showing.
    smaller_->isEnabled = fontSize() > Prompter::minFont;
    bigger_->isEnabled = fontSize() < Prompter::maxFont;
    smaller_->update();
    bigger_->update();
}

void PrompterView::measure()
{
    QTextDocument* document = text_->document();
    // An empty document still has one blank line with a height of its own, so zero is set
    // explicitly.
    if (document->isEmpty() || document->documentLayout() == nullptr) {
        textHeight = 0;
        return;
    }
    const QTextFrameFormat frame = document->rootFrame()->frameFormat();
    const double used = document->documentLayout()->documentSize().height();
    // The document's size includes the frame margins, which are mostly empty room in reading mode.
    // With a total of 1000 and margins of 120 and 280, the script itself is 600 high.
    textHeight = std::max(used - frame.topMargin() - frame.bottomMargin(), 0.0);
}

void PrompterView::layoutNow()
{
    const double w = width();
    const double h = height();
    const auto place = [](QWidget* widget, QRectF frame) { widget->setGeometry(frame.toRect()); };

    // Top bar, right to left.
    const QRectF close(w - 42, 9, 28, 28);
    const QRectF edit(close.left() - 6 - 28, 9, 28, 28);
    const QRectF big(edit.left() - 14 - 28, 9, 28, 28);
    const QRectF small(big.left() - 2 - 28, 9, 28, 28);
    const QRectF fast(small.left() - 14 - 28, 9, 28, 28);
    paceRect_ = QRectF(fast.left() - 70, 15, 70, 16);
    const QRectF slow(paceRect_.left() - 28, 9, 28, 28);
    place(closeButton_, close);
    place(editButton_, edit);
    place(bigger_, big);
    place(smaller_, small);
    place(faster_, fast);
    place(slower_, slow);

    const QSizeF titleSize = BrandText{title_, systemFont(13, QFont::DemiBold), {}}.size();
    titleRect_ = QRectF(QPointF(18, 14), titleSize);
    const double infoX = titleRect_.right() + 8;
    // The caption fills what lies between the title, whose width varies with the language, and the
    // slower button. On a narrow card this shrinks to zero instead of going negative.
    infoRect_ = QRectF(infoX, 15, std::max(slow.left() - 10 - infoX, 0.0), 16);

    // The 92 is the top and bottom bars at 46 each: a height of 400 leaves 308 for the script.
    // Below a height of 132 the area stays at 40.
    const QRectF area(1, 46, w - 2, std::max(h - 92, 40.0));
    place(text_, area);
    place(fade_, area);

    const double bar = h - 46;
    const QRectF playFrame(16, bar + 7, 44, 32);
    const QRectF restart(playFrame.right() + 6, bar + 9, 28, 28);
    place(playButton_, playFrame);
    place(restartButton_, restart);
    place(grip_, QRectF(w - 22, h - 22, 20, 20));
    // Starts 12 after the restart button and ends 36 before the right edge, clear of the grip. The
    // width can turn negative on a very narrow card; paintEvent limits it to zero.
    hintRect_ = QRectF(restart.right() + 12, bar + 15, w - restart.right() - 48, 16);

    // The script: in reading mode its first line starts at the reading line and there is room
    // below the last line to scroll it up to the reading line.
    const ScriptInsets insets = editing ? ScriptInsets{21, 14, 14}
                                        : ScriptInsets{21, Prompter::readingLine * area.height(),
                                                       (1 - Prompter::readingLine) * area.height()};
    // The wrap width spans the whole area and the frame margins then take 21 from each side, so at
    // a card width of 600 a line has 556.
    text_->setLineWrapColumnOrWidth(int(area.width()));
    QTextDocument* document = text_->document();
    QTextFrameFormat frame = document->rootFrame()->frameFormat();
    // Written only when a margin differs, because switching undo off empties the history. The
    // editing insets do not depend on the size, so resizing the card while typing keeps the undo
    // steps.
    if (frame.leftMargin() != insets.side || frame.topMargin() != insets.top ||
        frame.bottomMargin() != insets.bottom) {
        frame.setLeftMargin(insets.side);
        frame.setRightMargin(insets.side);
        frame.setTopMargin(insets.top);
        frame.setBottomMargin(insets.bottom);
        formatting_ = true;
        document->setUndoRedoEnabled(false);
        document->rootFrame()->setFrameFormat(frame);
        document->setUndoRedoEnabled(true);
        formatting_ = false;
    }
    // Measured once wrap width and margins are in place. The offset follows, since the scroll bar
    // limits its value to the range of the current layout.
    measure();
    showOffset();
    update();
}

void PrompterView::showOffset()
{
    if (editing)
        return;
    // Only the bar's value is rounded: at an offset of 40.4 the bar is at 40 and the offset keeps
    // its fraction.
    text_->verticalScrollBar()->setValue(int(std::lround(scroll.offset)));
}

void PrompterView::setFont(double sizePoints)
{
    // Taken before applyFont and layoutNow change textHeight, so the same part of the script stays
    // at the reading line. An offset of 300 in a height of 1200 is 0.25; if the text grows to
    // 1600, the offset becomes 400.
    const double fraction = textHeight > 0 ? scroll.offset / textHeight : 0;
    settings_.set(RecorderSettingKeys::prompterFont, Prompter::clampFont(sizePoints));
    applyFont();
    layoutNow();
    const double h = textHeight;
    scroll.offset = std::min(std::max(h, 0.0), std::max(fraction * h, 0.0));
    // With text left below the offset the end mark no longer holds, so play goes on from here
    // instead of starting over.
    if (h > scroll.offset)
        scroll.ended = false;
    showOffset();
    updateInfo();
}

// --- Information and running ---------------------------------------------------------------------

void PrompterView::updateInfo()
{
    const int n = words();
    const int w = wpm();
    pace_ = prompterWithNumber("%d wpm", w);
    slower_->isEnabled = w > Prompter::minWPM;
    faster_->isEnabled = w < Prompter::maxWPM;

    if (n == 0) {
        info_.clear();
    } else if (editing || (!running && scroll.offset == 0)) {
        // The full length is shown while editing or before the text has moved. Once it runs or has
        // left the start, the branch below shows the time left.
        info_ = prompterWithNumber("%d words · about %@", n)
                    .replace(QStringLiteral("%@"),
                             QString::fromStdString(Prompter::clock(Prompter::duration(n, w))));
    } else {
        // Worked out from the position rather than from time already run, so scrolling by hand
        // corrects it too.
        const double left = Prompter::remaining(scroll.offset, textHeight, n, w);
        info_ = prompterText("%@ left").replace(QStringLiteral("%@"),
                                                QString::fromStdString(Prompter::clock(left)));
    }

    if (editing)
        hint_ =
            n == 0
                ? prompterText("Type or paste your script. It scrolls when the recording starts.")
                : prompterText("It scrolls when the recording starts. Only you see this card.");
    else
        hint_ = scroll.ended ? prompterText("The end. Press play to start over.")
                             : prompterText("Scroll to move it by hand. Only you see this card.");

    playButton_->isEnabled = n > 0;
    restartButton_->isEnabled = !editing && scroll.offset > 0;
    for (RoundButton* control : {slower_, faster_, playButton_, restartButton_})
        control->update();
    update();
}

void PrompterView::runningChanged()
{
    // To be called after running has been changed: it brings the button, the timer and
    // scroll.running into line with it.
    playButton_->symbol = running ? QStringLiteral("pause.fill") : QStringLiteral("play.fill");
    playButton_->setTip(running ? prompterText("Pause") : prompterText("Play"));
    playButton_->update();
    // Cancelling first keeps a single step pending, however often this is called.
    stopTimer();
    if (running) {
        // Without a fresh tick the first step would count the whole pause as reading time.
        lastTick_ = clock_.now();
        scroll.running = true;
        scheduleStep();
    } else {
        scroll.running = false;
    }
    updateInfo();
}

void PrompterView::scheduleStep()
{
    // The view is the context: its end ends the timer.
    timer_ = clock_.after(stepSeconds, this, [this] {
        // This timer has fired, so its handle is dropped before a new one takes its place.
        timer_.reset();
        // Scheduled before the step, so a step that ends the run cancels it.
        scheduleStep();
        step();
    });
}

void PrompterView::stopTimer()
{
    if (timer_)
        clock_.cancel(*timer_);
    timer_.reset();
}

void PrompterView::step()
{
    const double now = clock_.now();
    double dt = now - lastTick_;
    lastTick_ = now;
    // Worked out anew on each step, so a changed speed, font or script takes effect at the next
    // tick without restarting the run.
    const double speed = Prompter::speed(textHeight, words(), wpm());
    // A stall never jumps the text by more than a quarter second of reading.
    dt = std::min(dt, maxStepSeconds);
    scroll.advance(dt, speed, textHeight);
    showOffset();
    // The advance can end the run by itself. runningChanged then restores the play button and
    // cancels the step that was scheduled just before.
    if (!scroll.running) {
        running = false;
        runningChanged();
    }
    // Refreshes the captions only when the clock enters a new quarter second. At 10.26 with a step
    // of 0.02, 41.04 and 40.96 fall into different quarters; at 10.30, 41.2 and 41.12 do not.
    if (std::floor(4 * now) != std::floor(4 * (now - dt)))
        updateInfo();
}

// --- Controls ------------------------------------------------------------------------------------

void PrompterView::slower()
{
    settings_.set(RecorderSettingKeys::prompterWPM, Prompter::clampWPM(wpm() - Prompter::wpmStep));
    updateInfo();
}

void PrompterView::faster()
{
    settings_.set(RecorderSettingKeys::prompterWPM, Prompter::clampWPM(wpm() + Prompter::wpmStep));
    updateInfo();
}

void PrompterView::smaller()
{
    // May ask for less than the minimum, as setFont limits the value before storing it.
    setFont(fontSize() - Prompter::fontStep);
}

void PrompterView::bigger()
{
    setFont(fontSize() + Prompter::fontStep);
}

void PrompterView::toggleEditing()
{
    editing = !editing;
    // Comes before the focus, because until then the text is read-only and takes no interaction.
    modeChanged();
    if (editing)
        focusScript();
}

void PrompterView::focusScript()
{
    // The keyboard is asked for before the focus is set, since a focused widget receives keys only
    // while its window is active.
    if (onWantKeyboard)
        onWantKeyboard();
    text_->setFocus(Qt::OtherFocusReason);
}

void PrompterView::close()
{
    // Only tells the owner; the view neither hides nor deletes itself.
    if (onClose)
        onClose();
}

void PrompterView::play()
{
    if (editing) {
        editing = false;
        modeChanged();
    }
    // After the end, play starts from the top. The restart comes before the switch below, so
    // runningChanged works with the new offset.
    if (scroll.ended) {
        scroll.restart();
        showOffset();
        updateInfo();
    }
    // Entering edit mode has already cleared running, so pressing play from there starts a run.
    running = !running;
    runningChanged();
}

void PrompterView::backToStart()
{
    // A running text keeps running, from the top.
    scroll.restart();
    showOffset();
    updateInfo();
}

bool PrompterView::wheel(double delta)
{
    if (editing)
        return false;
    // The sign is turned round, so a delta of 30 becomes a nudge of -30. A running text is not
    // stopped by it.
    scroll.nudge(-delta, textHeight);
    showOffset();
    updateInfo();
    return true;
}

void PrompterView::scriptChanged()
{
    if (formatting_)
        return;
    settings_.set(RecorderSettingKeys::prompterScript, script().toStdString());
    // The count has to go before updateInfo asks for it again, and measure has to run first as
    // well, because the time left uses the new height.
    wordCache_.reset();
    measure();
    updateInfo();
    update();
}

// --- Painting and input --------------------------------------------------------------------------

void PrompterView::syncTextColour()
{
    const bool isDark = dark();
    // This runs inside paintEvent, and setting a palette asks for another repaint, so it happens
    // only when the appearance has changed.
    if (textDark_ == isDark)
        return;
    textDark_ = isDark;
    QPalette palette = text_->palette();
    palette.setColor(QPalette::Text, resolve(Brand::ink));
    palette.setColor(QPalette::Base, Qt::transparent);
    text_->setPalette(palette);
}

void PrompterView::paintEvent(QPaintEvent*)
{
    // The script's colour follows the appearance like everything painted here.
    syncTextColour();
    QPainter painter(this);
    const double w = width();
    const double h = height();
    BrandPaint::drawCard(painter, rect(), 16, resolve(Brand::paper), resolve(Brand::edge));
    const QColor separator = resolve(Brand::line);
    // The two lines sit at 45 and at the height less 46, just outside the script area set in
    // layoutNow, and stop 1 short of the card's sides.
    painter.fillRect(QRectF(1, 45, w - 2, 1), separator);
    painter.fillRect(QRectF(1, h - 46, w - 2, 1), separator);

    // Drawn on the card behind the transparent text widget. The 60 is the area's top at 46 plus
    // the editing inset of 14, the height of the first typed line.
    if (editing && script().isEmpty())
        BrandText{prompterText("Paste or type your script here…"), systemFont(17),
                  resolve(Brand::mute)}
            .draw(painter, QPointF(26, 60));

    BrandText{title_, systemFont(13, QFont::DemiBold), resolve(Brand::ink)}.drawElided(
        painter, titleRect_.topLeft(), titleRect_.width());
    BrandText{info_, prompterDigitsFont(12, QFont::Normal), resolve(Brand::mute)}.drawElided(
        painter, infoRect_.topLeft(), infoRect_.width());
    const BrandText pace{pace_, prompterDigitsFont(12, QFont::Medium), resolve(Brand::ink)};
    // Limited to the 70 wide field for centring: a caption 50 wide starts 10 in, and a wider one
    // starts at the left edge and is cut short.
    const double paceWidth = std::min(pace.size().width(), paceRect_.width());
    pace.drawElided(
        painter, QPointF(paceRect_.left() + (paceRect_.width() - paceWidth) / 2, paceRect_.top()),
        paceRect_.width());
    BrandText{hint_, systemFont(12), resolve(Brand::mute)}.drawElided(
        painter, hintRect_.topLeft(), std::max(hintRect_.width(), 0.0));
}

void PrompterView::resizeEvent(QResizeEvent* event)
{
    BrandView::resizeEvent(event);
    layoutNow();
}

void PrompterView::mousePressEvent(QMouseEvent* event)
{
    // Dragging the card's background moves its window.
    if (event->button() != Qt::LeftButton)
        return BrandView::mousePressEvent(event);
    // Kept in global coordinates, because the window moves under the pointer and local ones would
    // shift with it.
    dragFrom_ = event->globalPosition().toPoint();
    dragOrigin_ = window()->pos();
    event->accept();
}

void PrompterView::mouseMoveEvent(QMouseEvent* event)
{
    if (!dragFrom_)
        return BrandView::mouseMoveEvent(event);
    // The target is the window's position at the press plus the whole distance since then, so
    // small errors do not add up over many moves. Moving the window is left to the owner.
    if (onDragTo)
        onDragTo(dragOrigin_ + (event->globalPosition().toPoint() - *dragFrom_));
    event->accept();
}

void PrompterView::mouseReleaseEvent(QMouseEvent* event)
{
    dragFrom_.reset();
    BrandView::mouseReleaseEvent(event);
}

void PrompterView::keyPressEvent(QKeyEvent* event)
{
    // The script's Esc was offered to the owner on its way in; it ends here rather than reach
    // the window, which would offer it a second time.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    BrandView::keyPressEvent(event);
}

bool PrompterView::eventFilter(QObject* watched, QEvent* event)
{
    // A click into the script while typing takes the keyboard: the card only has it on loan.
    if (watched == text_->viewport() && event->type() == QEvent::MouseButtonPress && editing &&
        onWantKeyboard)
        onWantKeyboard();
    return BrandView::eventFilter(watched, event);
}

} // namespace zevrin
