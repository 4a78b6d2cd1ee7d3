#pragma once
// The content of the editor's save popover: how the edit is saved (output size, video or GIF,
// the smaller HEVC file) and the button that starts the save. It edits one `ExportOptions`
// value and reports every change through `onChange`; the save button only calls `onSave`. The
// editor makes a new panel each time it opens the popover and gives the popover the panel's size.
//
// A stored GIF choice on an output longer than a minute stays in `options`; the panel shows
// video and the save flow applies the limit again. HEVC is offered only when this system's
// FFmpeg has the encoder: otherwise the switch stays off and dimmed.
//
// `TextTiles` is the row of title-and-subtitle tiles the size and format choices are made of. A
// click never changes its selection itself; the owner does.
//
// Main thread only. The panel's own callbacks hold it through its children, never the owner.

#include "Core/Edit/ExportOptions.h"
#include "Foundation/Controls/BrandControls.h"

#include <QSize>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace zevrin {

class BrandSwitch;
class PillButton;

class TextTiles : public BrandView
{
    Q_OBJECT
public:
    struct Item
    {
        QString title;
        QString sub;
    };

    TextTiles(std::vector<Item> items, std::vector<bool> enabled, QWidget* parent = nullptr);

    std::vector<Item> items;
    std::vector<bool> enabled;
    std::optional<size_t> selected;
    std::function<void(size_t)> onPick;

    QRectF tileRect(size_t index) const;
    // The enabled tile under `p`, if any.
    std::optional<size_t> tileAt(QPointF p) const;
    // The title's size in points: 13, less by half points while wider than the tile allows,
    // never below 9.
    static double titlePoints(const QString& title, double tileWidth);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
};

class ExportPanel : public BrandView
{
    Q_OBJECT
public:
    static constexpr double panelWidth = 380;
    // The longest output that may still be saved as a GIF.
    static constexpr double gifLimitSeconds = 60.05;

    ExportPanel(ExportOptions options, QSize source, double seconds, bool hevcAvailable,
                QWidget* parent = nullptr);

    ExportOptions options;
    std::function<void(const ExportOptions&)> onChange;
    std::function<void()> onSave;

    TextTiles& sizes() { return *sizes_; }
    TextTiles& formats() { return *formats_; }
    BrandSwitch& smallSwitch() { return *smallSwitch_; }
    PillButton& saveButton() { return *saveButton_; }
    QString note() const { return note_; }
    // 0.45 while the smaller-file line is not available, 1 otherwise.
    double smallAlpha() const { return smallAlpha_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void sync();
    void changed();
    void layoutParts();
    bool gifShown() const;
    double subExtra() const;

    QSize source_;
    double seconds_;
    bool hevcAvailable_;
    TextTiles* sizes_;
    TextTiles* formats_;
    BrandSwitch* smallSwitch_;
    PillButton* saveButton_;
    QString note_;
    double smallAlpha_ = 1;
};

} // namespace zevrin
