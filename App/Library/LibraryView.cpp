/*
 * Lists a folder of recordings, shows the matching ones in a grid and carries out file actions on
 * them. Data flows one way: `reload` reads the folder, `set` stores the list, filters it by the
 * search text, groups it by day and passes it to the grid, then refreshes the summary and the
 * layout. Actions that change files do not edit the list; they change the disk, call `reload` and
 * then select the affected card where there is one. The folder watcher leads to the same `reload`
 * after a short delay. Callbacks that can outlive the view hold a `QPointer` to it.
 */
#include "Library/LibraryView.h"

#include "Foundation/AppServices.h"
#include "Foundation/Controls/IconBadge.h"
#include "Foundation/Controls/InputBox.h"
#include "Foundation/Controls/PillButton.h"
#include "Foundation/Localization/L10n.h"
#include "Foundation/Panels/Toast.h"
#include "Library/LibraryEmpty.h"
#include "Library/LibraryGrid.h"
#include "Library/LibraryThumbs.h"
#include "Library/RenamePanel.h"
#include "Platform/Runtime/Clock.h"
#include "Platform/Runtime/Log.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>

#include <cmath>

namespace zevrin {

// The pointers are borrowed from `services`, which must outlive the view. The toast is handed over
// twice because the file actions report through it as well as the view.
LibraryEnvironment LibraryEnvironment::standard(const AppServices& services)
{
    LibraryEnvironment env;
    env.clock = &services.clock;
    env.toast = &services.toast;
    env.actions = FileActions::desktop(&services.toast);
    env.settings = &services.settings;
    env.beep = [] { QApplication::beep(); };
    return env;
}

// Child widgets are made in the initialiser list, so the body can wire them in any order, but
// `reload` has to come after the wiring since it fills the grid and lays everything out. The grid
// starts without a parent and passes to the scroll area in `setWidget`.
LibraryView::LibraryView(std::optional<QString> folder, LibraryEnvironment environment,
                         QWidget* parent)
    : BrandView(parent), folder_(std::move(folder)), env_(std::move(environment)),
      thumbs_(new LibraryThumbs(this)),
      badge_(new IconBadge(QStringLiteral("film.stack"), 38, this)), searchBox_(new InputBox(this)),
      search_(new QLineEdit(searchBox_)),
      filesButton_(new PillButton(L10n::text(QStringLiteral("Show in Files")),
                                  PillButton::Style::secondary, {}, this)),
      recordButton_(new PillButton(L10n::text(QStringLiteral("Record")), PillButton::Style::primary,
                                   {}, this)),
      scroll_(new QScrollArea(this)), grid_(new LibraryGrid), empty_(new LibraryEmpty(this))
{
    resize(960, 660);
    search_->setPlaceholderText(L10n::text(QStringLiteral("Search")));
    search_->setFrame(false);
    search_->setFont(systemFont(13));
    search_->setClearButtonEnabled(true);
    search_->setAttribute(Qt::WA_MacShowFocusRect, false);
    // `set` takes its argument by value, so this passes a copy and the move back into `all_` does
    // not empty the list. Typing filters again without reading the folder.
    connect(search_, &QLineEdit::textChanged, this, [this] { set(all_); });

    filesButton_->action = [this] { showInFiles(); };
    // Both the header button and the empty view share this callback. It looks up `onRecord` at the
    // click, so the owner may assign it after construction.
    const auto record = [self = QPointer(this)] {
        if (self && self->onRecord)
            self->onRecord();
    };
    recordButton_->action = record;
    empty_->onRecord = record;

    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll_->setWidget(grid_);
    scroll_->setWidgetResizable(false);
    scroll_->viewport()->setAutoFillBackground(false);
    // The viewport learns its size from the scroll area's own layout, which a hidden window
    // defers to its first showing; the grid follows the viewport whenever it changes.
    scroll_->viewport()->installEventFilter(this);
    grid_->thumbs = thumbs_;
    grid_->owner = this;
    // The repaint makes the grid ask for its pictures again, which is how a finished load reaches
    // its card.
    thumbs_->onLoad = [this] {
        grid_->update();
        updateSub();
    };
    empty_->raise();

    auto* find = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), this);
    find->setContext(Qt::WidgetWithChildrenShortcut);
    connect(find, &QShortcut::activated, this, [this] {
        search_->setFocus(Qt::ShortcutFocusReason);
        search_->selectAll();
    });

    reload();
    startWatching();
}

