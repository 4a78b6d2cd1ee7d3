#pragma once
// The toolbar's content: the drag handle, the draw-mode button, the pinned item buttons, the
// pen colours, the size slider and five fixed buttons ("More tools", Settings, collapse,
// orientation, quit). It turns presses into calls on the overlay manager and into the
// callbacks the application sets at launch (recording, phone pen, Settings), mirrors the
// overlay's state whenever the overlay announces a change, and owns the "More tools" drawer.
//
// Every item of the table has exactly one ToolButton for the whole run; the same button object
// sits on the toolbar while its item is pinned and in the drawer otherwise. The pinned list
// (ids in toolbar order) is stored under "toolbarItems" after every change; the order matters
// only within each block (tools, actions). The layout lives in ToolbarLayout, the pinning
// operations in ToolbarViewPinning.cpp.
//
// Settings are read and written in the overlay's services' store, and notifications observed on
// its notification centre.
//
// Main thread only.

#include "Core/Geometry/Geometry.h"
#include "Core/Geometry/RGBA.h"
#include "Foundation/Controls/BrandControls.h"
#include "Toolbar/ToolbarDragDelegate.h"
#include "Toolbar/ToolbarItems.h"

#include <QPointer>
#include <QRect>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace zevrin {

class ColorSwatch;
class DragGhost;
class DragHandle;
class DrawerController;
class OverlayManager;
class SizeSlider;
class ToolButton;
class UserDefaults;

class ToolbarView : public BrandView, public ToolbarDragDelegate
{
    Q_OBJECT
public:
    static inline const QString recorderStateChanged =
        QStringLiteral("Zevrin.recorderStateChanged");
    static constexpr int ghostLevel = 28;
    static constexpr int colorPanelLevel = 27;

    ToolbarView(OverlayManager& overlay, std::function<void()> onExit, QWidget* parent = nullptr);
    ~ToolbarView() override;

    // Set by the application at launch; an unset callback makes its item do nothing.
    std::function<void()> onRecord;
    std::function<void()> onPhone;
    std::function<void()> onSettings;
    // Queries for the recording and phone-pen buttons' state; unset reads false.
    std::function<bool()> recording;
    std::function<bool()> phoneActive;
    // Called after the orientation changed and the view was laid out again.
    std::function<void()> onLayoutChange;
    // Called with the id of an item that was not pinned and now is.
    std::function<void(const QString&)> onPinned;
    // Where the pointer is, in Qt's global coordinates (the real cursor when unset).
    std::function<QPoint()> pointerPosition;

    bool horizontal() const { return horizontal_; }
    void setHorizontal(bool horizontal);
    bool collapsed() const { return collapsed_; }
    void setCollapsed(bool collapsed);

    // Re-reads the overlay's state into the controls.
    void refresh();
    // Re-reads every visible text in the current language.
    void relabel();
    // Places every control and sizes the panel around the toolbar, keeping its top-left corner.
    void relayout();

    // Shows the drawer beside the toolbar (expanding a collapsed toolbar first).
    void openDrawer();
    DrawerController& drawer() const { return *drawer_; }

    // Colour picking through the shared colour panel.
    void pickColor();
    void colorPicked(const RGBA& color);

    // --- Pinning ---
    const QStringList& pinned() const { return pinned_; }
    void setPinned(const QStringList& list);
    void pin(const QString& id, const std::optional<QString>& before);
    void unpin(const QString& id);
    std::vector<ToolButton*> unpinnedButtons() const;
    // The context menu's entry: pins an unpinned item at the end, unpins a pinned one; anything
    // but a text does nothing.
    void menuPin(const QVariant& id);

    void dragBegan(ToolButton* button) override;
    void dragMoved(ToolButton* button) override;
    void dragEnded(ToolButton* button) override;
    void contextMenu(ToolButton* button, QMouseEvent* event) override;

    // For the first-run tour: a part's rectangle on screen (Qt's global coordinates).
    std::optional<QRect> tourRect(const QString& key) const;
    ToolButton* firstDrawerButton() const;

    // --- The controls, for the shell, the tour and tests ---
    ToolButton* item(const QString& id) const;
    ToolButton* drawButton() const { return drawButton_; }
    DragHandle* handle() const { return handle_; }
    const std::vector<ColorSwatch*>& swatches() const { return swatches_; }
    ColorSwatch* customSwatch() const { return customSwatch_; }
    SizeSlider* slider() const { return slider_; }
    ToolButton* drawerButton() const { return drawerButton_; }
    ToolButton* gearButton() const { return gearButton_; }
    ToolButton* collapseButton() const { return collapseButton_; }
    ToolButton* rotateButton() const { return rotateButton_; }
    ToolButton* exitButton() const { return exitButton_; }
    QWidget* ghost() const;
    const std::vector<std::pair<QPointF, QPointF>>& separators() const { return separators_; }
    QPointF sizeLabelPoint() const { return sizeLabelPoint_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    UserDefaults& settings() const;
    void build();
    void run(const ToolbarItemSpec& spec);
    void toggleSticky();
    void toggleDrawer();
    bool inWindow() const;
    // The toolbar window's frame in global points, bottom-left origin.
    Rect windowFrame() const;
    QPoint pointer() const;

    OverlayManager& overlay_;
    std::function<void()> onExit_;
    DragHandle* handle_ = nullptr;
    ToolButton* drawButton_ = nullptr;
    std::map<QString, QPointer<ToolButton>> items_;
    QStringList pinned_;
    std::vector<ColorSwatch*> swatches_;
    ColorSwatch* customSwatch_ = nullptr;
    SizeSlider* slider_ = nullptr;
    ToolButton* drawerButton_ = nullptr;
    ToolButton* gearButton_ = nullptr;
    ToolButton* collapseButton_ = nullptr;
    ToolButton* rotateButton_ = nullptr;
    ToolButton* exitButton_ = nullptr;
    std::vector<std::pair<QPointF, QPointF>> separators_;
    QPointF sizeLabelPoint_;
    bool collapsed_ = false;
    bool horizontal_ = false;
    std::unique_ptr<DrawerController> drawer_;
    std::unique_ptr<DragGhost> ghost_;
    std::optional<QPoint> grabOffset_;
};

} // namespace zevrin
