/*
 * Builds the toolbar's controls once, then keeps them in step with two sources of state. A press
 * calls into overlay_ or one of the application's callbacks, and the overlay's change notification
 * leads back to refresh(), which copies pen, tool and mode into the buttons. Which buttons sit on
 * the toolbar, and where, follows from pinned_, collapsed_ and horizontal_: a setter changes the
 * field, stores it, and relayout() reparents and places the controls. The constructor fills and
 * refreshes the controls but leaves them unplaced, so geometry comes with the first relayout().
 */
#include "Toolbar/ToolbarView.h"

#include "Foundation/Localization/L10n.h"
#include "Foundation/Panels/ColorPanel.h"
#include "Foundation/Panels/Toast.h"
#include "Foundation/Preferences.h"
#include "Overlay/OverlayManager.h"
#include "Platform/Graphics/ScreenSpace.h"
#include "Platform/Runtime/Dispatch.h"
#include "Platform/Runtime/NotificationCenter.h"
#include "Platform/Settings/UserDefaults.h"
#include "Toolbar/ColorSwatch.h"
#include "Toolbar/DragGhost.h"
#include "Toolbar/DragHandle.h"
#include "Toolbar/DrawerController.h"
#include "Toolbar/DrawerView.h"
#include "Toolbar/SizeSlider.h"
#include "Toolbar/ToolButton.h"
#include "Toolbar/ToolbarLayout.h"
#include "Toolbar/ToolbarPlacement.h"
#include "Toolbar/ToolbarSettingKeys.h"

#include <QCursor>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace zevrin {

namespace {

QString drawHelp()
{
    return L10n::text("Switch between drawing and the normal mouse (Ctrl+Alt+D, Esc)");
}

// The palette index counts from 0 and the label from 1, so index 0 reads "(1)". The name's length
// is passed along explicitly, so it needs no terminating zero. The index must be below the
// palette's size.
QString swatchName(std::size_t index)
{
    return L10n::text(QString::fromUtf8(Brand::penPalette[index].name.data(),
                                        qsizetype(Brand::penPalette[index].name.size()))) +
           QStringLiteral(" (") + QString::number(index + 1) + QStringLiteral(")");
}

// Holds untranslated text: build() and relabel() each pass it through L10n::text, so the constants
// stay valid when the language changes.
struct FixedButton
{
    const char* symbol;
    const char* help;
};

constexpr FixedButton drawerFixed{"ellipsis",
                                  "More tools – drag the ones you use onto the toolbar"};
constexpr FixedButton gearFixed{"gearshape", "Settings"};
// This symbol is a starting value; relayout() replaces it to suit the orientation and state.
constexpr FixedButton collapseFixed{"chevron.up", "Collapse / expand the toolbar"};
constexpr FixedButton rotateFixed{"rotate.right", "Horizontal / vertical toolbar"};
constexpr FixedButton exitFixed{"xmark", "Quit Zevrin"};

} // namespace

// The order matters: handle_ and slider_ must exist before build() sets their hints, and pinned_
// must be read before refresh(), which checks it to decide whether the "More tools" button is lit.
ToolbarView::ToolbarView(OverlayManager& overlay, std::function<void()> onExit, QWidget* parent)
    : BrandView(parent), overlay_(overlay), onExit_(std::move(onExit))
{
    setFocusPolicy(Qt::NoFocus);
    handle_ = new DragHandle(this);
    slider_ = new SizeSlider(this);
    collapsed_ = settings().get(ToolbarSettingKeys::collapsed);
    horizontal_ = settings().get(ToolbarSettingKeys::horizontal);
    drawer_ = std::make_unique<DrawerController>();
    pinned_ = ToolbarItems::readPinned(settings());
    build();
    refresh();

    NotificationCenter& center = overlay_.services().notifications;
    center.observe(
        OverlayManager::overlayChanged, this, [this](const Notification&) { refresh(); },
        &overlay_);
    // Recording is not part of the overlay's state, so it has its own notification; refresh() then
    // asks the recording callback.
    center.observe(recorderStateChanged, this, [this](const Notification&) { refresh(); });
    drawer_->onReset = [this] { setPinned(ToolbarItems::defaultPinned()); };
}

