/*
 * Builds the Settings window from the section table, fills its right side with the cards of one
 * section, and shows, hides and retranslates it. `show` and `relabel` both go through `select`,
 * which sets the sidebar highlight and the two headings and has `renderRows` replace the cards.
 * Overlay and toolbar notifications call `renderRows` through `refresh`, which leaves the
 * selection and headings alone. Widgets call back into the controller through closures.
 * `SettingsScroller` mirrors the scroll area's hidden bar, which remains the one holder of the
 * scroll position.
 */
#include "Shell/SettingsWindow.h"

#include "Core/Recording/RecordingsFolder.h"
#include "Foundation/AppServices.h"
#include "Foundation/Controls/PaintedLabel.h"
#include "Foundation/Controls/TextAudit.h"
#include "Foundation/Localization/L10n.h"
#include "Foundation/Preferences.h"
#include "Overlay/OverlayManager.h"
#include "Overlay/Screenshots.h"
#include "Platform/Graphics/Appearance.h"
#include "Platform/Runtime/Clock.h"
#include "Platform/Runtime/NotificationCenter.h"
#include "Platform/X11/RecordedWindows.h"
#include "Shell/FlippedView.h"
#include "Shell/SettingsCard.h"
#include "Shell/SettingsSidebar.h"
#include "Toolbar/ToolbarController.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QUrl>
#include <QWheelEvent>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace zevrin {

namespace {

// Frames in the window, top-left origin.
constexpr QRect sidebarFrame(0, 0, 232, 620);
// The frames and card margins depend on each other. The scroll area starts at 233, past the 232
// wide sidebar and its 1 pixel line, and cards are inset by 36 on both sides: 233 + 36 = 269 and
// 667 - 72 = 595, the headings' left edge and width. Change one and the headings no longer line up
// with the cards.
constexpr QRect headerFrame(269, 46, 595, 40);
constexpr double headerPoints = 30;
constexpr QRect subheaderFrame(269, 90, 595, 22);
constexpr QRect scrollFrame(233, 134, 667, 486);

constexpr int cardLeft = 36;
constexpr int firstCardTop = 4;
constexpr int cardGap = 10;
constexpr int bottomMargin = 28;
constexpr int emptySectionHeight = 32;

// Every section: the window as it opens, and the whole list of its cards.
const bool settingsLabelsRegistered =
    LabelSurfaces::add(QStringLiteral("settings"), [](const AppServices& services) {
        struct Open
        {
            // Declared before `settings` because members are destroyed in reverse order: the
            // controller holds references into `bar` and has to go first.
            std::shared_ptr<ToolbarController::Headless> bar;
            std::unique_ptr<SettingsWindowController> settings;
        };
        auto open = std::make_shared<Open>();
        open->bar = ToolbarController::headless(services);
        open->settings = std::make_unique<SettingsWindowController>(
            *open->bar->overlay, *open->bar->controller, Policy::d());
        SettingsWindowController& settings = *open->settings;
        // The surface takes `open` along because the shots below capture `settings` by reference,
        // and that object lives only as long as `open` does.
        LabelSurface surface{open, {}};
        for (int i = 0; i < int(settings.sections().size()); ++i) {
            const QString name = settings.sections()[std::size_t(i)].name;
            surface.shots.push_back({name, [&settings, i] {
                                         settings.show(i);
                                         return settings.window();
                                     }});
            // Returns the scrolled document instead of the window, so cards below the visible part
            // are included.
            surface.shots.push_back({name + QStringLiteral(", every card"), [&settings, i] {
                                         settings.show(i);
                                         return static_cast<QWidget*>(settings.doc());
                                     }});
        }
        return surface;
    });

} // namespace

// A thin scroller laid over the right edge of the cards, in place of a scroll bar that would
// take width from them. It follows the scroll area's own (hidden) vertical bar, shows only when
// the cards are taller than the view, and can be dragged.
class SettingsScroller : public BrandView
{
public:
    static constexpr int thickness = 6;
    static constexpr int inset = 3;

    SettingsScroller(QScrollArea* area, QWidget* parent) : BrandView(parent), area_(area)
    {
        // A new range can change whether the scroller is needed, so it runs `follow`; a new value
        // only moves the thumb, so a repaint is enough.
        QScrollBar* bar = area_->verticalScrollBar();
        connect(bar, &QScrollBar::rangeChanged, this, [this] { follow(); });
        connect(bar, &QScrollBar::valueChanged, this, [this] { update(); });
        follow();
    }

