/*
 * Draws the tray icon and builds the menu whose items run the stored commands. Icon and menu may
 * come into being in either order: `showIcon` attaches a menu that is already there, and
 * `buildMenu` attaches its menu to an icon that is already there. Items get their text, shortcut
 * and command through `add`, while check marks and the state of "Undo" are asked for anew by
 * `refresh`. A rebuild replaces the menu with its actions and keeps the tray icon.
 */
#include "Shell/StatusMenu.h"

#include "Foundation/Brand.h"
#include "Foundation/Localization/L10n.h"
#include "Foundation/Localization/LanguageMenu.h"
#include "Foundation/Policy.h"
#include "Platform/Runtime/Log.h"

#include <QAction>
#include <QCursor>
#include <QIcon>
#include <QKeySequence>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QPixmap>
#include <QSystemTrayIcon>

#include <algorithm>
#include <string>

namespace zevrin {

namespace {

// For a side of 48 the margin is 4 and the width 40; the height follows from the mark box's
// proportions, so the mark is not distorted.
QPixmap iconPixmap(int side)
{
    QPixmap pixmap(side, side);
    // A new pixmap's pixels are undefined until it is filled.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // The mark is wider than tall: fit its width, centred vertically, with room for the outline.
    const double margin = side / 12.0;
    const double width = side - 2 * margin;
    const double height = width * Brand::markBox.height / Brand::markBox.width;
    const QRectF rect(margin, (side - height) / 2, width, height);

    // The outline is drawn in the mark's own units. The restore further down brings back pixel
    // units, in which `rect` is given to `drawColorMark`.
    painter.save();
    painter.translate(rect.topLeft());
    const double scale = rect.width() / Brand::markBox.width;
    painter.scale(scale, scale);
    // An outline one icon pixel wide (or more on large icons) in a dark tone under the colours,
    // so the light cyan and yellow stay visible on a light panel; the colours carry it on a
    // dark one.
    const double outline = std::max(1.2, side / 20.0) / scale;
    QPainterPathStroker stroker;
    // The stroke lies half on each side of the line, so the outline counts twice. It comes to 1.2
    // pixels at side 16 and 3.2 at side 64, divided by the scale to get mark units.
    stroker.setWidth(Brand::swooshLineWidth + 2 * outline);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    QPainterPath edge = stroker.createStroke(Brand::swooshPainterPath());
    const Rect& dot = Brand::markDot;
    edge.addEllipse(QRectF(dot.origin.x - outline, dot.origin.y - outline,
                           dot.size.width + 2 * outline, dot.size.height + 2 * outline));
    // The stroke and the dot are one path; with the default odd-even rule, places where its parts
    // overlap could stay unpainted.
    edge.setFillRule(Qt::WindingFill);
    painter.fillPath(edge, QColor(24, 20, 40, 200));
    painter.restore();

    Brand::drawColorMark(painter, rect);
    return pixmap;
}

} // namespace

QIcon StatusMenu::icon()
{
    QIcon icon;
    for (int side : {16, 22, 24, 32, 48, 64})
        icon.addPixmap(iconPixmap(side));
    return icon;
}

// The commands are kept by value, but the managed store only by reference, so it must outlive this
// object.
StatusMenu::StatusMenu(Commands commands, const ManagedStore& managed, QObject* parent)
    : QObject(parent), commands_(std::move(commands)), managed_(managed)
{
}

// The tray icon, declared after the menu, is destroyed before it, so it does not outlast the menu
// it points to.
StatusMenu::~StatusMenu()
{
    if (tray_)
        tray_->hide();
}

bool StatusMenu::showIcon()
{
    // The icon is made and shown even without a tray host: a tray that starts later (a panel
    // that comes up after a login item) takes it in then.
    if (!tray_) {
        tray_ = std::make_unique<QSystemTrayIcon>(icon());
        tray_->setToolTip(QStringLiteral("Zevrin"));
        connect(tray_.get(), &QSystemTrayIcon::activated, this,
                [this](QSystemTrayIcon::ActivationReason reason) {
                    Log::debug("app: status item clicked (" +
                               std::to_string(static_cast<int>(reason)) + ")");
                    // Only a plain click is handled here. `menu_` is read at the click, so the
                    // menu of the latest rebuild opens.
                    if (reason == QSystemTrayIcon::Trigger && menu_) {
                        refresh();
                        menu_->popup(QCursor::pos());
                    }
                });
        if (menu_)
            tray_->setContextMenu(menu_.get());
    }
    tray_->show();
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        Log::error("app: no system tray on this desktop yet; the toolbar and the shortcuts are "
                   "the way in until one starts");
        return false;
    }
    Log::debug("app: status item shown");
    return true;
}