// Pinned buttons are children and go with the widget base class, and those in the drawer go with
// their parent there. A QPointer reads null once its button has been deleted, so the loop skips
// such entries.
ToolbarView::~ToolbarView()
{
    ghost_.reset();
    // Buttons of items neither on the toolbar nor in the drawer have no parent to delete them.
    for (auto& [id, button] : items_)
        if (button && !button->parentWidget())
            delete button.data();
}

UserDefaults& ToolbarView::settings() const
{
    return overlay_.services().settings;
}

void ToolbarView::build()
{
    handle_->setHint(L10n::text("Drag to move"));

    drawButton_ = new ToolButton(
        QStringLiteral("pencil.tip"), L10n::text("Draw"), drawHelp(),
        [this] { overlay_.setDrawMode(!overlay_.drawMode()); }, this);

    // Item buttons are created hidden and without being handed this view as parent; relayout()
    // adopts the pinned ones. The press handler keeps a copy of the id and looks the row up again,
    // so it holds no reference into the table.
    for (const ToolbarItemSpec& spec : ToolbarItems::all()) {
        const QString id = spec.id;
        auto* button = new ToolButton(spec.symbol, std::nullopt, spec.help, [this, id] {
            if (auto row = ToolbarItems::find(id))
                run(*row);
        });
        button->itemID = id;
        button->setDragDelegate(this, this);
        button->hide();
        items_[id] = button;
    }

    // The position in swatches_ has to match the palette index, because relabel() renames the
    // swatches by index.
    for (std::size_t i = 0; i < Brand::penPalette.size(); ++i) {
        const RGBA color = Brand::penPalette[i].color;
        auto* swatch = new ColorSwatch(
            color, swatchName(i), [this, color] { overlay_.setColor(color); }, this);
        swatches_.push_back(swatch);
    }
    // Kept out of swatches_, so refresh() can light it when no palette colour matches and
    // relayout() can give it the slot after the last one.
    customSwatch_ = new ColorSwatch(
        overlay_.penColor(), L10n::text("Pick any colour"), [this] { pickColor(); }, this);
    customSwatch_->setCustom(true);

    slider_->setHint(L10n::text("Size ([, ]) – or turn the mouse wheel while drawing"));
    slider_->onChange = [this](double value) { overlay_.setSize(value); };

    auto fixed = [this](const FixedButton& b, std::function<void()> action) {
        return new ToolButton(QString::fromUtf8(b.symbol), std::nullopt,
                              L10n::text(QString::fromUtf8(b.help)), std::move(action), this);
    };
    drawerButton_ = fixed(drawerFixed, [this] { toggleDrawer(); });
    gearButton_ = fixed(gearFixed, [this] {
        drawer_->hide();
        if (onSettings)
            onSettings();
    });
    collapseButton_ = fixed(collapseFixed, [this] { setCollapsed(!collapsed_); });
    rotateButton_ = fixed(rotateFixed, [this] {
        // After the click has been handled: the layout moves the very button being clicked.
        Dispatch::main(this, [this] { setHorizontal(!horizontal_); });
    });
    exitButton_ = fixed(exitFixed, [this] {
        if (onExit_)
            onExit_();
    });
}

// Null for an unknown id as well as for a button that has been deleted. It uses find() because
// operator[] would insert an empty entry, and could not be called from a const method.
ToolButton* ToolbarView::item(const QString& id) const
{
    const auto it = items_.find(id);
    return it == items_.end() ? nullptr : it->second.data();
}

QWidget* ToolbarView::ghost() const
{
    return ghost_.get();
}

void ToolbarView::toggleDrawer()
{
    if (!drawer_->isShowing())
        openDrawer();
    else
        drawer_->hide();
}

