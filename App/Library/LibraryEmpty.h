#pragma once
// What the Recordings window shows in place of the grid when there is nothing to show: a
// folder without recordings (with the record keys and button), or a search that finds none.
//
// Main thread only.

#include "Foundation/Controls/BrandControls.h"

#include <functional>
#include <optional>

namespace zevrin {

class IconBadge;
class KeyCaps;
class PillButton;

class LibraryEmpty : public BrandView
{
    Q_OBJECT
public:
    enum class Mode { nothing, noMatch };
    static constexpr double columnWidth = 380;

    explicit LibraryEmpty(QWidget* parent = nullptr);

    // Set by the owner, then `apply()`; none when there is something to show.
    std::optional<Mode> mode = Mode::nothing;
    std::function<void()> onRecord;

    // Applies `mode`.
    void apply();

    const QString& titleText() const { return title_; }
    const QString& bodyText() const { return body_; }
    IconBadge* badge() const { return badge_; }
    KeyCaps* keys() const { return keys_; }
    PillButton* button() const { return button_; }
    QRectF titleFrame() const { return titleFrame_; }
    QRectF bodyFrame() const { return bodyFrame_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void place();

    IconBadge* badge_;
    KeyCaps* keys_;
    PillButton* button_;
    QString title_;
    QString body_;
    QRectF titleFrame_;
    QRectF bodyFrame_;
};

} // namespace zevrin