LibraryView::~LibraryView()
{
    // The popup is a child and would be deleted later by the base class, after the members are
    // gone. Deleting it here keeps the members its panel's callbacks use alive until it has gone.
    if (renamePopup_)
        delete renamePopup_.data();
}

Toast& LibraryView::toast() const
{
    return *env_.toast;
}

Clock& LibraryView::clock() const
{
    return *env_.clock;
}

void LibraryView::reload()
{
    // Without a folder the list stays as `set` last left it.
    if (!folder_)
        return;
    set(Library::list(*folder_));
}

void LibraryView::set(std::vector<Library::Item> items)
{
    all_ = std::move(items);
    // `shown_` is derived from `all_` and the search text, so it is rebuilt whenever either
    // changes.
    shown_ = Library::filter(all_, search_->text());
    // "Today", "Yesterday" and this year are the environment's calendar, so a test can pin the
    // day.
    const QDateTime now = env_.clock->localDateTime();
    // One reading of the clock serves both the grouping and the grid's date, so they cannot fall
    // on different days around midnight.
    grid_->set(Library::groups(shown_, now), now.date());
    // The empty list is tested first: with no recordings at all, a typed search still gives
    // `nothing` and not `noMatch`.
    if (all_.empty())
        empty_->mode = LibraryEmpty::Mode::nothing;
    else if (shown_.empty())
        empty_->mode = LibraryEmpty::Mode::noMatch;
    else
        empty_->mode.reset();
    empty_->apply();
    empty_->setVisible(empty_->mode.has_value());
    scroll_->setVisible(!empty_->mode.has_value());
    updateSub();
    // The layout runs last because it depends on the new cards: their number decides the grid's
    // height and so whether a scroll bar takes some of the width.
    place();
}

QString LibraryView::folderText(const std::optional<QString>& folder)
{
    if (!folder)
        return QStringLiteral("Movies › Zevrin");
    // `cleanPath` removes a trailing slash, which would otherwise leave the file name empty.
    // "/data/Videos/Zevrin/" becomes "Videos › Zevrin": the parent's name, then the folder's own.
    const QFileInfo info(QDir::cleanPath(*folder));
    return QFileInfo(info.path()).fileName() + QStringLiteral(" › ") + info.fileName();
}

void LibraryView::updateSub()
{
    QString text = folderText(folder_);
    if (!all_.empty()) {
        std::int64_t bytes = 0;
        // Count and size cover the whole folder, not just the search matches, so they stay put
        // while someone types.
        for (const Library::Item& item : all_)
            bytes += item.bytes;
        const QString count = all_.size() == 1
                                  ? L10n::text(QStringLiteral("1 recording"))
                                  : L10n::text(QStringLiteral("%d recordings"))
                                        .replace(QStringLiteral("%d"),
                                                 L10n::locale().toString(qlonglong(all_.size())));
        const QString separator = QStringLiteral("  ·  ");
        text = count + separator + Library::size(bytes) + separator + text;
    }
    // The text is drawn in `paintEvent`, so a change needs a repaint, limited here to its own
    // strip. Calls that change nothing cost no painting.
    if (text != sub_) {
        sub_ = text;
        update(subFrame_.toAlignedRect());
    }
}

void LibraryView::startWatching()
{
    // A second call finds the watcher in place and does nothing, so changes are not reported
    // twice.
    if (!folder_ || watch_ != nullptr)
        return;
    // A path that does not exist cannot be watched, so the folder is made first.
    QDir().mkpath(*folder_);
    watch_ = new QFileSystemWatcher(this);
    if (!watch_->addPath(*folder_)) {
        // Without a watch the window still lists the folder whenever it comes to the front.
        delete watch_;
        watch_ = nullptr;
        return;
    }
    connect(watch_, &QFileSystemWatcher::directoryChanged, this, [this] { folderChanged(); });
}