// An item pressed in the drawer closes it before the action starts, while one pressed on the
// toolbar leaves an open drawer alone: "undo" closes it when unpinned and keeps it when pinned.
// Ids with their own action are tested first, so spec.tool counts just for the rows left over.
void ToolbarView::run(const ToolbarItemSpec& spec)
{
    if (!pinned_.contains(spec.id) && drawer_->isShowing())
        drawer_->hide();
    const QString& id = spec.id;
    if (id == QLatin1String("board")) {
        overlay_.cycleBoard();
    } else if (id == QLatin1String("fade")) {
        overlay_.toggleFadeInk();
    } else if (id == QLatin1String("sticky")) {
        toggleSticky();
    } else if (id == QLatin1String("undo")) {
        overlay_.undo();
    } else if (id == QLatin1String("redo")) {
        overlay_.redo();
    } else if (id == QLatin1String("clear")) {
        overlay_.clear();
    } else if (id == QLatin1String("screenshot")) {
        overlay_.takeScreenshot();
    } else if (id == QLatin1String("hide")) {
        overlay_.setInkHidden(!overlay_.inkHidden());
    } else if (id == QLatin1String("copytext")) {
        overlay_.startTextGrab();
    } else if (id == QLatin1String("phone")) {
        if (onPhone)
            onPhone();
    } else if (id == QLatin1String("record")) {
        // Recording closes the drawer even when its button is pinned, which the test at the top
        // does not cover.
        drawer_->hide();
        if (onRecord)
            onRecord();
    } else if (spec.tool) {
        overlay_.setTool(*spec.tool);
    }
}

void ToolbarView::toggleSticky()
{
    // Without the sticky-ink engine there is nothing to switch.
    if (!overlay_.sticky()) {
        // Puts the button back to the state the overlay reports, since the press changed nothing.
        refresh();
        return;
    }
    StickyInkServices& sticky = *overlay_.sticky();
    // The new value is the opposite of what the engine reports, not of what is stored. It is
    // written before apply(), which gets no argument, and enabled() is then read again: the toast
    // appears if the state really changed, so a switch that did not take effect announces nothing.
    const bool before = sticky.enabled();
    settings().set(SettingKeys::stickyInk, !before);
    sticky.apply();
    const bool now = sticky.enabled();
    if (now != before) {
        if (now)
            overlay_.services().toast.show(
                L10n::text("Drawings stick to their windows"),
                L10n::text("They move, scroll and hide with the window they're on."),
                QStringLiteral("pin"), 3.5, nullptr, Toast::bottomMargin);
        else
            overlay_.services().toast.show(
                L10n::text("Drawings stay where you draw them"),
                L10n::text("Moving or scrolling a window leaves them in place."),
                QStringLiteral("pin.slash"), 3.5, nullptr, Toast::bottomMargin);
    }
    refresh();
}