    void follow()
    {
        // The area's geometry is in its parent's coordinates, so this widget must have the same
        // parent. `right()` is the last pixel column: for the frame used here 233 + 667 - 1 = 899,
        // which puts the scroller at x 890, y 137, with a height of 480.
        const QRect frame = area_->geometry();
        setGeometry(frame.right() - thickness - inset, frame.top() + inset, thickness,
                    frame.height() - 2 * inset);
        setVisible(area_->verticalScrollBar()->maximum() > 0);
        raise();
        update();
    }

protected:
    // The thumb's length is the visible share of the content, and its top is the scrolled share of
    // the free travel. With a page of 486 and a maximum of 486, a track of 480 gets a thumb of 240
    // and a travel of 240; at value 243 its top is 120. The minimum of 24 keeps it large enough to
    // grab on long lists.
    QRectF thumb() const
    {
        const QScrollBar* bar = area_->verticalScrollBar();
        const double page = bar->pageStep();
        const double total = page + bar->maximum();
        if (total <= 0)
            return {};
        const double length = std::max(24.0, height() * page / total);
        const double travel = height() - length;
        const double top = bar->maximum() > 0 ? travel * bar->value() / bar->maximum() : 0;
        return {0, top, double(width()), length};
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        BrandPaint::fillRounded(painter, thumb(), thickness / 2.0, resolve(Brand::edge));
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        const QRectF t = thumb();
        // A press on the thumb remembers where it was gripped, so the thumb doesn't jump. A press
        // elsewhere on the track uses half its length, which centres the thumb on the pointer at
        // once.
        grabOffset_ =
            t.contains(event->position()) ? event->position().y() - t.top() : t.height() / 2;
        drag(event->position().y());
    }

    void mouseMoveEvent(QMouseEvent* event) override { drag(event->position().y()); }

    // The wheel over the scroller scrolls the cards, as it does over them.
    void wheelEvent(QWheelEvent* event) override
    {
        QCoreApplication::sendEvent(area_->verticalScrollBar(), event);
    }

private:
    void drag(double y)
    {
        // The inverse of `thumb`: with a travel of 240 and a maximum of 486, a thumb top of 120
        // gives 0.5 and so value 243. Without travel there is nothing to divide by, so the drag is
        // ignored. Setting the bar moves the cards, and its `valueChanged` repaints the thumb.
        QScrollBar* bar = area_->verticalScrollBar();
        const double travel = height() - thumb().height();
        if (travel <= 0)
            return;
        const double fraction = std::clamp((y - grabOffset_) / travel, 0.0, 1.0);
        bar->setValue(static_cast<int>(std::lround(fraction * bar->maximum())));
    }

    QScrollArea* area_;
    double grabOffset_ = 0;
};

// --- SettingsRootView ---------------------------------------------------------------------------

SettingsRootView::SettingsRootView(QWidget* parent) : QWidget(parent)
{
    // Lets the root itself hold the keyboard focus, so that Esc arrives here even when no control
    // has it.
    setFocusPolicy(Qt::StrongFocus);
    // Colours are resolved while painting, so a change of appearance needs only a repaint.
    connect(&Appearance::shared(), &Appearance::changed, this, [this] { update(); });
}

void SettingsRootView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const bool dark = BrandPaint::isDark(this);
    painter.fillRect(rect(), Brand::paper.resolved(dark));
    painter.fillRect(QRectF(SettingsSidebar::sidebarWidth, 0, 1, height()),
                     Brand::line.resolved(dark));
}

void SettingsRootView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && onEscape) {
        onEscape();
        return;
    }
    QWidget::keyPressEvent(event);
}

void SettingsRootView::mousePressEvent(QMouseEvent* event)
{
    // The window moves when its background is dragged, as its title bar would.
    if (event->button() == Qt::LeftButton && windowHandle() != nullptr) {
        // Presses get here when the child under the pointer ignored them, as the sidebar does
        // between its rows. From this call on the window system carries out the move.
        windowHandle()->startSystemMove();
        return;
    }
    QWidget::mousePressEvent(event);
}

// --- SettingsWindowController -------------------------------------------------------------------

