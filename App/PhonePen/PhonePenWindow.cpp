/*
 * Drives one window from a server that it reaches through a handful of stored calls. show() starts
 * the server, registers update() as its status callback, draws the content and arms a single wait
 * timer; after that, update() redraws on status changes and hides the window once a first phone
 * connects. lastClients_ carries the previous phone count from one of these calls to the next, and
 * windowMade_ tells whether the view in root_ has been set up as a window yet. A phone, a stop and
 * destruction all end the waiting through cancelWait().
 */
#include "PhonePen/PhonePenWindow.h"

#include "Foundation/Localization/L10n.h"
#include "Foundation/Panels/DialogCard.h"
#include "Foundation/Panels/Toast.h"
#include "PhonePen/PhonePen.h"
#include "PhonePen/PhonePenView.h"
#include "Platform/X11/RecordedWindows.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>

namespace zevrin {

namespace {

// The calls hold a reference to the pen, not a copy, so the pen has to outlive the controller that
// gets them.
PhonePenWindowController::Pen penOf(PhonePen& pen)
{
    return {[&pen] { pen.start(); }, [&pen] { pen.stop(); }, [&pen] { return pen.url(); },
            [&pen] { return pen.clients(); },
            [&pen](std::function<void()> onStatus) { pen.onStatus = std::move(onStatus); }};
}

} // namespace

PhonePenWindowController::PhonePenWindowController(PhonePen& pen, Clock& clock, Toast& toast)
    : PhonePenWindowController(penOf(pen), clock, toast)
{
}

// Members initialise in declaration order, so the view receives `this` before windowMade_,
// builtLanguage_ and the later members are set; its constructor may keep the pointer but must not
// read those through it.
PhonePenWindowController::PhonePenWindowController(Pen pen, Clock& clock, Toast& toast)
    : pen_(std::move(pen)), clock_(clock), toast_(toast),
      root_(std::make_unique<PhonePenView>(this)), builtLanguage_(L10n::resolved())
{
}

PhonePenWindowController::~PhonePenWindowController()
{
    // The timer's callback works on a bare `this`.
    cancelWait();
}

QWidget* PhonePenWindowController::window() const
{
    return windowMade_ ? root_.get() : nullptr;
}

void PhonePenWindowController::show()
{
    try {
        pen_.start();
    } catch (const PhonePen::Failure& failure) {
        BrandDialog::ask({failure.description(),
                          L10n::text(QStringLiteral("Couldn't start the phone pen")),
                          BrandDialog::Buttons::ok, std::nullopt, std::nullopt,
                          QStringLiteral("wifi.exclamationmark")});
        // Nothing else has changed by now: a window from an earlier opening, its status callback
        // and its wait stay as they were.
        return;
    }
    // The callback stays with the pen when the controller goes. The QPointer is null by then, so a
    // late status change does nothing.
    QPointer<PhonePenWindowController> self(this);
    pen_.setOnStatus([self] {
        if (self)
            self->update();
    });

    // Must come before the windowMade_ check: rebuild() clears that flag, so the new view gets its
    // flags, title and capture setting just below.
    if ((!windowMade_ || !root_->isVisible()) && builtLanguage_ != L10n::resolved())
        rebuild();
    if (!windowMade_) {
        PhonePenView* window = root_.get();
        window->setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                               Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint);
        window->setWindowTitle(L10n::text(QStringLiteral("Zevrin – Use your phone as a pen")));
        // Kept out of our own captures whatever the toolbar setting says: the phone's picture
        // of the screen must not show the link, or anyone watching could use it.
        RecordedWindows::setSharingType(window, SharingType::none);
        windowMade_ = true;
    }