// Reads from the overlay and the callbacks and writes to the controls, so it can be run again
// whenever something may have changed. It moves and reparents nothing; that is relayout()'s part.
void ToolbarView::refresh()
{
    const bool drawing = overlay_.drawMode();
    const Tool tool = overlay_.tool();
    drawButton_->setTitle(drawing ? L10n::text("Mouse") : L10n::text("Draw"));
    drawButton_->setSymbol(drawing ? QStringLiteral("cursorarrow") : QStringLiteral("pencil.tip"));
    drawButton_->setSelected(drawing);

    for (const ToolbarItemSpec& spec : ToolbarItems::all()) {
        ToolButton* button = item(spec.id);
        if (!button)
            continue;
        // In mouse mode no tool is lit, although the overlay still remembers one.
        if (spec.tool)
            button->setSelected(drawing && tool == *spec.tool);
        const QString& id = spec.id;
        if (id == QLatin1String("board")) {
            button->setSelected(overlay_.board() != Board::none);
            button->setSymbol(overlay_.board() == Board::black
                                  ? QStringLiteral("rectangle.fill")
                                  : QStringLiteral("rectangle.inset.filled"));
        } else if (id == QLatin1String("fade")) {
            button->setSelected(overlay_.fadeInk());
        } else if (id == QLatin1String("sticky")) {
            const bool on = overlay_.sticky() && overlay_.sticky()->enabled();
            button->setSelected(on);
            // The slashed pin means "available but off"; without an engine the plain pin is shown
            // unlit.
            button->setSymbol(on || !overlay_.sticky() ? QStringLiteral("pin")
                                                       : QStringLiteral("pin.slash"));
        } else if (id == QLatin1String("phone")) {
            // The left side guards the call, because calling an empty std::function throws.
            button->setSelected(phoneActive && phoneActive());
        } else if (id == QLatin1String("record")) {
            const bool on = recording && recording();
            button->setSelected(on);
            button->setSymbol(on ? QStringLiteral("stop.circle") : QStringLiteral("record.circle"));
        } else if (id == QLatin1String("undo")) {
            button->setEnabled(overlay_.history().canUndo());
        } else if (id == QLatin1String("redo")) {
            button->setEnabled(overlay_.history().canRedo());
        } else if (id == QLatin1String("hide")) {
            button->setSelected(overlay_.inkHidden());
            button->setSymbol(overlay_.inkHidden() ? QStringLiteral("eye.slash")
                                                   : QStringLiteral("eye"));
        }
    }

    const RGBA pen = overlay_.penColor();
    // The match is on the exact colour. When no palette entry equals the pen, the custom swatch
    // lights up instead; it shows the pen's colour in either case.
    bool matched = false;
    for (ColorSwatch* swatch : swatches_) {
        const bool same = swatch->color() == pen;
        swatch->setSelected(same);
        matched = matched || same;
    }
    customSwatch_->setSelected(!matched);
    customSwatch_->setColor(pen);
    slider_->setValue(overlay_.penSize());

    // Lights "More tools" when the tool in use has no button on the toolbar, so the user can see
    // where it is. Rows without a tool cannot match, as an empty optional differs from a value.
    bool elsewhere = false;
    if (drawing)
        for (const ToolbarItemSpec& spec : ToolbarItems::all())
            if (spec.tool == tool) {
                elsewhere = !pinned_.contains(spec.id);
                break;
            }
    drawerButton_->setSelected(elsewhere);
    update();
}

// Has to cover the same texts as build(), with the draw button's title chosen by the same rule as
// in refresh(). The "Size" caption belongs to no widget: paintEvent() looks it up, so the closing
// update() is what brings it into the new language.
void ToolbarView::relabel()
{
    handle_->setHint(L10n::text("Drag to move"));
    drawButton_->setHelp(drawHelp());
    drawButton_->setTitle(overlay_.drawMode() ? L10n::text("Mouse") : L10n::text("Draw"));
    for (const ToolbarItemSpec& spec : ToolbarItems::all())
        if (ToolButton* button = item(spec.id))
            button->setHelp(spec.help);
    for (std::size_t i = 0; i < swatches_.size(); ++i)
        swatches_[i]->setName(swatchName(i));
    customSwatch_->setName(L10n::text("Pick any colour"));
    slider_->setHint(L10n::text("Size ([, ]) – or turn the mouse wheel while drawing"));
    slider_->setAccessibleName(L10n::text("Size"));
    drawerButton_->setHelp(L10n::text(QString::fromUtf8(drawerFixed.help)));
    gearButton_->setHelp(L10n::text(QString::fromUtf8(gearFixed.help)));
    collapseButton_->setHelp(L10n::text(QString::fromUtf8(collapseFixed.help)));
    rotateButton_->setHelp(L10n::text(QString::fromUtf8(rotateFixed.help)));
    exitButton_->setHelp(L10n::text(QString::fromUtf8(exitFixed.help)));
    drawer_->relabel();
    relayout();
    update();
}

// relayout() reads collapsed_, so the field is set first. Collapsing takes the drawer away along
// with the button that opens it; expanding leaves the drawer as it is, which openDrawer() relies
// on.
void ToolbarView::setCollapsed(bool collapsed)
{
    collapsed_ = collapsed;
    settings().set(ToolbarSettingKeys::collapsed, collapsed);
    if (collapsed && drawer_->isShowing())
        drawer_->hide();
    relayout();
}

void ToolbarView::setHorizontal(bool horizontal)
{
    horizontal_ = horizontal;
    settings().set(ToolbarSettingKeys::horizontal, horizontal);
    // The drawer's place depends on the orientation, so it closes rather than stay on the wrong
    // side.
    drawer_->hide();
    relayout();
    // Comes after relayout(), so the handler sees the window in its new size and can move it.
    if (onLayoutChange)
        onLayoutChange();
}