SettingsWindowController::SettingsWindowController(OverlayManager& overlay,
                                                   ToolbarController& toolbar,
                                                   ManagedStore& managed, QObject* parent)
    : QObject(parent), overlay_(overlay), toolbar_(toolbar), managed_(managed)
{
    // The table has to exist before `build`, which fills the sidebar from it.
    sections_ = makeSections();
    build();
    // Both notifications end in `refresh`, which does nothing while the window is hidden; the next
    // `show` builds the rows from the state of that moment.
    NotificationCenter& notifications = overlay_.services().notifications;
    notifications.observe(
        OverlayManager::overlayChanged, this, [this](const Notification&) { refresh(); },
        &overlay_);
    notifications.observe(ToolbarController::visibilityChanged, this,
                          [this](const Notification&) { refresh(); });
}

// The other widgets all hang below `root_`, so destroying it deletes them; the raw pointers to
// them own nothing.
SettingsWindowController::~SettingsWindowController() = default;

QWidget* SettingsWindowController::window() const
{
    return root_.get();
}

UserDefaults& SettingsWindowController::settings() const
{
    return overlay_.services().settings;
}

std::vector<SettingsCard*> SettingsWindowController::cards() const
{
    std::vector<SettingsCard*> out;
    for (const QPointer<SettingsCard>& card : cards_)
        if (card)
            out.push_back(card.data());
    return out;
}

void SettingsWindowController::build()
{
    root_ = std::make_unique<SettingsRootView>();
    root_->setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::WindowMinimizeButtonHint);
    // The fixed size is what allows constant frames and no layout.
    root_->setFixedSize(windowWidth, windowHeight);
    root_->setWindowTitle(L10n::text(QStringLiteral("Zevrin Settings")));
    // The closures are kept by widgets, so they hold the controller through a `QPointer` and do
    // nothing once it is gone.
    QPointer<SettingsWindowController> self(this);
    root_->onEscape = [self] {
        if (self)
            self->hideWindow();
    };

    sidebar_ = new SettingsSidebar(root_.get());
    sidebar_->setGeometry(sidebarFrame);
    std::vector<SettingsSidebar::Item> items;
    for (const Section& section : sections_)
        items.push_back({section.icon, section.name});
    sidebar_->setItems(std::move(items));
    sidebar_->onSelect = [self](int index) {
        if (self)
            self->select(index);
    };
    // `onQuit` is looked up at the click, so it may be assigned after construction.
    sidebar_->onQuit = [self] {
        if (self && self->onQuit)
            self->onQuit();
    };

    // Both labels start empty; `select` gives them their text.
    header_ = new PaintedLabel(QString(), systemFont(headerPoints, QFont::DemiBold), Brand::ink,
                               PaintedLabel::Lines::one, root_.get());
    // A fixed frame: a long name takes a smaller font before it is cut.
    header_->setShrinkToFit(std::round(headerPoints * 0.8));
    header_->setGeometry(headerFrame);
    subheader_ = new PaintedLabel(QString(), systemFont(14.5), Brand::mute,
                                  PaintedLabel::Lines::wrap, root_.get());
    subheader_->setGeometry(subheaderFrame);

    scroll_ = new QScrollArea(root_.get());
    scroll_->setGeometry(scrollFrame);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The bar is hidden but still keeps the range and position that `SettingsScroller` reads and
    // sets.
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // `renderRows` sizes the document itself, and that size sets the scroll range.
    scroll_->setWidgetResizable(false);
    scroll_->setAutoFillBackground(false);
    scroll_->viewport()->setAutoFillBackground(false);
    doc_ = new FlippedView;
    scroll_->setWidget(doc_);
    // The scroll area paints its document's background; the paper beneath is the look.
    doc_->setAutoFillBackground(false);
    // Made last because its constructor reads the area's geometry and it has to lie above the
    // area.
    scroller_ = new SettingsScroller(scroll_, root_.get());
}

void SettingsWindowController::select(int index)
{
    // With five sections, -1 becomes 0 and 9 becomes 4. The empty table is handled apart because
    // `clamp` needs an upper bound no lower than its lower one, and -1 would break that.
    current_ = sections_.empty() ? 0 : std::clamp(index, 0, int(sections_.size()) - 1);
    sidebar_->setSelected(current_);
    const bool has = current_ < int(sections_.size());
    header_->setText(has ? sections_[std::size_t(current_)].name : QString());
    subheader_->setText(has ? sections_[std::size_t(current_)].subtitle : QString());
    renderRows();
    // The jump to the top is made here and not in `renderRows`, so a `refresh` doesn't send the
    // user back to the first card.
    scroll_->verticalScrollBar()->setValue(0);
}

