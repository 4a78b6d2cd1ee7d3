/*
 * Lays out and shows the keyboard-shortcuts window with fixed pixel geometry and no layout
 * managers. Data runs one way: groups() makes the translated rows, listHeight() and cardFrame()
 * turn them into sizes and places, and build() creates labels and cards from them inside a scroll
 * area. show() builds when there is no window, then present() applies the recording preference,
 * raises the window and gives it focus. The window owns its child widgets, while the controller's
 * list, scroll area and button pointers only point into it, so they are valid just as long as the
 * window is. A static registration also offers the window and its list to the label audit.
 */
#include "Shell/ShortcutsWindow.h"

#include "Foundation/Controls/KeyCaps.h"
#include "Foundation/Controls/LogoMark.h"
#include "Foundation/Controls/PaintedLabel.h"
#include "Foundation/Controls/PillButton.h"
#include "Foundation/Controls/TextAudit.h"
#include "Foundation/Localization/L10n.h"
#include "Foundation/Preferences.h"
#include "Platform/X11/RecordedWindows.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace zevrin {

namespace {

QString localized(const char* key)
{
    return L10n::text(QString::fromUtf8(key));
}

// Rounds position and size separately to whole pixels: the logo frame (36, 45.72, 26, 20.28)
// becomes (36, 46, 26, 20), whose bottom still lies at 66.
QRect geometryOf(const QRectF& frame)
{
    return QRect(int(std::lround(frame.x())), int(std::lround(frame.y())),
                 int(std::lround(frame.width())), int(std::lround(frame.height())));
}

// `text` is the lookup key and is translated here, so callers pass the plain literal; cap labels
// go through unchanged and a caller translates one itself where needed.
ShortcutRow row(QStringList keys, const char* text, bool hold = false)
{
    return {std::move(keys), localized(text), hold};
}

// Shared by the card's constructor, which measures "Hold", and its paintEvent, which draws it;
// with two different fonts the caps would no longer clear the word.
QFont holdFont()
{
    return systemFont(12, QFont::Medium);
}

// Reads the preference on each call, so a change takes effect the next time the window is
// presented.
void applySharing(QWidget* window, const UserDefaults& settings)
{
    RecordedWindows::setSharingType(window, Preferences::hideToolbarInRecordings(settings)
                                                ? SharingType::none
                                                : SharingType::readOnly);
}

// show() does nothing for a window that is already visible, so raise() and activateWindow() are
// what bring an open one back to the front.
void bringForward(QWidget* window)
{
    window->show();
    window->raise();
    window->activateWindow();
}

// The window as it opens, and the whole list.
const bool shortcutsLabelsRegistered =
    LabelSurfaces::add(QStringLiteral("shortcuts window"), [](const AppServices& services) {
        // The surface holds the shared pointer, which keeps the controller alive for the two
        // lambdas that capture it by reference. The controller in turn keeps a reference to the
        // settings, which must outlive it.
        auto controller = std::make_shared<ShortcutsWindowController>(services.settings);
        ShortcutsWindowController& window = *controller;
        return LabelSurface{controller,
                            {{"window",
                              [&window] {
                                  window.show();
                                  return window.window();
                              }},
                             {"list", [&window] {
                                  window.show();
                                  return window.list();
                              }}}};
    });

} // namespace

// --- Card ---------------------------------------------------------------------------------------

ShortcutCard::ShortcutCard(const QStringList& keys, const QString& text, bool hold, QWidget* parent)
    : BrandView(parent), text_(text), hold_(hold)
{
    // The caps follow "Hold" at 50, or later where a translation of it is wider.
    const double holdWidth =
        PaintedLabel::fittingSize(L10n::text(QStringLiteral("Hold")), holdFont()).width();
    // 14 is the left padding and 6 the gap after the word: a 30 wide "Hold" gives 50, a 40 wide
    // translation gives 60.
    const double capsX = hold ? std::max(50.0, 14 + holdWidth + 6) : 14;
    caps_ = new KeyCaps(keys, this);
    const QSize capsSize = caps_->sizeHint();
    caps_->setGeometry(int(capsX), 10, capsSize.width(), int(KeyCaps::capHeight));
    // Caps 80 wide end at 94, so the text stays in the column at 150; caps 140 wide push it to 14
    // + 140 + 12 = 166, which leaves 339 - 166 - 12 = 161 for the text.
    const double textX = std::max(textColumn, capsX + capsSize.width() + 12);
    // 220 wide, but never past the card's edge (from x 150 that would reach 370 of 339).
    textFrame_ = QRectF(textX, 12, std::min(220.0, cardWidth - textX - 12), 18);
    resize(int(cardWidth), int(cardHeight));
}

