/*
 * Gives a canvas tool everything it asks of its surroundings while keeping the results where a
 * test can read them. Edits go through `change`, `add` and `remove` into one `CanvasContent`, and
 * the area each edit returns goes to `markDirty`, which only counts it. The undo steps call these
 * same methods, so undoing an added stroke also raises `dirtyCount`, without recording a new step.
 * The tool set is built on this object and calls back into it, so it is created after the other
 * members are ready and dropped before they go.
 */
#pragma once
// A canvas for one tool without an overlay: its own content, drawing state, undo history,
// manual clock and services, and a plain widget. The overlay's undo steps are recorded here
// the way the overlay records them (each a step that takes the items off and puts them back),
// and the overlay commands a gesture ends in are written down in `commands`.

#include "Core/Ink/UndoHistory.h"
#include "Foundation/AppServices.h"
#include "Foundation/Panels/Toast.h"
#include "Overlay/CanvasToolSet.h"
#include "Overlay/TextItem.h"
#include "Overlay/ToolContext.h"
#include "Platform/Runtime/Clock.h"
#include "Platform/Runtime/NotificationCenter.h"
#include "Platform/Settings/UserDefaults.h"
#include "Platform/X11/ScreenGrabber.h"
#include "Platform/X11/WindowLevels.h"

#include <QTemporaryDir>
#include <QWidget>

#include <algorithm>
#include <string>
#include <vector>

namespace zevrin::test {

class FakeToolContext final : public ToolContext
{
public:
    // Members are initialised in the order they are declared, not in the order of this list:
    // `store_` needs `folder_` and `clock`, and `services_` needs the store, the toast and the
    // notifications.
    FakeToolContext()
        : store_(folder_.filePath("settings.json"), clock),
          toast_(clock), services_{store_,
                                   toast_,
                                   notifications_,
                                   clock,
                                   ScreenGrabber::shared(),
                                   WindowLevels::shared()}
    {
        // This size is what `clamped` works from.
        view_.resize(800, 600);
        drawing.drawMode = true;
        tools_ = std::make_unique<CanvasToolSet>(*this);
    }
    // Drops the tools while every other member still exists, whatever order the members are
    // declared in.
    ~FakeToolContext() override { tools_.reset(); }

    // The time comes from `clock`, so events made without moving the clock carry the same time.
    CanvasPointerEvent at(Point p, Qt::KeyboardModifiers modifiers = {})
    {
        return CanvasPointerEvent{p, clock.now(), std::nullopt, modifiers};
    }

    ManualClock clock;
    DrawingState drawing;
    UndoHistory history;
    std::vector<std::string> commands;
    // Counts calls, not area: each `markDirty` with a non-null rect and each `markAllDirty` adds
    // one.
    int dirtyCount = 0;

    // --- ToolContext ---
    DrawingState& state() override { return drawing; }
    const AppServices& services() const override { return services_; }
    double now() const override { return clock.now(); }
    void post(Notice) override {}
    StickyInkServices* sticky() const override { return nullptr; }

    const CanvasContent& content() const override { return content_; }
    const std::vector<InkStrokePtr>& strokes() const override { return content_.strokes(); }
    const std::vector<TextItemPtr>& texts() const override { return content_.texts(); }
    // The edit runs at once, and the rect it returns is what gets marked dirty.
    void change(const std::function<Rect(CanvasContent&)>& edit) override
    {
        markDirty(edit(content_));
    }
    void add(const InkStrokePtr& stroke) override { markDirty(content_.add(stroke)); }
    void addText(const TextItemPtr& item) override { markDirty(content_.add(item)); }
    void remove(const InkStrokePtr& stroke) override { markDirty(content_.remove(stroke)); }
    void removeText(const TextItemPtr& item) override { markDirty(content_.remove(item)); }
    // Unlike a plain `add`, this also records an undo step.
    void handOver(InkStrokePtr stroke) override
    {
        add(stroke);
        didAdd({stroke});
    }
    const std::vector<std::pair<InkStrokePtr, double>>& fadingStrokes() const override
    {
        return fading_;
    }
    bool continueFading(const InkStrokePtr&, const std::vector<InkStrokePtr>&) override
    {
        return false;
    }