// Adds to whatever `menu_` holds, so the new menu must be in place first. Null `keys` means an
// item without a shortcut.
QAction* StatusMenu::add(const QString& title, const char* keys,
                         const std::function<void()>& command)
{
    QAction* action = menu_->addAction(L10n::text(title));
    if (keys != nullptr)
        action->setShortcut(QKeySequence(QString::fromLatin1(keys)));
    // The handler has its own copy of the command, and the checked state that the signal carries
    // is ignored.
    connect(action, &QAction::triggered, this, [command] {
        if (command)
            command();
    });
    return action;
}

void StatusMenu::buildMenu()
{
    auto menu = std::make_unique<QMenu>();
    // From here `menu` holds the previous menu, null on the first build, and `add` fills the new
    // one.
    std::swap(menu, menu_);
    const Commands& c = commands_;

    drawItem_ = add(QStringLiteral("Drawing mode"), "Ctrl+Alt+D", c.toggleDraw);
    toolbarItem_ = add(QStringLiteral("Show toolbar"), "Ctrl+Alt+T", c.toggleToolbar);
    hideItem_ = add(QStringLiteral("Hide ink"), "Ctrl+Alt+H", c.toggleHide);
    // Qt flips a checkable item's mark on a click whatever the command does; `refresh` sets the
    // real state before the next opening.
    for (QAction* item : {drawItem_.data(), toolbarItem_.data(), hideItem_.data()})
        item->setCheckable(true);
    menu_->addSeparator();
    undoItem_ = add(QStringLiteral("Undo"), "Ctrl+Alt+Z", c.undo);
    add(QStringLiteral("Clear drawings"), "Ctrl+Alt+C", c.clear);
    menu_->addSeparator();
    add(QStringLiteral("Take screenshot"), "Ctrl+Alt+S", c.screenshot);
    add(QStringLiteral("Copy text from screen"), "Ctrl+Alt+O", c.copyText);
    add(QStringLiteral("Laser pointer"), "Ctrl+Alt+L", c.laser);
    menu_->addSeparator();
    add(QStringLiteral("Save drawing…"), nullptr, c.saveDrawing);
    add(QStringLiteral("Open drawing…"), nullptr, c.openDrawing);
    // The policy is read while building, so a change to it shows after the next rebuild.
    if (!Policy::isForcedOn(managed_, Policy::disablePhonePen))
        add(QStringLiteral("Use your phone as a pen…"), nullptr, c.openPhonePen);
    add(QStringLiteral("Recordings…"), nullptr, c.openLibrary);
    add(QStringLiteral("Open screenshots folder"), nullptr, c.openShots);
    menu_->addSeparator();
    QAction* settings = add(QStringLiteral("Settings…"), "Ctrl+,", c.openSettings);
    QFont bold = settings->font();
    bold.setBold(true);
    settings->setFont(bold);
    add(QStringLiteral("Check for updates…"), nullptr, c.checkUpdates);
    QMenu* languages = LanguageMenu::make(menu_.get());
    languages->setTitle(L10n::text(QStringLiteral("Language")));
    menu_->addMenu(languages);
    menu_->addSeparator();
    add(QStringLiteral("Quit Zevrin"), "Ctrl+Q", c.quit);

    connect(menu_.get(), &QMenu::aboutToShow, this, &StatusMenu::refresh);
    // The icon is pointed at the new menu before the old one is given up for deletion.
    if (tray_)
        tray_->setContextMenu(menu_.get());
    // The old menu may be the one that triggered this rebuild (the language items live in it):
    // it goes once its event is over.
    if (menu)
        menu.release()->deleteLater();
}

// The item pointers are null until a menu is built and become null when their action is destroyed,
// hence the checks. Without a `canUndo` query, "Undo" is disabled.
void StatusMenu::refresh()
{
    auto ask = [](const std::function<bool()>& query) { return query && query(); };
    if (drawItem_)
        drawItem_->setChecked(ask(commands_.drawMode));
    if (hideItem_)
        hideItem_->setChecked(ask(commands_.inkHidden));
    if (toolbarItem_)
        toolbarItem_->setChecked(ask(commands_.toolbarVisible));
    if (undoItem_)
        undoItem_->setEnabled(ask(commands_.canUndo));
}

} // namespace zevrin