// Draws only the background and the texts, since the caps are a child widget that paints itself.
// Positions come from the constructor, so a change of keys, text or language needs a new card.
void ShortcutCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    BrandPaint::fillRounded(painter, rect(), 12, resolve(Brand::soft));
    painter.setRenderHint(QPainter::TextAntialiasing);
    if (hold_) {
        BrandText{L10n::text(QStringLiteral("Hold")), holdFont(), resolve(Brand::mute)}.draw(
            painter, QPointF(14, 12));
    }
    BrandText{text_, systemFont(13), resolve(Brand::ink2)}.drawFitted(painter, textFrame_.topLeft(),
                                                                      textFrame_.width(), 10.5);
}

// --- Root view ----------------------------------------------------------------------------------

EscView::EscView(QWidget* parent) : BrandView(parent)
{
    // Lets the root take focus by click and Tab too, so Esc and Return can reach keyPressEvent.
    setFocusPolicy(Qt::StrongFocus);
}

void EscView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), resolve(Brand::paper));
}

void EscView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return) {
        // Taken even without a handler, so the keys never reach anything else.
        event->accept();
        if (onEscape)
            onEscape();
        return;
    }
    // Other keys, the keypad's Enter among them, get the base class's handling.
    BrandView::keyPressEvent(event);
}

void EscView::mousePressEvent(QMouseEvent* event)
{
    // Dragging the background moves the window, as its title bar would.
    if (event->button() == Qt::LeftButton && windowHandle() != nullptr && isWindow())
        windowHandle()->startSystemMove();
    event->accept();
}

// --- Controller ---------------------------------------------------------------------------------

ShortcutsWindowController::ShortcutsWindowController(const UserDefaults& settings)
    : settings_(settings)
{
}

// Destroying window_ also deletes its children, so the raw pointers need no delete of their own.
ShortcutsWindowController::~ShortcutsWindowController() = default;

QWidget* ShortcutsWindowController::window() const
{
    return window_.get();
}

// Row order is screen order, left to right and then down: row 0 is at the left, row 1 beside it,
// row 2 under row 0. Adding or moving a row shifts all later ones in its group.
std::vector<ShortcutGroup> ShortcutsWindowController::groups()
{
    const QString ctrl = QStringLiteral("Ctrl");
    const QString alt = QStringLiteral("Alt");
    const QString shift = QStringLiteral("Shift");
    auto global = [&](const char* letter) { return QStringList{ctrl, alt, QString(letter)}; };
    auto key = [](const char* label) { return QStringList{QString::fromUtf8(label)}; };

    std::vector<ShortcutGroup> list;
    list.push_back({localized("Anywhere on your computer"),
                    {
                        row(global("D"), "Draw on / off"),
                        row(global("C"), "Clear drawings"),
                        row(global("Z"), "Undo"),
                        row(global("S"), "Screenshot"),
                        row(global("H"), "Hide / show drawings"),
                        row(global("T"), "Show / hide the toolbar"),
                        row(global("L"), "Laser pointer"),
                        row(global("O"), "Copy text from the screen"),
                        row(global("R"), "Start / stop recording"),
                        row({ctrl, alt}, "Draw while held", true),
                    }});
    list.push_back({localized("Tools (while drawing)"),
                    {
                        row(key("P"), "Pen"),
                        row(key("H"), "Highlighter"),
                        row(key("E"), "Eraser"),
                        row(key("X"), "Stroke eraser"),
                        row(key("V"), "Select & edit"),
                        row(key("T"), "Text"),
                        row(key("L"), "Line"),
                        row(key("A"), "Arrow"),
                        row(key("R"), "Rectangle"),
                        row(key("O"), "Ellipse"),
                        row(key("K"), "Laser"),
                        row(key("F"), "Spotlight"),
                        row(key("M"), "Magnifier"),
                        row(key("N"), "Step numbers"),
                        row(key("B"), "Whiteboard / blackboard"),
                        row(key("G"), "Board background"),
                    }});
    // Each string is a cap of its own, so the dash between 1 and 8 is drawn as a third cap.
    list.push_back(
        {localized("While drawing"),
         {
             row({QStringLiteral("1"), QStringLiteral("–"), QStringLiteral("8")}, "Colours"),
             row({QStringLiteral("["), QStringLiteral("]")}, "Smaller / bigger"),
             row({shift}, "Straight lines, squares, circles"),
             row(key("I"), "Disappearing ink"),
             row({ctrl, QStringLiteral("Z")}, "Undo"),
             row({ctrl, shift, QStringLiteral("Z")}, "Redo"),
             row({ctrl, QStringLiteral("A")}, "Select everything"),
             row(key("Delete"), "Delete the selection, or clear"),
             row({localized("Right-click")}, "Grab a drawing to edit it"),
             row(key("Esc"), "Back to the mouse"),
         }});
    return list;
}

