/*
 * Lays out the camera popover and turns its four controls into changes of one CameraLook. Each
 * control's callback builds a changed copy of the look and passes it to change(), which normalizes
 * and stores it, has sync() write it back to the controls, and reports it. The switches, tiles and
 * slider are child widgets, while the titles, labels and note are painted by the panel itself.
 * Both halves use the same vertical offsets, shifted by subExtra_ when the subtitle needs more
 * room.
 */
#include "Editor/CamPanel.h"

#include "Editor/PanelParts.h"
#include "Foundation/Controls/BrandSlider.h"
#include "Foundation/Controls/BrandSwitch.h"
#include "Foundation/Localization/L10n.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include <algorithm>

namespace zevrin {

namespace {

constexpr double camMargin = 22;
constexpr double camRowHeight = 46;

QString camSubText()
{
    return L10n::text(
        QStringLiteral("Recorded on its own, so you can move it. Drag it on the picture."));
}

QString camNoteText()
{
    return L10n::text(QStringLiteral(
        "To hide it for a while: split the Video film with S, pick the part, then Hide camera."));
}

// The small picture of a shape on its tile: width, height and corner radius.
QRectF glyphSize(CamShape shape, double& radius)
{
    switch (shape) {
    case CamShape::circle:
        radius = 8;
        return {0, 0, 16, 16};
    case CamShape::rounded:
        radius = 4;
        return {0, 0, 16, 16};
    case CamShape::wide:
        radius = 3;
        return {0, 0, 16, 9};
    case CamShape::tall:
        radius = 3;
        return {0, 0, 12, 16};
    }
    // Reached only by a value outside the four shapes, which gets an empty glyph.
    radius = 0;
    return {};
}

} // namespace

CamShapeRow::CamShapeRow(QWidget* parent) : BrandView(parent)
{
    setMouseTracking(true);
}

QRectF CamShapeRow::tileRect(CamShape shape) const
{
    // Four tiles share the width left by three gaps: a row 316 wide gives tiles of 73, starting at
    // 0, 81, 162 and 243. The shape's raw value is its column, so the values must run from 0 to 3.
    const double tile = (width() - 3 * gap) / 4;
    return {rawValue(shape) * (tile + gap), 0, tile, double(height())};
}

std::optional<CamShape> CamShapeRow::shapeAt(QPointF point) const
{
    for (CamShape shape : allCamShapes)
        if (tileRect(shape).contains(point))
            return shape;
    return std::nullopt;
}

QString CamShapeRow::name(CamShape shape)
{
    switch (shape) {
    case CamShape::circle:
        return L10n::text(QStringLiteral("Circle"));
    case CamShape::rounded:
        return L10n::text(QStringLiteral("Square"));
    case CamShape::wide:
        return L10n::text(QStringLiteral("Wide"));
    case CamShape::tall:
        return L10n::text(QStringLiteral("Tall"));
    }
    return {};
}

void CamShapeRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    for (CamShape shape : allCamShapes) {
        const QRectF tile = tileRect(shape);
        const bool chosen = selected == shape;
        BrandPaint::fillRounded(painter, tile, 10, resolve(chosen ? Brand::ink : Brand::soft));
        const QColor mark = resolve(chosen ? Brand::paper : Brand::ink);
        double radius = 0;
        QRectF glyph = glyphSize(shape, radius);
        // Glyphs are centred in a band 16 high that starts at 6, so the wide one, 9 high, begins
        // at 9.5 and the names below stay on one line.
        glyph.moveTo(tile.center().x() - glyph.width() / 2, 6 + (16 - glyph.height()) / 2);
        BrandPaint::fillRounded(painter, glyph, radius, mark);
        painter.setFont(systemFont(12, QFont::Medium));
        painter.setPen(mark);
        painter.drawText(QRectF(tile.left(), 25, tile.width(), 16), Qt::AlignHCenter | Qt::AlignTop,
                         name(shape));
    }
}

void CamShapeRow::mousePressEvent(QMouseEvent* event)
{
    const std::optional<CamShape> shape = shapeAt(event->position());
    if (!shape || event->button() != Qt::LeftButton)
        return;
    if (onPick)
        onPick(*shape);
}