// A widget without a parent window is its own window() in Qt. The methods that move or measure the
// surrounding window check this first.
bool ToolbarView::inWindow() const
{
    return window() != this;
}

// Qt measures from the top left with y growing downwards, so the conversion flips y. On a primary
// screen 1080 points high, a window at Qt y 100 and 400 high has its bottom edge at 1080 - 500 =
// 580.
Rect ToolbarView::windowFrame() const
{
    return ScreenSpace::current().fromQt(QRectF(window()->geometry()));
}

QPoint ToolbarView::pointer() const
{
    return pointerPosition ? pointerPosition() : QCursor::pos();
}

void ToolbarView::relayout()
{
    // Splits the pinned list into two blocks, keeping the order within each. A list of tool A,
    // action B, tool C gives the tools A, C and the actions B, "More tools", Settings. Ids without
    // a table row or a button are skipped and take no slot.
    std::vector<ToolButton*> tools;
    std::vector<ToolButton*> actions;
    for (const QString& id : pinned_) {
        const auto spec = ToolbarItems::find(id);
        ToolButton* button = item(id);
        if (!spec || !button)
            continue;
        (spec->kind == ToolbarItemSpec::Kind::tool ? tools : actions).push_back(button);
    }
    // Appended before the counts are taken, so the layout reserves slots for these two and they
    // end the action block.
    actions.push_back(drawerButton_);
    actions.push_back(gearButton_);

    // Parenthood decides where a button lives. setParent() leaves a widget hidden, hence the
    // show() after adopting one. A button that leaves is hidden and made parentless, which also
    // happens to pinned buttons while the toolbar is collapsed. Buttons held by the drawer have
    // another parent and are not touched here unless they are now pinned and the toolbar is
    // expanded.
    for (auto& [id, button] : items_) {
        if (!button)
            continue;
        if (pinned_.contains(id) && !collapsed_) {
            if (button->parentWidget() != this) {
                button->setParent(this);
                button->show();
            }
        } else if (button->parentWidget() == this) {
            button->hide();
            button->setParent(nullptr);
        }
    }
    const bool expanded = !collapsed_;
    for (ColorSwatch* swatch : swatches_)
        swatch->setVisible(expanded);
    customSwatch_->setVisible(expanded);
    slider_->setVisible(expanded);
    drawerButton_->setVisible(expanded);
    gearButton_->setVisible(expanded);

    ToolbarLayout::Input input;
    input.orientation =
        horizontal_ ? ToolbarLayout::Orientation::horizontal : ToolbarLayout::Orientation::vertical;
    input.state = collapsed_ ? ToolbarLayout::State::collapsed : ToolbarLayout::State::expanded;
    input.tools = int(tools.size());
    input.actions = int(actions.size());
    // One more for the custom swatch: with 8 palette colours the layout gets 9, and the custom
    // swatch takes index 8.
    input.swatches = int(swatches_.size()) + 1;
    const ToolbarLayout layout = ToolbarLayout::compute(input);

    auto place = [](QWidget* widget, const QRectF& frame) {
        // Whole points: a third of the column lands between pixels otherwise.
        widget->setGeometry(QRect(int(std::round(frame.x())), int(std::round(frame.y())),
                                  int(std::round(frame.width())), int(std::round(frame.height()))));
    };
    place(handle_, layout.handle);
    place(drawButton_, layout.drawButton);
    // Hidden controls keep their old geometry while collapsed; the handle, the draw button and the
    // three small buttons are placed in both states.
    if (expanded) {
        for (std::size_t i = 0; i < tools.size(); ++i)
            place(tools[i], layout.tools[i]);
        for (std::size_t i = 0; i < actions.size(); ++i)
            place(actions[i], layout.actions[i]);
        for (std::size_t k = 0; k < swatches_.size(); ++k)
            place(swatches_[k], layout.swatches[k]);
        place(customSwatch_, layout.swatches[swatches_.size()]);
        place(slider_, layout.slider);
    }
    place(collapseButton_, layout.smallButtons[0]);
    place(rotateButton_, layout.smallButtons[1]);
    place(exitButton_, layout.smallButtons[2]);
    separators_ = layout.separators;
    sizeLabelPoint_ = layout.sizeLabelPoint;

    // The arrow points the way the toolbar will fold or unfold: along the row when horizontal,
    // along the column otherwise.
    collapseButton_->setSymbol(
        horizontal_
            ? (collapsed_ ? QStringLiteral("chevron.right") : QStringLiteral("chevron.left"))
            : (collapsed_ ? QStringLiteral("chevron.down") : QStringLiteral("chevron.up")));
    const QSize size(int(std::round(layout.size.width())), int(std::round(layout.size.height())));
    if (inWindow()) {
        QWidget* w = window();
        // The top-left corner stays where it was whatever the new size.
        w->setGeometry(QRect(w->geometry().topLeft(), size));
    }
    // Inside a window the view fills it from the corner, so both get the same rounded size.
    setGeometry(QRect(QPoint(0, 0), size));
    update();
}

