/*
 * Draws a row of rounded buttons, one for each tool not left out, and reports a click through
 * onTool. No layout is stored: rect works out a button's place from leftOut and the widget's width
 * on each call, and painting, hit testing and tool tips all ask it, so they agree and a change to
 * leftOut needs only a repaint. fit then chooses the label size for the width rect gave. The mouse
 * handlers keep the hovered and the pressed tool, which paintEvent turns into colours.
 */
#include "Editor/EditorTools.h"

#include "Foundation/Localization/L10n.h"
#include "Platform/Graphics/Icons.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <cmath>
#include <vector>

namespace zevrin {

namespace {

constexpr double symbolPoints = 13;
constexpr double symbolGap = 6;
// Both sides together: fit takes it off once, so a centred label that just fits has 6 free on
// either side.
constexpr double sidePadding = 12;

// Uses the weight paintEvent draws with; a different weight here would make fit judge a width that
// is not the one drawn.
double labelWidth(const QString& label, double sizePoints)
{
    return QFontMetricsF(systemFont(sizePoints, QFont::DemiBold)).horizontalAdvance(label);
}

} // namespace

EditorTools::EditorTools(QWidget* parent) : BrandView(parent)
{
    setMouseTracking(true);
}

QString EditorTools::name(Tool tool)
{
    switch (tool) {
    case Tool::cut:
        return L10n::text("Split");
    case Tool::zoom:
        return L10n::text("Zoom");
    case Tool::blur:
        return L10n::text("Blur");
    case Tool::crop:
        return L10n::text("Crop");
    case Tool::speed:
        return L10n::text("Speed");
    case Tool::captions:
        return L10n::text("Captions");
    case Tool::style:
        return L10n::text("Style");
    case Tool::camera:
        return L10n::text("Camera");
    case Tool::music:
        return L10n::text("Music");
    }
    return {};
}

// The letters in brackets are plain text: this class handles no keys, so a changed shortcut has to
// be changed here as well.
QString EditorTools::help(Tool tool)
{
    switch (tool) {
    case Tool::cut:
        return L10n::text("Split at the playhead (S)");
    case Tool::zoom:
        return L10n::text("Add a zoom at the playhead (Z)");
    case Tool::blur:
        return L10n::text("Hide something private from the playhead on (B)");
    case Tool::crop:
        return L10n::text("Crop the video to a part of the picture");
    case Tool::speed:
        return L10n::text("Play the part under the playhead faster, or cut it out");
    case Tool::captions:
        return L10n::text("Captions from what you say (C)");
    case Tool::style:
        return L10n::text("Background, corners, shadow, pointer and clicks");
    case Tool::camera:
        return L10n::text("Move, resize or hide the camera");
    case Tool::music:
        return L10n::text("Background music under your voice");
    }
    return {};
}

QString EditorTools::symbol(Tool tool)
{
    switch (tool) {
    case Tool::cut:
        return QStringLiteral("scissors");
    case Tool::zoom:
        return QStringLiteral("plus.magnifyingglass");
    case Tool::blur:
        return QStringLiteral("drop");
    case Tool::crop:
        return QStringLiteral("crop");
    case Tool::speed:
        return QStringLiteral("gauge.with.dots.needle.67percent");
    case Tool::captions:
        return QStringLiteral("captions.bubble");
    case Tool::style:
        return QStringLiteral("paintpalette");
    case Tool::camera:
        return QStringLiteral("person.crop.circle");
    case Tool::music:
        return QStringLiteral("music.note");
    }
    return {};
}

// Built at the first call, not at program start when Qt's application object may not exist yet,
// then shared by reference.
const QFont& EditorTools::font()
{
    static const QFont labels = systemFont(12.5, QFont::DemiBold);
    return labels;
}

bool EditorTools::inLookGroup(Tool tool)
{
    return tool == Tool::style || tool == Tool::camera || tool == Tool::music;
}

// Shrinks the label in half-point steps until symbol, gap and label fit. At 10 points it stops,
// and if they are still too wide the symbol is dropped and the label stands alone. A button 80
// wide leaves 68 to fill.
EditorTools::LabelFit EditorTools::fit(Tool tool, double buttonWidth)
{
    const QString label = name(tool);
    const double symbolWidth = Icons::has(symbol(tool)) ? Icons::naturalSide(symbolPoints) : 0;
    const double room = buttonWidth - sidePadding;
    LabelFit result;
    double width = labelWidth(label, result.sizePoints);
    while (width + symbolWidth + symbolGap > room && result.sizePoints > 10) {
        result.sizePoints -= 0.5;
        width = labelWidth(label, result.sizePoints);
    }
    result.withSymbol = width + symbolWidth + symbolGap <= room;
    return result;
}

std::optional<QRectF> EditorTools::rect(Tool wanted) const
{
    std::vector<Tool> shown;
    bool lookShown = false;
    for (Tool t : allTools) {
        if (leftOut.count(t) == 0) {
            shown.push_back(t);
            lookShown = lookShown || inLookGroup(t);
        }
    }
    if (leftOut.count(wanted) != 0)
        return std::nullopt;
    // Qualified because this class's own rect hides the widget's. A row 40 high gives buttons 36
    // high.
    const QRectF area = QRectF(QWidget::rect()).adjusted(0, 2, 0, -2);
    const double group = lookShown ? groupGap : 0;
    const auto count = static_cast<double>(shown.size());
    std::vector<double> widths;
    double total = 0;
    for (Tool t : shown) {
        // Measured at the full label size, whatever fit picks later; a text 40.2 wide asks for 41
        // + 53 = 94.
        widths.push_back(std::ceil(QFontMetricsF(font()).horizontalAdvance(name(t))) + 53);
        total += widths.back();
    }
    // If the wanted widths fit, each button keeps its own and the row is packed to the left.
    // Otherwise all get an equal share: wishes of 90, 100 and 110 with 270 available become 90
    // each.
    const double available = area.width() - group - gap * (count - 1);
    const bool natural = total <= available;
    double x = area.left();
    bool editingBefore = false;
    for (size_t i = 0; i < shown.size(); ++i) {
        const Tool t = shown[i];
        // The wider space goes before a look tool that follows an editing tool. Clearing the flag
        // keeps the next look tool from adding it again, and a row that starts with look tools
        // gets none.
        if (inLookGroup(t) && editingBefore) {
            x += groupGap;
            editingBefore = false;
        }
        if (!inLookGroup(t))
            editingBefore = true;
        const double w = natural ? widths[i] : available / count;
        if (t == wanted)
            return QRectF(x, area.top(), w, area.height());
        x += w + gap;
    }
    return std::nullopt;
}

std::optional<EditorTools::Tool> EditorTools::tool(QPointF at) const
{
    // A point in the space between two buttons belongs to no tool.
    for (Tool t : allTools) {
        const auto r = rect(t);
        if (r && r->contains(at))
            return t;
    }
    return std::nullopt;
}

bool EditorTools::event(QEvent* event)
{
    // The tool tip of the button under the pointer, so a row with tools left out needs no
    // rebuilt tip rectangles.
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const auto t = tool(help->pos());
        if (t) {
            // rect has a value here because tool just found the point inside it. Qt hides the tip
            // once the pointer leaves that area.
            QToolTip::showText(help->globalPos(), EditorTools::help(*t), this,
                               rect(*t)->toAlignedRect());
        } else {
            QToolTip::hideText();
            // An ignored tool tip event is offered to the parent widget, which may have a tip of
            // its own.
            event->ignore();
        }
        return true;
    }
    return BrandView::event(event);
}