void CamShapeRow::mouseMoveEvent(QMouseEvent* event)
{
    setCursor(shapeAt(event->position()) ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

CameraPanel::CameraPanel(CameraLook startLook, QWidget* parent)
    : BrandView(parent), look(startLook), showSwitch_(new BrandSwitch(startLook.show, this)),
      keepSwitch_(new BrandSwitch(!startLook.custom, this)), shapes_(new CamShapeRow(this)),
      sizeSlider_(new BrandSlider(this))
{
    const double inner = panelWidth - 2 * camMargin;
    // The layout allows 32 for each wrapped text, and only the excess is added. A subtitle 48 high
    // gives an extra of 16, which moves everything below it down by 16 and makes the panel 16
    // taller. The font sizes here must match those in paintEvent, or the measured heights would
    // not fit the drawn text.
    subExtra_ = std::max(0.0, textHeight(camSubText(), 12, inner) - 32);
    noteExtra_ = std::max(0.0, textHeight(camNoteText(), 11.5, inner) - 32);
    const double e = subExtra_;
    resize(int(panelWidth), int(352 + subExtra_ + noteExtra_));
    // An inset of 68 is the switch's width of 46 plus the margin of 22, so its right edge meets
    // the margin.
    showSwitch_->setGeometry(QRectF(panelWidth - 68, e + 86, 46, 26).toRect());
    keepSwitch_->setGeometry(QRectF(panelWidth - 68, e + 120, 46, 26).toRect());
    shapes_->setGeometry(QRectF(camMargin, e + 188, inner, camRowHeight).toRect());
    sizeSlider_->setGeometry(QRectF(camMargin, e + 266, inner, 22).toRect());
    sizeSlider_->setRange({CameraLook::sizeRange.lower, CameraLook::sizeRange.upper});
    showSwitch_->setAccessibleName(L10n::text(QStringLiteral("Show the camera")));
    keepSwitch_->setAccessibleName(L10n::text(QStringLiteral("Where it was while recording")));

    // The controls live inside the panel, so their callbacks never outlive it.
    showSwitch_->onChange = [this](bool on) {
        CameraLook next = look;
        next.show = on;
        change(next, false);
    };
    keepSwitch_->onChange = [this](bool on) {
        // Switching on keeps the shape and size and only clears custom. Switching off takes the
        // look from base() first, so customize still sees the bubble following the recording, and
        // custom is set afterwards.
        CameraLook next = on ? look : base();
        next.custom = !on;
        change(next, false);
    };
    shapes_->onPick = [this](CamShape shape) {
        // Only the shape is set here; turning a following bubble into a freely placed one is left
        // to customize, called through base().
        CameraLook next = base();
        next.shape = shape;
        change(next, false);
    };
    sizeSlider_->onChange = [this](double value, bool dragging) {
        CameraLook next = base();
        next.size = value;
        change(next, dragging);
    };
    sync();
}

// Works on a copy and leaves look alone; without customize the current look is the starting point.
CameraLook CameraPanel::base() const
{
    return customize ? customize(look) : look;
}

void CameraPanel::change(CameraLook next, bool drag)
{
    // Stored before sync() and onChange run, since both read look. The controls therefore show the
    // normalized values, not the raw input.
    look = next.normalized();
    // The lambda captures the parameter drag by reference, so it must not be kept beyond this
    // call.
    gesture.run(drag, [&] {
        sync();
        if (onChange)
            onChange(look, drag);
    });
}

void CameraPanel::sync()
{
    showSwitch_->setOn(look.show);
    keepSwitch_->setOn(!look.custom);
    // An empty choice leaves all four tiles unmarked.
    shapes_->selected = look.custom ? std::optional<CamShape>(look.shape) : std::nullopt;
    sizeSlider_->setValue(look.size);
    keepSwitch_->setEnabled(look.show);
    sizeSlider_->setEnabled(look.show);
    PanelFade::setAlpha(*keepSwitch_, look.show ? 1 : 0.45);
    PanelFade::setAlpha(*sizeSlider_, look.show ? 1 : 0.4);
    PanelFade::setAlpha(*shapes_, look.show ? 1 : 0.45);
    // The labels are not widgets that could be faded, so their alpha is kept here for paintEvent.
    dependentAlpha_ = look.show ? 1 : 0.45;
    for (QWidget* view :
         std::initializer_list<QWidget*>{showSwitch_, keepSwitch_, shapes_, sizeSlider_})
        view->update();
    // Updating the children does not cover the panel's own labels, so it is repainted too.
    update();
}

void CameraPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), resolve(Brand::paper));
    const double w = width();
    const double inner = w - 2 * camMargin;
    const double e = subExtra_;
    const BrandText title{L10n::text(QStringLiteral("Camera")), systemFont(15, QFont::DemiBold),
                          resolve(Brand::ink)};
    title.drawElided(painter, {camMargin, 20}, inner);
    WrappedText(camSubText(), systemFont(12), inner)
        .draw(painter, {camMargin, 42}, resolve(Brand::mute));
    // The key is the English text itself, looked up for translation when drawn. Opacity goes back
    // to 1 afterwards, so a dimmed label does not fade what is painted next.
    const auto label = [&](const char* key, double y, double width, const QFont& font,
                           const Brand::DynamicColor& colour, double alpha) {
        painter.setOpacity(alpha);
        BrandText{L10n::text(QString::fromUtf8(key)), font, resolve(colour)}.drawFitted(
            painter, {camMargin, y}, width, 9);
        painter.setOpacity(1);
    };
    // These heights pair with the switch positions in the constructor, 90 with 86 and 124 with
    // 120, and have to move together. At a panel width of 360 the label has 256, from 22 to 278,
    // and the switch starts at 292.
    label("Show the camera", e + 90, w - 104, systemFont(13), Brand::ink, 1);
    label("Where it was while recording", e + 124, w - 104, systemFont(13), Brand::ink,
          dependentAlpha_);
    painter.fillRect(QRectF(camMargin, e + 160, inner, 1), resolve(Brand::line));
    label("Shape", e + 166, inner, systemFont(12, QFont::DemiBold), Brand::ink2, dependentAlpha_);
    label("Size", e + 246, inner, systemFont(12, QFont::DemiBold), Brand::ink2, dependentAlpha_);
    // The note comes last, so its own extra height only lengthens the panel. At its usual 32 it
    // ends at e + 334, leaving 18 below it in the base height of 352.
    WrappedText(camNoteText(), systemFont(11.5), inner)
        .draw(painter, {camMargin, e + 302}, resolve(Brand::mute));
}

} // namespace zevrin