// `groupTop` is the top of the first row of cards; build() passes a y already moved past the
// title. Index 3 gives the right column and one pitch down: (385, groupTop + 50).
QRectF ShortcutsWindowController::cardFrame(double groupTop, std::size_t index)
{
    const double x = index % 2 == 0 ? cardLeft : cardRight;
    const double y = groupTop + double(index / 2) * rowPitch;
    return {x, y, ShortcutCard::cardWidth, ShortcutCard::cardHeight};
}

double ShortcutsWindowController::listHeight(const std::vector<ShortcutGroup>& groups)
{
    double y = 0;
    for (const ShortcutGroup& group : groups) {
        y += groupTitlePitch;
        // Adding 1 before halving counts an odd last card as a whole row: 9 or 10 rows both take 5
        // lines. A group of 10 is 30 + 250 + 18 = 298 high.
        y += double((group.rows.size() + 1) / 2) * rowPitch + groupGap;
    }
    return y;
}

// The three groups of 10, 16 and 10 rows make a list of 298 + 448 + 298 = 1044, so the window
// wants 1186. With 800 usable it gets 680 and the list scrolls.
double ShortcutsWindowController::windowHeight(double listHeight, const QRect& available)
{
    const double screenHeight = available.isEmpty() ? 800.0 : double(available.height());
    return std::min(maxScreenShare * screenHeight, listHeight + chromeHeight);
}

void ShortcutsWindowController::show()
{
    if (!window_)
        build();
    present();
}

void ShortcutsWindowController::present()
{
    // Set before the window is shown, so it does not appear with an outdated sharing type.
    applySharing(window_.get(), settings_);
    bringForward(window_.get());
    // Puts the focus on the root rather than a child, so Return and Esc go straight to EscView.
    window_->setFocus(Qt::ActiveWindowFocusReason);
}

void ShortcutsWindowController::forgetWindow()
{
    if (window_ && !window_->isVisible()) {
        // These three point to children of the window and would dangle after the reset, so they
        // are cleared with it.
        list_ = nullptr;
        scroll_ = nullptr;
        close_ = nullptr;
        window_.reset();
    }
}