// Only the first change of a burst starts the delay, and later ones do not prolong it. Changes at
// 0, 0.1 and 0.3 s give one reload at 0.4 s, which sees all three because the folder is read only
// then.
void LibraryView::folderChanged()
{
    if (reloadPending_)
        return;
    reloadPending_ = true;
    clock().after(reloadDelaySeconds, this, [this] {
        // Cleared before the listing, so the next change reported can start a new delay.
        reloadPending_ = false;
        reload();
    });
}

// Lays the header out from right to left, because each control is placed against the left edge of
// the one before: Record, Show in Files, search box, and the title in what remains. At a width of
// 960 with a 96-pixel Record button, that button starts at 960 - 28 - 96 = 836.
void LibraryView::place()
{
    const double w = width();
    const double h = height();
    const double r = std::max(96.0, std::ceil(recordButton_->label().size().width()) + 36);
    recordButton_->setGeometry(int(w - 28 - r), 40, int(r), 36);
    const double f = std::ceil(filesButton_->label().size().width()) + 36;
    filesButton_->setGeometry(int(recordButton_->x() - 10 - f), 40, int(f), 36);
    // The search box takes 22% of the width within limits: 211 pixels at 960, 140 below about 636
    // and 240 above about 1091.
    const double s = std::clamp(0.22 * w, 140.0, 240.0);
    searchBox_->setGeometry(int(filesButton_->x() - 14 - s), 45, int(s), 26);
    search_->setGeometry(10, 1, int(s) - 16, 24);
    badge_->setGeometry(28, 40, 38, 38);
    // The text starts at x = 80 and stops 14 pixels short of the search box, hence the 94. With
    // the box at 484 it has 390 pixels; longer text is elided.
    titleFrame_ = QRectF(80, 37, searchBox_->x() - 94.0, 24);
    subFrame_ = QRectF(80, 62, searchBox_->x() - 94.0, 16);
    scroll_->setGeometry(0, int(headerHeight), int(w), int(std::max(h - headerHeight, 0.0)));
    empty_->setGeometry(scroll_->geometry());
    const QScrollBar* bar = scroll_->verticalScrollBar();
    // `isVisibleTo` tells whether the bar would show once the window does, so the width also comes
    // out right while the window is hidden. `eventFilter` corrects it if the viewport ends up
    // different.
    grid_->layoutFor(w - (bar->isVisibleTo(scroll_) ? bar->sizeHint().width() : 0));
}

void LibraryView::resizeEvent(QResizeEvent*)
{
    place();
}

bool LibraryView::eventFilter(QObject* watched, QEvent* event)
{
    // Comparing widths skips changes of height alone and stops the feedback in which a new grid
    // height toggles the scroll bar and resizes the viewport again. The event is then passed on,
    // so the viewport still handles it.
    if (watched == scroll_->viewport() && event->type() == QEvent::Resize &&
        scroll_->viewport()->width() != grid_->width())
        grid_->layoutFor(scroll_->viewport()->width());
    return BrandView::eventFilter(watched, event);
}

void LibraryView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), resolve(Brand::paper));
    // The line takes the last pixel row of the header, y = 99, just above the scroll area that
    // starts at 100.
    painter.fillRect(QRectF(0, headerHeight - 1, width(), 1), resolve(Brand::line));
    const BrandText title{L10n::text(QStringLiteral("Recordings")), systemFont(20, QFont::DemiBold),
                          resolve(Brand::ink)};
    title.drawElided(painter, titleFrame_.topLeft(), titleFrame_.width());
    const BrandText sub{sub_, systemFont(12), resolve(Brand::mute)};
    sub.drawElided(painter, subFrame_.topLeft(), subFrame_.width());
}

void LibraryView::keyPressEvent(QKeyEvent* event)
{
    // The grid gets the key first, even when the view has the focus; what it declines follows the
    // normal route to the parent.
    if (!grid_->handleKey(event))
        BrandView::keyPressEvent(event);
}

void LibraryView::open(const Library::Item& item)
{
    if (env_.actions.open)
        env_.actions.open(item.path);
}

