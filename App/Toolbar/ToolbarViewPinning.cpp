// How the list of pinned items changes: drag and drop between the toolbar and the drawer, the
// one-entry context menu of an item, and the drawer's reset. Every change stores the whole
// list and lays the toolbar and the drawer out again.

#include "Foundation/Localization/L10n.h"
#include "Overlay/OverlayManager.h"
#include "Platform/X11/WindowLevels.h"
#include "Toolbar/DragGhost.h"
#include "Toolbar/DrawerController.h"
#include "Toolbar/DrawerView.h"
#include "Toolbar/ToolButton.h"
#include "Toolbar/ToolbarView.h"

#include <QMenu>
#include <QMouseEvent>

namespace zevrin {

void ToolbarView::setPinned(const QStringList& list)
{
    pinned_ = list;
    ToolbarItems::writePinned(pinned_, settings());
    relayout();
    drawer_->view().setItems(unpinnedButtons());
    if (drawer_->isShowing())
        drawer_->fitToContent();
    refresh();
}

std::vector<ToolButton*> ToolbarView::unpinnedButtons() const
{
    std::vector<ToolButton*> out;
    for (const ToolbarItemSpec& spec : ToolbarItems::all())
        if (!pinned_.contains(spec.id))
            if (ToolButton* button = item(spec.id))
                out.push_back(button);
    return out;
}

// The id is taken out before the position of `before` is looked up, so the index is right for the
// shortened list: with a, b, c pinned, pinning c before a looks in a, b, finds 0 and gives c, a,
// b. Without `before`, or when it is not pinned or is the id itself, the item goes to the end.
void ToolbarView::pin(const QString& id, const std::optional<QString>& before)
{
    const bool wasPinned = pinned_.contains(id);
    QStringList list = pinned_;
    list.removeAll(id);
    const qsizetype at = before ? list.indexOf(*before) : -1;
    if (at >= 0)
        list.insert(at, id);
    else
        list.append(id);
    setPinned(list);
    // Only an item that was not pinned before is announced; moving one within the toolbar stays
    // silent. The list is already stored and laid out when the callback runs.
    if (!wasPinned && onPinned)
        onPinned(id);
}

void ToolbarView::unpin(const QString& id)
{
    QStringList list = pinned_;
    list.removeAll(id);
    setPinned(list);
}

// Toggles by what is pinned when the entry is chosen, not when the menu was built.
void ToolbarView::menuPin(const QVariant& id)
{
    if (id.typeId() != QMetaType::QString)
        return;
    const QString text = id.toString();
    if (pinned_.contains(text))
        unpin(text);
    else
        pin(text, std::nullopt);
}

void ToolbarView::dragBegan(ToolButton* button)
{
    if (!drawer_->isShowing())
        openDrawer();
    ghost_ = std::make_unique<DragGhost>(button->ghostImage(), ghostLevel);
    ghost_->follow(pointer());
    ghost_->show();
    WindowLevels::shared().raise(ghost_.get());
    button->setDimmed(true);
}

void ToolbarView::dragMoved(ToolButton*)
{
    if (ghost_)
        ghost_->follow(pointer());
}

// The drawer is tested before the toolbar, so it wins where the two overlap. A drop outside both
// changes nothing.
void ToolbarView::dragEnded(ToolButton* button)
{
    // The ghost and the dimming are undone before any early return, so no way out leaves them
    // behind.
    ghost_.reset();
    button->setDimmed(false);
    if (button->itemID.isEmpty() || !inWindow())
        return;
    const QString id = button->itemID;
    const QPoint mouse = pointer();
    if (drawer_->isShowing() && drawer_->panel()->geometry().contains(mouse)) {
        if (pinned_.contains(id))
            unpin(id);
        return;
    }
    if (!window()->geometry().contains(mouse))
        return;
    const QPointF local = mapFromGlobal(QPointF(mouse));
    std::optional<QString> target;
    for (const QString& other : pinned_) {
        if (other == id)
            continue;
        ToolButton* b = item(other);
        // A button's geometry is relative to its parent, so only direct children can be compared
        // with `local`. Growing each by 2 points catches drops in narrow gaps; where two grown
        // frames overlap, the first in pinned order wins.
        if (b && b->parentWidget() == this &&
            QRectF(b->geometry()).adjusted(-2, -2, 2, 2).contains(local)) {
            target = other;
            break;
        }
    }
    const bool wasPinned = pinned_.contains(id);
    pin(id, target);
    if (!wasPinned)
        drawer_->showPinnedNote();
}

void ToolbarView::contextMenu(ToolButton* button, QMouseEvent* event)
{
    const QString id = button->itemID;
    auto* menu = new QMenu(button);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* entry = menu->addAction(pinned_.contains(id) ? L10n::text("Move to More tools")
                                                          : L10n::text("Keep on the toolbar"));
    entry->setData(id);
    QPointer<ToolbarView> self(this);
    connect(entry, &QAction::triggered, this, [self, entry] {
        if (self)
            self->menuPin(entry->data());
    });
    menu->popup(event->globalPosition().toPoint());
}

} // namespace zevrin