void EditorTools::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    bool firstShown = true;
    for (Tool t : allTools) {
        const auto r = rect(t);
        if (!r)
            continue;
        // The divider is one wide and centred 8.5 before the style button: with that button at 300
        // it covers 291 to 292. It is left out when style leads the row, as there is nothing to
        // divide.
        if (t == Tool::style && !firstShown)
            painter.fillRect(QRectF(r->left() - 8.5 - 0.5, height() / 2.0 - 11, 1, 22),
                             resolve(Brand::line));
        firstShown = false;
    }
    for (Tool t : allTools) {
        const auto found = rect(t);
        if (!found)
            continue;
        const QRectF r = *found;
        const double radius = r.height() / 2;
        // Active outranks pressed, and pressed outranks hover, so an active button looks the same
        // under the mouse.
        const bool isActive = active.count(t) != 0;
        if (isActive) {
            BrandPaint::fillRounded(painter, r, radius, resolve(Brand::ink));
        } else {
            const auto& fill = pressed_ == t ? Brand::edge
                               : hover_ == t ? Brand::raisedHover
                                             : Brand::raised;
            BrandPaint::fillRounded(painter, r, radius, resolve(fill));
            // Moved in by half the line's width, with the radius reduced to match, so a line
            // centred on this path stays inside the fill.
            BrandPaint::strokeRounded(painter, r.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5,
                                      resolve(Brand::line), 1);
        }
        const QColor foreground = resolve(isActive ? Brand::paper : Brand::ink);
        const LabelFit labelFit = fit(t, r.width());
        const BrandText label{name(t), systemFont(labelFit.sizePoints, QFont::DemiBold),
                              foreground};
        const QSizeF labelSize = label.size();
        const double symbolWidth = Icons::has(symbol(t)) ? Icons::naturalSide(symbolPoints) : 0;
        if (labelFit.withSymbol) {
            // Symbol, gap and label are centred as one block. With a symbol 16 wide and a label of
            // 50 the block is 72, so it starts 36 left of the centre and the label begins 22
            // further on.
            const double x0 = r.center().x() - (symbolWidth + symbolGap + labelSize.width()) / 2;
            BrandPaint::drawSymbol(painter, symbol(t), {x0 + symbolWidth / 2, r.center().y()},
                                   symbolPoints, QFont::DemiBold, foreground);
            label.draw(painter,
                       {x0 + symbolWidth + symbolGap, r.center().y() - labelSize.height() / 2});
        } else {
            label.draw(painter, {r.center().x() - labelSize.width() / 2,
                                 r.center().y() - labelSize.height() / 2});
        }
    }
}

void EditorTools::setHover(std::optional<Tool> t)
{
    // Mouse moves arrive in a stream; only a change of tool costs a repaint.
    if (hover_ == t)
        return;
    hover_ = t;
    update();
}

void EditorTools::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    const auto under = tool(event->position());
    setHover(enabled ? under : std::nullopt);
    setCursor(under ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void EditorTools::leaveEvent(QEvent* event)
{
    setHover(std::nullopt);
    BrandView::leaveEvent(event);
}

void EditorTools::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    // A press between buttons, or while disabled, gives no tool and so also clears an earlier
    // press.
    const auto under = enabled ? tool(event->position()) : std::nullopt;
    if (under != pressed_) {
        pressed_ = under;
        update();
    }
}

void EditorTools::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() != Qt::LeftButton || !pressed_)
        return;
    const Tool t = *pressed_;
    // Cleared before onTool runs, so the callback finds no button held down.
    pressed_.reset();
    update();
    // Sliding off before letting go cancels the click, since the tool under the pointer is then
    // another one or none.
    if (tool(event->position()) == t && onTool)
        onTool(t);
}

} // namespace zevrin