void LibraryView::edit(const Library::Item& item)
{
    // GIFs cannot be edited. The context menu leaves Edit out for them, so this answers other ways
    // of asking with a beep.
    if (item.isGif()) {
        if (env_.beep)
            env_.beep();
        return;
    }
    if (onEdit)
        onEdit(item.path);
}

void LibraryView::copy(const Library::Item& item)
{
    SavedView::copy(item.path, toast());
}

void LibraryView::reveal(const Library::Item& item)
{
    if (env_.actions.reveal)
        env_.actions.reveal(item.path);
}

void LibraryView::showInFiles()
{
    if (!folder_)
        return;
    // The selection is matched against the cards in the grid, since the stored path alone gives no
    // item to reveal. If no card matches, the folder opens instead.
    for (const LibraryGrid::Card& card : grid_->cards())
        if (grid_->selected() && card.item.path == *grid_->selected()) {
            reveal(card.item);
            return;
        }
    // The folder may have been removed since the window opened; it is made again so there is
    // something to open.
    QDir().mkpath(*folder_);
    if (env_.actions.open)
        env_.actions.open(*folder_);
}

// Returns the path of the copy, or nothing after showing the system's reason in a toast. Only
// `std::system_error` is handled here; other exceptions go on to the caller.
std::optional<QString> LibraryView::duplicate(const Library::Item& item)
{
    const RecordingFiles& files = env_.files;
    const QString target =
        Library::duplicateName(item.path, L10n::text(QStringLiteral("copy")),
                               [&files](const QString& p) { return files.nameTaken(p); });
    try {
        files.duplicate(item.path, target);
    } catch (const std::system_error& error) {
        Log::debug(std::string("library: duplicate failed ") + error.what());
        toast().show(L10n::text(QStringLiteral("Couldn't duplicate it")),
                     QString::fromStdString(error.code().message()),
                     QStringLiteral("exclamationmark.triangle"), 3.5);
        return std::nullopt;
    }
    // The copy has no card until the folder is listed again, so the selection comes after the
    // reload. `rename` keeps the same order.
    reload();
    grid_->select(target);
    return target;
}

// Returns nothing both for a name that is refused and for a rename that fails on disk. It shows no
// message itself; `askRename` turns the empty result into a note in the panel.
std::optional<QString> LibraryView::rename(const Library::Item& item, const QString& typed)
{
    const RecordingFiles& files = env_.files;
    const std::optional<QString> target = Library::renamed(
        item.path, typed, [&files](const QString& p) { return files.nameTaken(p); },
        RecordingFiles::sameFile);
    if (!target)
        return std::nullopt;
    try {
        files.rename(item.path, *target);
    } catch (const std::system_error& error) {
        Log::debug(std::string("library: rename failed ") + error.what());
        return std::nullopt;
    }
    reload();
    grid_->select(*target);
    return target;
}

RenamePanel* LibraryView::renamePanel() const
{
    return renamePopup_ ? renamePopup_->findChild<RenamePanel*>() : nullptr;
}

void LibraryView::closeRename()
{
    // The popup deletes itself on closing, but only once control is back in the event loop. A
    // panel callback can therefore call this and still return into a living panel.
    if (renamePopup_)
        renamePopup_->close();
}

void LibraryView::askRename(const Library::Item& item, const QRectF& gridRect)
{
    // At most one rename popup is open; an earlier one is closed without renaming.
    closeRename();
    const QString current = item.name();
    auto* popup = new QWidget(this, Qt::Popup);
    popup->setAttribute(Qt::WA_DeleteOnClose);
    popup->resize(RenamePanel::panelWidth, RenamePanel::panelHeight);
    auto* panel = new RenamePanel(current, popup);
    renamePopup_ = popup;
    panel->onCancel = [this] { closeRename(); };
    // The item is captured by value, because a reload while the popup is open replaces the list it
    // came from.
    panel->onDone = [this, item, current, panel](const QString& typed) {
        // An unchanged name counts as done and never reaches `rename`, where the file's own name
        // could be refused as taken. A failed rename leaves the popup open for another try.
        if (typed == current || rename(item, typed)) {
            closeRename();
            return;
        }
        panel->setNote(L10n::text(QStringLiteral("That name is taken or can't be used.")));
        if (env_.beep)
            env_.beep();
    };
    // Centres the panel under the card: a card centred at x = 300 puts the left edge at 300 minus
    // half the panel width. A popup is a top-level window, so it is positioned in screen
    // coordinates.
    const QPoint anchor = grid_->mapToGlobal(
        QPointF(gridRect.center().x() - RenamePanel::panelWidth / 2.0, gridRect.bottom())
            .toPoint());
    popup->move(anchor);
    popup->show();
    panel->focus();
}

