/*
 * Keeps the prompter card alive from opening to closing and joins its parts. The first show()
 * picks a frame from the stored one, builds the panel, puts the view inside it and connects the
 * view's callbacks to the window, the keyboard loan and the settings; later calls only switch the
 * mode of the open card. ready() and setRunning() pass state to the view and do nothing without a
 * card. close() stores the script, returns the keyboard and leaves the panel to the event loop, so
 * callbacks that use the teleprompter first test a weak reference to alive_.
 */
#include "Recorder/Teleprompter.h"

#include "Platform/Graphics/ScreenSpace.h"
#include "Platform/Settings/UserDefaults.h"
#include "Platform/X11/FloatingWindow.h"
#include "Platform/X11/RecordedWindows.h"
#include "Platform/X11/WindowLevels.h"
#include "Recorder/RecorderSettingKeys.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace zevrin {

namespace {

// Shortest text that reads back as the same number, whatever the process locale.
QString prompterRectNumber(double value)
{
    // The shortest form of a double needs at most 24 characters, so the conversion can't run out
    // of room.
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return QString::fromLatin1(buffer, int(result.ptr - buffer));
}

} // namespace

// --- PrompterPanel -------------------------------------------------------------------------------

PrompterPanel::PrompterPanel(const Rect& frame)
{
    FloatingWindow::make(this, level);
    // Never part of a recording or a screenshot, whatever "hideToolbarInRecordings" says.
    RecordedWindows::setSharingType(this, SharingType::none);
    FloatingWindow::followPaintedShape(this);
    // Set before the geometry, because Qt then enlarges a frame that is too small: a
    // 360-point-wide frame from a narrow screen opens 440 wide.
    setMinimumSize(minWidth, minHeight);
    setGeometry(ScreenSpace::current().toQt(frame).toRect());
}

Rect PrompterPanel::frame() const
{
    return ScreenSpace::current().fromQt(QRectF(geometry()));
}

void PrompterPanel::setFrame(const Rect& frame)
{
    setGeometry(ScreenSpace::current().toQt(frame).toRect());
    if (onMoved)
        onMoved(frame);
}

// The origin is the bottom-left corner and the size is kept. The frame reported is read back from
// the window, so it holds the whole pixels actually used.
void PrompterPanel::setFrameOrigin(Point origin)
{
    Rect moved = frame();
    moved.origin = origin;
    setGeometry(ScreenSpace::current().toQt(moved).toRect());
    if (onMoved)
        onMoved(frame());
}

void PrompterPanel::watchKeys(QWidget* widget)
{
    widget->installEventFilter(this);
}

// True only when a handler is set and it used the key. Otherwise the key goes on along its normal
// path.
bool PrompterPanel::offerEscape(const QKeyEvent& event)
{
    return event.key() == Qt::Key_Escape && onEscape && onEscape();
}

bool PrompterPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && offerEscape(*static_cast<QKeyEvent*>(event)))
        return true;
    return QWidget::eventFilter(watched, event);
}

void PrompterPanel::keyPressEvent(QKeyEvent* event)
{
    if (offerEscape(*event))
        return;
    QWidget::keyPressEvent(event);
}

// --- Teleprompter --------------------------------------------------------------------------------

Teleprompter::Teleprompter(UserDefaults& settings, Clock& mediaClock, WindowLevels& levels)
    : settings_(settings), clock_(mediaClock), levels_(levels)
{
}

Teleprompter::~Teleprompter()
{
    *alive_ = false;
    // Needs the members, so it runs in the destructor's body. The panel can outlive this object
    // until the event loop deletes it; by then alive_ has expired and its callbacks do nothing
    // here.
    close();
}

Rect Teleprompter::frame(const Rect& visible, const std::optional<Rect>& saved)
{
    // A saved frame that lies off this screen or is narrower than the panel's minimum is ignored
    // in favour of the default place. On a visible frame of 1920 x 1040 at (0, 0), a saved {{100,
    // 100}, {800, 700}} is cut to half the screen's height, 520, and y becomes 800 - 520 = 280.
    if (saved && saved->intersects(visible) && saved->width() >= PrompterPanel::minWidth) {
        const double w = std::min(visible.width() - 40, saved->width());
        const double h = std::max(std::min(visible.height() * 0.5, saved->height()),
                                  double(PrompterPanel::minHeight));
        // The top edge stays where it was.
        double y = saved->maxY() - h;
        const double x = std::min(std::max(saved->minX(), visible.minX()), visible.maxX() - w);
        // The upper limit is applied last, so the top edge wins when the card is taller than the
        // screen: 190 points on a height of 150 gives y = -40.
        y = std::min(std::max(y, visible.minY()), visible.maxY() - h);
        return {x, y, w, h};
    }
    // Centred, 64 points below the top: on 1920 x 1040 at (0, 0) this gives {{620, 716}, {680,
    // 260}}.
    const double w = std::min(visible.width() - 40, defaultWidth);
    return {visible.midX() - w / 2, visible.maxY() - defaultHeight - topGap, w, defaultHeight};
}

QString Teleprompter::rectString(const Rect& rect)
{
    return QStringLiteral("{{%1, %2}, {%3, %4}}")
        .arg(prompterRectNumber(rect.minX()), prompterRectNumber(rect.minY()),
             prompterRectNumber(rect.width()), prompterRectNumber(rect.height()));
}

