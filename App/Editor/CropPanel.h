#pragma once
// The panel shown in crop mode: the crop's size in pixels, the shape tiles, Reset and Done. It
// opens under the Crop tool as a frameless tool window that stays open while the user works on
// the picture, and reports choices through its callbacks; the editor applies them, replaces
// `crop` and calls `sync()`. Esc works like Done.
//
// Main thread only.

#include "Core/Edit/CropRect.h"
#include "Editor/CropTiles.h"
#include "Foundation/Controls/BrandControls.h"
#include "Foundation/Controls/PillButton.h"

#include <QSize>

#include <functional>

namespace zevrin {

class CropPanel : public BrandView
{
    Q_OBJECT
public:
    static constexpr double panelWidth = 360;

    CropPanel(CropRect crop, QSize pixels, QWidget* parent = nullptr);

    CropRect crop;
    QSize pixels;

    std::function<void(CropRect::Shape)> onShape;
    std::function<void()> onReset;
    std::function<void()> onDone;

    // Refreshes the size text, the chosen tile and Reset from `crop`.
    void sync();
    // Shows the panel as a tool window centred under `anchor` (global coordinates).
    void showUnder(const QRect& anchor);

    QString title() const;
    QString sizeText() const { return sizeText_; }
    QString hint() const;
    CropTiles& tiles() { return *tiles_; }
    PillButton& resetButton() { return *reset_; }
    PillButton& doneButton() { return *done_; }
    // 0.4 while Reset has nothing to undo, 1 otherwise.
    double resetAlpha() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    double hintHeight() const;
    void layoutParts();

    QString sizeText_;
    CropTiles* tiles_;
    PillButton* reset_;
    PillButton* done_;
};

} // namespace zevrin