void SettingsWindowController::renderRows()
{
    // A row's own control may be what asked for the new rows, so the old cards go once the
    // event that reached it is over.
    for (const QPointer<SettingsCard>& card : cards_) {
        if (card) {
            // Deletion waits for the event loop, so the old cards are hidden now; otherwise they
            // would show among the new ones.
            card->hide();
            card->deleteLater();
        }
    }
    cards_.clear();

    const int w = scroll_->width();
    // A section without a `rows` function counts as one with no rows.
    std::vector<Row> rows;
    if (current_ < int(sections_.size()) && sections_[std::size_t(current_)].rows)
        rows = sections_[std::size_t(current_)].rows();

    QPointer<SettingsWindowController> self(this);
    const auto onAction = [self](bool closeFirst) {
        if (self && closeFirst)
            self->hideWindow();
    };
    int y = firstCardTop;
    for (Row& row : rows) {
        // The row is moved into its card. `rows` keeps its element count, so the `empty` test
        // after the loop still holds.
        auto* card = new SettingsCard(std::move(row), w - 2 * cardLeft, onAction, doc_);
        card->move(cardLeft, y);
        card->show();
        cards_.emplace_back(card);
        y += card->height() + cardGap;
    }
    // `y` already includes the gap after the last card. Two cards 70 high take it from 4 to 84 to
    // 164, which gives a content height of 192.
    const int content = rows.empty() ? emptySectionHeight : y + bottomMargin;
    // Never shorter than the view: a content of 192 becomes 486, the bar's maximum is then 0 and
    // the scroller hides.
    doc_->resize(w, std::max(scroll_->height(), content));
    // Called directly because `rangeChanged` is not emitted when the new cards give the same range
    // as the old.
    scroller_->follow();
}

void SettingsWindowController::refresh()
{
    if (root_->isVisible())
        renderRows();
}

void SettingsWindowController::applySharingType()
{
    // This window follows the preference for the toolbar. `show` applies it each time, before the
    // window appears.
    RecordedWindows::setSharingType(root_.get(), Preferences::hideToolbarInRecordings(settings())
                                                     ? SharingType::none
                                                     : SharingType::readOnly);
}

void SettingsWindowController::show(std::optional<int> section)
{
    // Comes before `select`, so rows that depend on the drawing state are built with drawing
    // already off.
    if (overlay_.drawMode())
        overlay_.setDrawMode(false);
    applySharingType();
    select(section.value_or(current_));
    // Only a hidden window is placed; one already open stays where the user put it. The screen
    // under the pointer is preferred, then the primary one, and with no screen the position is
    // left alone.
    if (!root_->isVisible()) {
        QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
        if (screen == nullptr)
            screen = QGuiApplication::primaryScreen();
        if (screen != nullptr) {
            const QRect area = screen->availableGeometry();
            // `center()` rounds down: an area of 1920 x 1080 at the origin has its centre at 959,
            // 539, so the window goes to 509, 229.
            root_->move(area.center() - QPoint(windowWidth / 2, windowHeight / 2));
        }
    }
    root_->show();
    // These two calls matter when the window is already open behind others: `show` alone would not
    // bring it forward.
    root_->raise();
    root_->activateWindow();
}

void SettingsWindowController::hideWindow()
{
    // The widgets and `current_` survive, which is how the next `show` finds its section.
    root_->hide();
}

void SettingsWindowController::relabel()
{
    root_->setWindowTitle(L10n::text(QStringLiteral("Zevrin Settings")));
    // Section names are translated when the table is made, so a new language needs a new table,
    // and the sidebar and headings are then filled from it. Unlike `refresh`, this also runs while
    // the window is hidden, since the title and sidebar would otherwise keep the old language.
    sections_ = makeSections();
    std::vector<SettingsSidebar::Item> items;
    for (const Section& section : sections_)
        items.push_back({section.icon, section.name});
    sidebar_->setItems(std::move(items));
    select(current_);
}

void SettingsWindowController::later(double seconds, std::function<void()> work)
{
    overlay_.services().clock.after(seconds, this, std::move(work));
}

void SettingsWindowController::openScreenshots()
{
    const std::filesystem::path folder =
        Screenshots::folder(RecordingsFolder::UserDirs::fromEnvironment());
    // The path is held as bytes in the file system's encoding; `decodeName` is Qt's conversion for
    // these, so accented folder names survive.
    const QString path = QFile::decodeName(folder.c_str());
    // An existing folder, or one that cannot be made, is not a reason to stop here.
    QDir().mkpath(path);
    // `fromLocalFile` escapes characters such as `#`, which would otherwise be read as the start
    // of a URL fragment.
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

} // namespace zevrin