// Needs a window, because the drawer is placed beside that window's frame. Expanding comes first
// so that windowFrame() measures the full toolbar, not the folded one. The items are handed over
// before opening, and a drawer already showing is refitted to them.
void ToolbarView::openDrawer()
{
    if (!inWindow())
        return;
    if (collapsed_)
        setCollapsed(false);
    drawer_->view().setItems(unpinnedButtons());
    if (drawer_->isShowing())
        drawer_->fitToContent();
    drawer_->open(windowFrame(), horizontal_);
}

void ToolbarView::pickColor()
{
    ColorPanel& panel = ColorPanel::shared();
    panel.setLevel(colorPanelLevel);
    panel.setColor(overlay_.penColor());
    // The panel is shared and can outlive this view, so its callback holds a QPointer that turns
    // null when the view is deleted.
    QPointer<ToolbarView> self(this);
    panel.setAction([self](const RGBA& color) {
        if (self)
            self->colorPicked(color);
    });
    panel.setHiddenFromCaptures(Preferences::hideToolbarInRecordings(settings()));
    // A panel that is already open stays where the user has put it.
    if (!panel.isShowing() && inWindow()) {
        const QSize size = panel.size();
        const Size s{double(size.width()), double(size.height())};
        const Point origin = ToolbarPlacement::colorPanelOrigin(windowFrame(), s,
                                                                ToolbarPlacement::currentScreens());
        // The whole rectangle is converted, not just its origin, because the origin is the
        // bottom-left corner and moveTo() is given the top-left one. On a primary screen 1080
        // high, origin y 300 with height 250 gives Qt y 1080 - 550 = 530.
        panel.moveTo(ScreenSpace::current().toQt(Rect(origin, s)).topLeft().toPoint());
    }
    panel.showInFront();
}

// The pen is kept opaque: a colour picked at alpha 0.5 is set with alpha 1.
void ToolbarView::colorPicked(const RGBA& color)
{
    overlay_.setColor(color.withAlpha(1));
}