void ShortcutsWindowController::build()
{
    // The list, top to bottom: each group's title, then its rows in two columns.
    const std::vector<ShortcutGroup> all = groups();
    const double contentHeight = listHeight(all);
    // Made without a parent because the window's height depends on it; setWidget() below hands it
    // to the scroll area, which then owns it.
    auto* list = new QWidget();
    list->setAutoFillBackground(false);
    double y = 0;
    for (const ShortcutGroup& group : all) {
        auto* title = new PaintedLabel(group.title, systemFont(15, QFont::DemiBold), Brand::ink,
                                       PaintedLabel::Lines::one, list);
        title->setGeometry(geometryOf(QRectF(cardLeft, y, 688, 20)));
        y += groupTitlePitch;
        for (std::size_t j = 0; j < group.rows.size(); ++j) {
            const ShortcutRow& r = group.rows[j];
            auto* card = new ShortcutCard(r.keys, r.text, r.hold, list);
            card->setGeometry(geometryOf(cardFrame(y, j)));
        }
        // Must match the sum in listHeight(), which sizes the list; if only one changes, the last
        // cards are cut off or empty space is left.
        y += double((group.rows.size() + 1) / 2) * rowPitch + groupGap;
    }
    list->resize(int(windowWidth), int(std::ceil(contentHeight)));

    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr && !QGuiApplication::screens().isEmpty())
        screen = QGuiApplication::screens().front();
    const QRect available = screen != nullptr ? screen->availableGeometry() : QRect();
    // Rounded down so the window stays within its share of the screen: 0.85 of 1050 is 892.5,
    // which gives 892.
    const double height = std::floor(windowHeight(contentHeight, available));

    window_ = std::make_unique<EscView>();
    EscView* root = window_.get();
    // CustomizeWindowHint drops the default decorations, leaving a title and a close button
    // without minimise or maximise.
    root->setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                         Qt::CustomizeWindowHint);
    root->setWindowTitle(localized("Keyboard shortcuts"));
    root->setFixedSize(int(windowWidth), int(height));
    // Both Esc and the Close button run this lambda; the weak pointer makes it do nothing once the
    // window is gone.
    QPointer<EscView> weak(root);
    auto hide = [weak] {
        if (weak)
            weak->hide();
    };
    root->onEscape = hide;

    auto* mark = new LogoMark(root);
    // The header's frames are written as bottom edge minus height: logo at 66, heading at 104,
    // hint at 128, button at 100.
    mark->setGeometry(geometryOf(QRectF(36, 66 - 20.28, 26, 20.28)));
    auto* heading =
        new PaintedLabel(localized("Keyboard shortcuts"), systemFont(24, QFont::DemiBold),
                         Brand::ink, PaintedLabel::Lines::one, root);
    heading->setGeometry(geometryOf(QRectF(36, 104 - 32, 400, 32)));
    auto* hint =
        new PaintedLabel(localized("Stop for a moment at the end of a line or circle to make "
                                   "it a clean shape. Click the tray icon for more."),
                         systemFont(13), Brand::mute, PaintedLabel::Lines::one, root);
    hint->setGeometry(geometryOf(QRectF(36, 128 - 18, 688, 18)));
    close_ = new PillButton(localized("Close"), PillButton::Style::secondary, hide, root);
    const int buttonWidth = close_->sizeHint().width();
    // The right edge stays at 760 - 36 = 724, in line with the right column (385 + 339), however
    // wide the translated label is.
    close_->setGeometry(int(windowWidth) - 36 - buttonWidth, 100 - 34, buttonWidth,
                        int(PillButton::buttonHeight));

    scroll_ = new QScrollArea(root);
    scroll_->setFrameShape(QFrame::NoFrame);
    // The list is as wide as the window, so a visible vertical bar would otherwise bring up a
    // horizontal one too.
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // No background of its own: the paper of the window shows through.
    scroll_->setAutoFillBackground(false);
    scroll_->viewport()->setAutoFillBackground(false);
    // Keeps the size given to the list above, which its absolutely placed cards rely on.
    scroll_->setWidgetResizable(false);
    scroll_->setWidget(list);
    // Set after setWidget, which gives the list a background of the widget palette.
    list->setAutoFillBackground(false);
    scroll_->setGeometry(0, int(headerHeight), int(windowWidth), int(height - headerHeight));
    list_ = list;

    // Centred on the screen the window is built for.
    if (screen != nullptr) {
        const QRect area = screen->availableGeometry();
        // Uses the fixed size set above. It runs only in build(), so showing a hidden window again
        // does not recentre it.
        root->move(area.center() - QPoint(root->width() / 2, root->height() / 2));
    }
}

} // namespace zevrin