    void record(std::function<void()> undo, std::function<void()> redo) override
    {
        history.record(std::move(undo), std::move(redo));
    }
    // Expects the strokes to be in the content already and only records the step. The closures
    // keep their own copy of the list, as the caller's may be gone by the time of an undo.
    void didAdd(const std::vector<InkStrokePtr>& strokes) override
    {
        record(
            [this, strokes] {
                for (const InkStrokePtr& s : strokes)
                    remove(s);
            },
            [this, strokes] {
                for (const InkStrokePtr& s : strokes)
                    add(s);
            });
    }
    void didReplace(const std::vector<InkStrokePtr>& before,
                    const std::vector<InkStrokePtr>& after) override
    {
        auto put = [this](const std::vector<InkStrokePtr>& strokes) {
            change([&](CanvasContent& content) {
                // A copy, because `strokes()` refers to the content's own list, which the
                // replacement changes.
                const std::vector<InkStrokePtr> old = content.strokes();
                return content.replaceStrokes(strokes, old);
            });
        };
        record([put, before] { put(before); }, [put, after] { put(after); });
    }
    void didAddText(const TextItemPtr& item) override
    {
        record([this, item] { removeText(item); }, [this, item] { addText(item); });
    }
    // Undo and redo write the item's origin directly, so they leave `dirtyCount` as it was.
    void didMove(const TextItemPtr& item, Point from, Point to) override
    {
        record([item, from] { item->origin = from; }, [item, to] { item->origin = to; });
    }
    void markItemDirty(const DrawingItem&, const Rect& area) override { markDirty(area); }

    void setTool(Tool tool) override
    {
        drawing.tool = tool;
        commands.push_back("setTool");
    }
    void setDrawMode(bool on) override
    {
        drawing.drawMode = on;
        commands.push_back(on ? "drawModeOn" : "drawModeOff");
    }
    void beginEdit() override { commands.push_back("beginEdit"); }
    void redrawAll() override { commands.push_back("redrawAll"); }
    void spotlightMoved() override { commands.push_back("spotlightMoved"); }
    void finishTextGrab(const Rect&) override { commands.push_back("finishTextGrab"); }
    std::vector<std::uint32_t> overlayWindowIDs() const override { return {}; }

    CanvasToolSet& tools() const override { return *tools_; }
    void mouseDown(const CanvasPointerEvent&) override {}
    void mouseDragged(const CanvasPointerEvent&) override {}
    void finishActive() override {}
    // Goes to the real text tool, whereas the mouse calls above do nothing: a test drives the
    // tools itself.
    void commitText() override { tools_->text.commitText(); }
    void select(std::vector<InkStrokePtr> strokes, std::vector<TextItemPtr> texts) override
    {
        tools_->select.select(std::move(strokes), std::move(texts));
    }
    void markDirty(const Rect& r) override
    {
        if (!r.isNull())
            ++dirtyCount;
    }
    void markAllDirty() override { ++dirtyCount; }
    // The last valid point is one less than the size: with the 800 by 600 view, (900, -5) becomes
    // (799, 0).
    Point clamped(Point p) const override
    {
        return Point{std::clamp(p.x, 0.0, double(view_.width() - 1)),
                     std::clamp(p.y, 0.0, double(view_.height() - 1))};
    }
    // Global and local coordinates are the same here, and there is always a point, even outside
    // the view.
    std::optional<Point> localPoint(QPointF global) const override
    {
        return Point{global.x(), global.y()};
    }
    void moveRing(std::optional<Point>) override {}
    void refreshRing() override {}
    void updateCursor() override {}
    QWidget& widget() override { return view_; }

private:
    // Declared before `store_`, so the folder is there when the store gets its path and is removed
    // only after the store is destroyed.
    QTemporaryDir folder_;
    UserDefaults store_;
    NotificationCenter notifications_;
    Toast toast_;
    AppServices services_;
    CanvasContent content_;
    std::vector<std::pair<InkStrokePtr, double>> fading_;
    QWidget view_;
    std::unique_ptr<CanvasToolSet> tools_;
};

} // namespace zevrin::test