std::optional<QRect> ToolbarView::tourRect(const QString& key) const
{
    // A parentless button is off the toolbar and has no meaningful place, so it yields nothing, as
    // does anything hidden or in a window that is not visible.
    auto onScreen = [](const QWidget* w) -> std::optional<QRect> {
        if (!w || w->isHidden() || !w->parentWidget() || !w->window()->isVisible())
            return std::nullopt;
        return QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
    };
    // Missing parts are skipped, and the result is empty when none is on screen, as for the tools
    // of a collapsed toolbar. Rectangles 30 by 30 at y 0 and y 40 unite to one 70 high.
    auto unite = [&](const std::vector<const QWidget*>& widgets) -> std::optional<QRect> {
        std::optional<QRect> out;
        for (const QWidget* w : widgets)
            if (auto r = onScreen(w))
                out = out ? out->united(*r) : *r;
        return out;
    };
    if (key == QLatin1String("toolbar"))
        return inWindow() && window()->isVisible() ? std::optional(window()->geometry())
                                                   : std::nullopt;
    if (key == QLatin1String("handle"))
        return onScreen(handle_);
    if (key == QLatin1String("draw"))
        return onScreen(drawButton_);
    if (key == QLatin1String("tools")) {
        std::vector<const QWidget*> list;
        for (const QString& id : pinned_)
            if (auto spec = ToolbarItems::find(id);
                spec && spec->kind == ToolbarItemSpec::Kind::tool)
                list.push_back(item(id));
        return unite(list);
    }
    if (key == QLatin1String("colors")) {
        std::vector<const QWidget*> list(swatches_.begin(), swatches_.end());
        list.push_back(customSwatch_);
        list.push_back(slider_);
        return unite(list);
    }
    if (key == QLatin1String("drawer"))
        return onScreen(drawerButton_);
    if (key == QLatin1String("settings"))
        return onScreen(gearButton_);
    if (key == QLatin1String("drawerBox"))
        return drawer_->isShowing() ? std::optional(drawer_->panel()->geometry()) : std::nullopt;
    if (key == QLatin1String("drawerItem"))
        return drawer_->isShowing() ? onScreen(firstDrawerButton()) : std::nullopt;
    // Named parts are tested first, so an item's id counts when no part has that name. An unpinned
    // item gives no rectangle.
    if (pinned_.contains(key))
        return onScreen(item(key));
    return std::nullopt;
}

ToolButton* ToolbarView::firstDrawerButton() const
{
    if (!drawer_->isShowing())
        return nullptr;
    const auto buttons = unpinnedButtons();
    return buttons.empty() ? nullptr : buttons.front();
}

void ToolbarView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    BrandPaint::drawCard(painter, QRectF(rect()), 16, resolve(Brand::paper), resolve(Brand::edge));
    for (const auto& separator : separators_)
        painter.fillRect(ToolbarLayout::separatorRect(separator), resolve(Brand::line));
    // Folded, the slider and its label line are gone, so painting ends with the card and
    // separators.
    if (collapsed_)
        return;
    const QFont font = systemFont(11, QFont::Medium);
    // The size is cut to a whole number, not rounded: 7.9 shows as 7.
    const BrandText value{QString::number(int(overlay_.penSize())), font, resolve(Brand::ink)};
    // QRect::right() is x + width - 1, so the 1 is added back before insetting by 2: a slider at x
    // 100, 80 wide, gives 178. In a column the value ends 10 points inside the panel, at 82 for a
    // width of 92.
    const double right = horizontal_ ? slider_->geometry().right() + 1 - 2 : width() - 10;
    const double valueLeft = right - value.size().width();
    value.draw(painter, QPointF(valueLeft, sizeLabelPoint_.y()));
    // The caption shares its line with the value ("40" at most) and never runs into it.
    const double captionRoom =
        right - BrandText{QStringLiteral("40"), font, {}}.size().width() - 4 - sizeLabelPoint_.x();
    // Room is reserved for "40" whatever the current value, so the caption does not change size as
    // the number grows. With right at 82, "40" measuring 14 and the caption starting at 10, it
    // gets 82 - 14 - 4 - 10 = 54 points.
    BrandText{L10n::text("Size"), font, resolve(Brand::mute)}.drawFitted(painter, sizeLabelPoint_,
                                                                         captionRoom, 9);
}

void ToolbarView::mousePressEvent(QMouseEvent* event)
{
    // The background moves the toolbar window, as the handle does.
    event->accept();
    // Remembers where inside the window it was grabbed. Pressed at (500, 300) with the window at
    // (480, 250), the offset is (20, 50); moving to (510, 320) then puts the window at (490, 270).
    if (event->button() == Qt::LeftButton && inWindow())
        grabOffset_ = event->globalPosition().toPoint() - window()->pos();
}

void ToolbarView::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    // Without a left press inside a window there is no offset, and the move is swallowed without
    // effect.
    if (grabOffset_)
        window()->move(event->globalPosition().toPoint() - *grabOffset_);
}

// Releasing any button ends the drag, not just the left one.
void ToolbarView::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    grabOffset_.reset();
}

} // namespace zevrin