    // The baseline for update(): with one phone connected already, the next status change compares
    // with 1, not 0, and leaves the reopened window up.
    lastClients_ = pen_.clients();
    root_->render(pen_.url(), lastClients_, false);
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr && !QGuiApplication::screens().isEmpty())
        screen = QGuiApplication::screens().front();
    if (screen != nullptr) {
        const QRect area = screen->availableGeometry();
        root_->move(area.center() - QPoint(root_->width() / 2, root_->height() / 2));
    }
    root_->show();
    root_->raise();
    root_->activateWindow();

    // Reopening starts the wait afresh, and the handle of a running timer is not overwritten.
    cancelWait();
    waitTimer_ = clock_.after(stuckSeconds, this, [this] {
        // The handle is spent once the timer fires, so cancelWait() must not find it later.
        waitTimer_.reset();
        const QString url = pen_.url();
        const int clients = pen_.clients();
        // The view grows downwards: its top edge stays where it is.
        if (clients < 1 && !url.isEmpty())
            root_->render(url, clients, true);
    });
}

// Destroys the old view at once, so pointers taken earlier from root() or window() dangle
// afterwards.
void PhonePenWindowController::rebuild()
{
    root_ = std::make_unique<PhonePenView>(this);
    windowMade_ = false;
    builtLanguage_ = L10n::resolved();
}

void PhonePenWindowController::update()
{
    if (!windowMade_)
        return;
    const int clients = pen_.clients();
    if (clients >= 1) {
        // Only the step from 0 phones counts: a second phone, 1 to 2, starts no further timer.
        // This needs lastClients_ to be updated after the comparison.
        if (lastClients_ == 0 && root_->isVisible()) {
            // The count is asked again when the timer fires, so a phone that dropped out in the
            // meantime leaves the code on screen.
            clock_.after(autoHideSeconds, this, [this] {
                if (pen_.clients() >= 1 && root_)
                    root_->hide();
            });
        }
        cancelWait();
    }
    lastClients_ = clients;
    const QString url = pen_.url();
    if (url.isEmpty()) {
        root_->hide();
        return;
    }
    root_->render(url, clients, false);
}

void PhonePenWindowController::hideWindow()
{
    if (windowMade_)
        root_->hide();
}

void PhonePenWindowController::stop()
{
    cancelWait();
    pen_.stop();
    hideWindow();
    toast_.show(L10n::text(QStringLiteral("Phone pen stopped")),
                L10n::text(QStringLiteral("Your phone can no longer draw here.")),
                QStringLiteral("iphone.slash"), toastSeconds);
}

void PhonePenWindowController::copyLink()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(pen_.url());
    toast_.show(L10n::text(QStringLiteral("Link copied")),
                L10n::text(QStringLiteral("Open it on a phone or tablet on the same Wi-Fi.")),
                QStringLiteral("link"), toastSeconds);
}

void PhonePenWindowController::openFirewall()
{
    // Linux has no one firewall settings page to open; the two firewalls most systems use are
    // told in a note instead, with the ports the phone pen may listen on.
    QString note = L10n::text(QStringLiteral("Phones reach Zevrin on one TCP port from 48765 to "
                                             "48784. With ufw, allow them with “%@”; with "
                                             "firewalld, with “%@”."));
    // The commands are the same in every language; they fill the placeholders in order.
    for (const QString& command :
         {QStringLiteral("sudo ufw allow 48765:48784/tcp"),
          QStringLiteral("sudo firewall-cmd --add-port=48765-48784/tcp")}) {
        // Each pass fills the first placeholder left: ufw's command takes the first, firewalld's
        // the second. A translation with fewer placeholders drops the commands that find none.
        const qsizetype at = note.indexOf(QStringLiteral("%@"));
        if (at >= 0)
            note.replace(at, 2, command);
    }
    BrandDialog::ask({note, L10n::text(QStringLiteral("Firewall settings")),
                      BrandDialog::Buttons::ok, std::nullopt, std::nullopt,
                      QStringLiteral("lock")});
}

void PhonePenWindowController::cancelWait()
{
    if (waitTimer_) {
        clock_.cancel(*waitTimer_);
        waitTimer_.reset();
    }
}

} // namespace zevrin