std::optional<Rect> Teleprompter::rectFromString(const QString& text)
{
    // The pattern only splits the text into four fields; whether each one is a number is decided
    // below.
    static const QRegularExpression form(
        QStringLiteral(R"(^\s*\{\s*\{\s*([^,{}\s]+)\s*,\s*([^,{}\s]+)\s*\}\s*,\s*)"
                       R"(\{\s*([^,{}\s]+)\s*,\s*([^,{}\s]+)\s*\}\s*\}\s*$)"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    double values[4] = {};
    for (int i = 0; i < 4; ++i) {
        const std::string field = match.captured(i + 1).toStdString();
        const char* end = field.data() + field.size();
        const auto result = std::from_chars(field.data(), end, values[i]);
        // The whole field must be used, so "12px" fails, and so do "inf" and "nan", which
        // from_chars itself accepts. Signs of the sizes are not checked: a negative width still
        // parses.
        if (result.ec != std::errc() || result.ptr != end || !std::isfinite(values[i]))
            return std::nullopt;
    }
    return Rect(values[0], values[1], values[2], values[3]);
}

void Teleprompter::makePanel(const Rect& frame)
{
    panel_ = std::make_unique<PrompterPanel>(frame);
    std::weak_ptr<bool> alive = alive_;
    UserDefaults* settings = &settings_;
    // Holds the settings rather than this object, so it needs no alive_ test; the settings outlive
    // both.
    panel_->onMoved = [settings](const Rect& moved) {
        settings->set(RecorderSettingKeys::prompterFrame, rectString(moved).toStdString());
    };
    panel_->onEscape = [this, alive] {
        if (alive.expired() || !onEscape)
            return false;
        return onEscape();
    };
}

void Teleprompter::show(QScreen* screen, Mode mode, Focus focus)
{
    if (!panel_) {
        // Without any screen no card is made, and the return keeps the code below from using a
        // null view_.
        if (screen == nullptr)
            screen = QGuiApplication::primaryScreen();
        if (screen == nullptr)
            return;
        std::optional<Rect> saved;
        if (const auto stored = settings_.find(RecorderSettingKeys::prompterFrame)) {
            saved = rectFromString(QString::fromStdString(*stored));
            if (saved && !(saved->width() > 0))
                saved.reset();
        }
        const Rect placed = frame(ScreenSpace::visibleFrame(screen), saved);
        makePanel(placed);

        // The panel is the parent and deletes the view; view_ only observes it.
        auto* view = new PrompterView(panel_->size(), settings_, clock_, panel_.get());
        view_ = view;
        std::weak_ptr<bool> alive = alive_;
        // The owner's handler may destroy the teleprompter, hence the second test before close().
        // If the handler has already closed the card, the second close() finds nothing left to do.
        view->onClose = [this, alive] {
            if (alive.expired())
                return;
            if (onClose)
                onClose();
            if (!alive.expired())
                close();
        };
        view->onWantKeyboard = [this, alive] {
            if (!alive.expired())
                takeKeyboard();
        };
        view->onKeyboardDone = [this, alive] {
            if (!alive.expired())
                giveKeyboardBack();
        };
        PrompterPanel* panel = panel_.get();
        // The view is a child of the panel, so the plain pointer can't outlast it. The whole
        // rectangle is moved before converting, because the bottom-left origin depends on the
        // height as well as on the top-left corner.
        view->onDragTo = [panel](QPoint topLeft) {
            QRect moved = panel->geometry();
            moved.moveTopLeft(topLeft);
            panel->setFrameOrigin(ScreenSpace::current().fromQt(QRectF(moved)).origin);
        };
        view->grip()->setFrame = [panel](const Rect& resized) { panel->setFrame(resized); };
        panel_->watchKeys(view->text());
        panel_->watchKeys(view->text()->viewport());
        auto* layout = new QVBoxLayout(panel_.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(view);
        panel_->show();
        levels_.raise(panel_.get());
    }
    view_->editing = mode == Mode::editing;
    view_->modeChanged();
    // Comes after the panel is shown, since the keyboard request this leads to is dropped for a
    // hidden panel.
    if (mode == Mode::editing && focus == Focus::script)
        view_->focusScript();
}

void Teleprompter::ready()
{
    if (!view_)
        return;
    view_->editing = false;
    view_->modeChanged();
    view_->scroll.restart();
    // Has an effect only in reading mode, so editing must be cleared first.
    view_->showOffset();
    view_->updateInfo();
    view_->running = false;
    view_->runningChanged();
}

void Teleprompter::setRunning(bool running)
{
    if (!view_)
        return;
    view_->running = running;
    view_->runningChanged();
}

void Teleprompter::close()
{
    if (view_) {
        settings_.set(RecorderSettingKeys::prompterScript, view_->script().toStdString());
        // The scroll stops now, not when the view is finally deleted.
        view_->running = false;
        view_->runningChanged();
    }
    // Done while the panel still exists and is on screen. Clearing view_ and panel_ afterwards
    // makes isOpen() false at once, so show() can build a new card before the old one is deleted.
    giveKeyboardBack();
    view_ = nullptr;
    if (!panel_)
        return;
    panel_->hide();
    // Deleted once control is back in the event loop: the close button of the card may be
    // what closes it.
    panel_.release()->deleteLater();
}

void Teleprompter::takeKeyboard()
{
    if (!panel_ || !panel_->isVisible())
        return;
    // A repeated request while this panel already holds the keyboard ends here, without starting
    // another loan.
    if (keyboard_.isActive() && keyboard_.lentTo() == std::uint32_t(panel_->winId()))
        return;
    keyboard_.passTo(panel_.get());
}

void Teleprompter::giveKeyboardBack()
{
    if (keyboard_.isActive())
        keyboard_.giveBack();
}

} // namespace zevrin