// Moves a recording and its companion files as a unit: either all of them go or those that went
// are put back. With one companion, two paths are asked for, and a result holding only one counts
// as failure.
void LibraryView::trash(const Library::Item& item)
{
    const QStringList asked = QStringList{item.path} + env_.files.companions(item.path);
    // Without a trash function the map is empty, which takes the failure path below.
    const TrashMap moved = env_.files.trash ? env_.files.trash(asked) : TrashMap{};
    const bool whole = std::all_of(asked.begin(), asked.end(),
                                   [&](const QString& p) { return moved.contains(p); });
    if (!whole) {
        RecordingFiles::putBack(moved);
        reload();
        toast().show(L10n::text(QStringLiteral("Couldn't move it to the Trash")), std::nullopt,
                     QStringLiteral("exclamationmark.triangle"), 3.5);
        return;
    }
    reload();
    toast().show(L10n::text(QStringLiteral("Moved to the Trash")),
                 L10n::text(QStringLiteral("Click to put it back.")), QStringLiteral("trash"), 6,
                 nullptr, 0, [self = QPointer(this), moved, path = item.path] {
                     RecordingFiles::putBack(moved);
                     if (self) {
                         self->reload();
                         self->grid_->select(path);
                     }
                 });
}

void LibraryView::trashLater(const Library::Item& item)
{
    // The item is copied because the caller's reference may not last until the queued call runs.
    // With the view as context, the call is dropped if the view is destroyed first.
    QMetaObject::invokeMethod(
        this, [this, item] { trash(item); }, Qt::QueuedConnection);
}

QMenu* LibraryView::menu(const Library::Item& item)
{
    // Replacing the menu destroys the previous one with its actions, so a returned pointer is good
    // only until the next call or the end of the view.
    menu_ = std::make_unique<QMenu>();
    const QPointer<LibraryView> self(this);
    const auto add = [&](const QString& key, std::function<void(LibraryView&)> run,
                         QKeySequence shortcut = {}) {
        QAction* action = menu_->addAction(L10n::text(key));
        action->setShortcut(shortcut);
        action->setShortcutVisibleInContextMenu(!shortcut.isEmpty());
        // Each action keeps its own copy of the item, so a reload while the menu is open does not
        // change what it acts on.
        connect(action, &QAction::triggered, menu_.get(), [self, run = std::move(run)] {
            if (self)
                run(*self);
        });
    };
    add(
        QStringLiteral("Open"), [item](LibraryView& v) { v.open(item); },
        QKeySequence(Qt::CTRL | Qt::Key_O));
    if (!item.isGif())
        add(QStringLiteral("Edit"), [item](LibraryView& v) {
            if (v.onEdit)
                v.onEdit(item.path);
        });
    add(
        QStringLiteral("Copy"), [item](LibraryView& v) { v.copy(item); },
        QKeySequence(Qt::CTRL | Qt::Key_C));
    add(
        QStringLiteral("Duplicate"), [item](LibraryView& v) { v.duplicate(item); },
        QKeySequence(Qt::CTRL | Qt::Key_D));
    add(QStringLiteral("Rename…"), [item](LibraryView& v) {
        // The card's place is looked up when the action is chosen, as the grid may have changed
        // since the menu was built. If the card has gone, nothing opens.
        if (const std::optional<QRectF> area = v.grid_->rect(item.path))
            v.askRename(item, *area);
    });
    add(QStringLiteral("Show in Files"), [item](LibraryView& v) { v.reveal(item); });
    menu_->addSeparator();
    add(
        QStringLiteral("Move to Trash"), [item](LibraryView& v) { v.trashLater(item); },
        QKeySequence(Qt::CTRL | Qt::Key_Backspace));
    return menu_.get();
}

} // namespace zevrin
