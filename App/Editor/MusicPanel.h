#pragma once
// The editor's music popover: whether music goes under the saved video, which track (the three
// built-in songs or a file of the user's own), its volume, and whether it is lowered while
// somebody speaks and faded at both ends.
//
// The panel never keeps a change itself: each control takes the current `look`, changes one
// field and reports it through `onChange` (with a flag saying whether the volume slider is still
// held); the owner sets `look` back, which brings every control in line. While the music is off
// the tiles show no choice, yet picking one turns the music on with it; the volume and the two
// lower switches are dimmed and disabled.
//
// Main thread only.

#include "Core/Edit/MusicLook.h"
#include "Foundation/Controls/BrandControls.h"

#include <QRectF>

#include <functional>
#include <optional>
#include <vector>

namespace zevrin {

class BrandSlider;
class BrandSwitch;

// The four track tiles in a 2 x 2 grid: the built-in songs in order, then the user's own file.
class MusicTiles : public BrandView
{
    Q_OBJECT
public:
    static constexpr double gap = 8;

    explicit MusicTiles(QWidget* parent = nullptr);

    std::optional<MusicLook::Source> selected;
    std::optional<QString> fileName;
    std::function<void(const MusicLook::Source&)> onPick;
    std::function<void()> onChooseOther;

    // The tiles' sources in order: one per built-in id, then the file (its path `fileName`).
    std::vector<MusicLook::Source> items() const;
    QRectF tileRect(std::size_t index) const;
    std::optional<std::size_t> tileAt(QPointF point) const;
    bool isSelected(std::size_t index) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
};

class MusicPanel : public BrandView
{
    Q_OBJECT
public:
    static constexpr double panelWidth = 360;

    explicit MusicPanel(MusicLook look, QWidget* parent = nullptr);

    const MusicLook& look() const { return look_; }
    // Shows `look` in every control; reports nothing.
    void setLook(const MusicLook& look);

    std::function<void(const MusicLook&, bool dragging)> onChange;
    std::function<void()> onPickFile;

    BrandSwitch& onSwitch() { return *onSwitch_; }
    MusicTiles& tiles() { return *tiles_; }
    BrandSlider& volumeSlider() { return *volSlider_; }
    BrandSwitch& duckSwitch() { return *duckSwitch_; }
    BrandSwitch& fadeSwitch() { return *fadeSwitch_; }
    // The extra height of the wrapped subtitle, and the alpha of the lower labels.
    double subExtra() const { return subExtra_; }
    double dependentAlpha() const { return dependentAlpha_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void report(MusicLook next, bool dragging);

    MusicLook look_;
    BrandSwitch* onSwitch_;
    MusicTiles* tiles_;
    BrandSlider* volSlider_;
    BrandSwitch* duckSwitch_;
    BrandSwitch* fadeSwitch_;
    double subExtra_ = 0;
    double dependentAlpha_ = 1;
};

} // namespace zevrin
