/*
 * Draws a halo round the pointer, ripples at clicks and a bubble naming pressed keys, on one
 * click-through panel per screen. apply() reads the three settings and from them builds or removes
 * the panels, the input watches and the timer; it must run again when a setting changes. The
 * watches call clicked() and pressed(), which put a ripple or bubble on the panel under the
 * pointer and start the timer. tick() then moves the halo, ages the ripples and fades the bubble,
 * and stops the timer once nothing is left to move. Panels hold only what they draw; the timing
 * and the choice of panel lie in PresenterEffects.
 */
#include "Recorder/PresenterEffects.h"

#include "Platform/Settings/UserDefaults.h"
#include "Platform/X11/FloatingWindow.h"
#include "Platform/X11/KeyboardFocus.h"
#include "Platform/X11/RecordedWindows.h"
#include "Platform/X11/TapConnection.h"
#include "Platform/X11/WindowLevels.h"
#include "Recorder/RecorderSettingKeys.h"

#include <QCursor>
#include <QEasingCurve>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>

#include <algorithm>
#include <cmath>
#include <utility>

namespace zevrin {

namespace {

// Diameters are used both by paintEffects() and by updateShape(). The pen widths, 2 for the halo
// and 3 for a ripple, are written out in each of the two, so change them together.
constexpr double haloDiameter = 46;
constexpr double rippleDiameter = 64;
constexpr double rippleStartScale = 0.2;
constexpr double bubbleFontPoints = 26;
constexpr double bubbleRadius = 14;
// Gap between the bubble's lower edge and the bottom of the screen.
constexpr double bubbleBottom = 90;

constexpr std::uint16_t shiftBit = X11::Modifier::shift;
constexpr std::uint16_t controlBit = X11::Modifier::control;
constexpr std::uint16_t altBit = X11::Modifier::alt;
constexpr std::uint16_t superBit = X11::Modifier::super;

QColor withAlpha(QColor colour, int alpha)
{
    colour.setAlpha(alpha);
    return colour;
}

// showBubble() measures with this font and paintEffects() draws with it; a different font in
// either would make the text miss its bubble.
QFont bubbleFont()
{
    QFont font;
    font.setPointSizeF(bubbleFontPoints);
    font.setWeight(QFont::DemiBold);
    return font;
}

QPainterPath circle(QPointF centre, double diameter)
{
    QPainterPath path;
    path.addEllipse(centre, diameter / 2, diameter / 2);
    return path;
}

// The outline a pen of `width` draws along `path`, as a region.
QRegion strokeRegion(const QPainterPath& path, double width)
{
    QPainterPathStroker stroker;
    // One unit more than the pen, half of it on each side of the line.
    stroker.setWidth(width + 1);
    QRegion region;
    for (const QPolygonF& polygon : stroker.createStroke(path).simplified().toFillPolygons())
        region += QRegion(polygon.toPolygon(), Qt::WindingFill);
    return region;
}

// How far a ripple has gone at `now` (0 to 1) and its size then: it grows from a fifth of its
// full size, quickly at first.
std::pair<double, double> rippleStage(const PresenterPanel::Ripple& ripple, double now)
{
    // Clamped, so a time before the start counts as 0 and one past the end as 1.
    const double progress =
        std::clamp((now - ripple.start) / PresenterEffects::rippleSeconds, 0.0, 1.0);
    // Halfway through, the easing gives 0.75, so the scale is 0.2 + 0.8 × 0.75 = 0.8 and a ripple
    // of 64 is drawn 51.2 wide.
    const double eased = QEasingCurve(QEasingCurve::OutQuad).valueForProgress(progress);
    return {progress, rippleStartScale + (1 - rippleStartScale) * eased};
}

// The character a key symbol types, for the keys that have no special name.
std::optional<QString> keyText(std::uint32_t keysym)
{
    // In the printable ASCII and upper Latin-1 ranges a key symbol has the same number as its
    // Unicode character, so it converts directly.
    if (keysym >= 0x20 && keysym <= 0x7e)
        return QString(QChar(static_cast<char16_t>(keysym)));
    if (keysym >= 0xa0 && keysym <= 0xff)
        return QString(QChar(static_cast<char16_t>(keysym)));
    // Symbols 0x01000000 + a code point stand for that Unicode character.
    if (keysym >= 0x01000100 && keysym <= 0x0110ffff) {
        // For example 0x010020ac gives U+20AC, the euro sign. Such a point may lie beyond 16 bits,
        // hence the conversion from UCS-4.
        const char32_t point = keysym - 0x01000000;
        return QString::fromUcs4(&point, 1);
    }
    return std::nullopt;
}

} // namespace

// --- Panel ----------------------------------------------------------------------------------

PresenterPanel::PresenterPanel(QScreen* screen)
{
    FloatingWindow::make(this, WindowLevels::status);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    RecordedWindows::setWindowIdentifier(this, RecordedWindows::identifier);
    setGeometry(screen->geometry());
    show();
    // Every click goes through to what lies beneath.
    FloatingWindow::setInputRegion(this, QRegion());
    updateShape();
}

void PresenterPanel::setHalo(std::optional<QPointF> at)
{
    // tick() sets the halo each time, so a pointer at rest must not cost a new shape and repaint.
    if (at == halo_)
        return;
    halo_ = at;
    updateShape();
    update();
}

void PresenterPanel::addRipple(Ripple ripple)
{
    // The panel's time moves to the ripple's start, so the ripple is first drawn at its smallest
    // size even if the last animation was long ago.
    now_ = ripple.start;
    ripples_.push_back(std::move(ripple));
    updateShape();
    update();
}

// Moves the ripples to `now` and drops the finished ones. The result says whether ripples remain,
// which tells tick() to keep the timer going.
bool PresenterPanel::animate(double now)
{
    if (ripples_.empty())
        return false;
    now_ = now;
    std::erase_if(ripples_, [now](const Ripple& r) {
        return now - r.start >= PresenterEffects::rippleSeconds;
    });
    // Done even when the last ripple has just been dropped, or it would stay on the screen.
    updateShape();
    update();
    return !ripples_.empty();
}

// Replaces whatever bubble the panel shows, at full opacity. The text gets 22 points of room at
// each side and 11 above and below. On a screen 1080 high, a bubble 54 high starts at 1080 − 90 −
// 54 = 936.
void PresenterPanel::showBubble(const QString& label, double screenHeight)
{
    const QFontMetricsF metrics(bubbleFont());
    const QSizeF text = metrics.size(Qt::TextSingleLine, label);
    const double w = std::ceil(text.width()) + 44;
    const double h = std::ceil(text.height()) + 22;
    bubbleText_ = label;
    bubbleRect_ = QRectF((width() - w) / 2, screenHeight - bubbleBottom - h, w, h);
    bubbleOpacity_ = 1;
    updateShape();
    update();
}

void PresenterPanel::setBubbleOpacity(double opacity)
{
    bubbleOpacity_ = std::max(0.0, opacity);
    // At zero the text and rectangle are cleared too, so the window shape shrinks. Above zero the
    // rectangle stays as it was, and the shape needs no change.
    if (bubbleOpacity_ <= 0)
        hideBubble();
    else
        update(bubbleRect_.toAlignedRect().adjusted(-2, -2, 2, 2));
}

void PresenterPanel::hideBubble()
{
    bubbleOpacity_ = 0;
    bubbleText_.clear();
    bubbleRect_ = QRectF();
    updateShape();
    update();
}

// The same effects as on the screen, drawn into a transparent image of the panel's size, without
// going through the window.
QImage PresenterPanel::picture()
{
    QImage image(size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paintEffects(painter);
    return image;
}

void PresenterPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Source mode replaces the old pixels. Painting transparent in the normal mode would leave
    // them as they were.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect(), Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    paintEffects(painter);
}

// Shared by paintEvent() and picture(). It only reads the panel's state and expects a cleared
// surface.
void PresenterPanel::paintEffects(QPainter& painter) const
{
    painter.setRenderHint(QPainter::Antialiasing);
    if (halo_) {
        painter.setPen(QPen(withAlpha(PresenterEffects::violet, 176), 2));
        painter.setBrush(withAlpha(PresenterEffects::violet, 69));
        painter.drawPath(circle(*halo_, haloDiameter));
    }
    for (const Ripple& ripple : ripples_) {
        const auto [progress, scale] = rippleStage(ripple, now_);
        painter.save();
        // The ripple fades in a straight line while its growth slows: halfway it is half
        // transparent but already at 0.8 of its size.
        painter.setOpacity(1 - progress);
        painter.translate(ripple.at);
        // Scales the pen along with the circle, which is why updateShape() multiplies the ripple's
        // pen width by the same factor.
        painter.scale(scale, scale);
        painter.setPen(QPen(ripple.colour, 3));
        painter.setBrush(withAlpha(ripple.colour, 48));
        painter.drawPath(circle(QPointF(0, 0), rippleDiameter));
        painter.restore();
    }
    if (bubbleOpacity_ > 0 && !bubbleRect_.isEmpty()) {
        painter.save();
        painter.setOpacity(bubbleOpacity_);
        // The shadow: a few soft steps below the bubble.
        for (int step = 3; step >= 1; --step) {
            painter.setPen(Qt::NoPen);
            // The three layers overlap, so the shadow is darkest next to the bubble. They reach 6,
            // 4 and 2 points beyond it, the widest drawn first.
            painter.setBrush(QColor(0, 0, 0, 30));
            painter.drawRoundedRect(
                bubbleRect_.translated(0, 2).adjusted(-step * 2, -step * 2, step * 2, step * 2),
                bubbleRadius + step * 2, bubbleRadius + step * 2);
        }
        painter.setPen(QPen(QColor(255, 255, 255, 36), 1));
        painter.setBrush(QColor(10, 10, 10, 230));
        painter.drawRoundedRect(bubbleRect_, bubbleRadius, bubbleRadius);
        painter.setFont(bubbleFont());
        painter.setPen(Qt::white);
        const QFontMetricsF metrics(painter.font());
        const double textHeight = std::ceil(metrics.height());
        const QRectF text(bubbleRect_.left(),
                          bubbleRect_.top() + (bubbleRect_.height() - textHeight) / 2 + 1,
                          bubbleRect_.width(), textHeight);
        painter.drawText(text, Qt::AlignHCenter | Qt::AlignVCenter, bubbleText_);
        painter.restore();
    }
}

// Without a compositor an X11 window cannot be see-through, so the window itself is cut to the
// drawn parts. With a compositor, or on another platform, nothing is done. Call this after each
// change to the halo, the ripples or the bubble's rectangle, or new parts stay cut off and old
// ones remain.
void PresenterPanel::updateShape()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb") ||
        KeyboardFocus::compositorRunning()) {
        return;
    }
    QRegion region;
    if (halo_)
        region += strokeRegion(circle(*halo_, haloDiameter), 2);
    for (const Ripple& ripple : ripples_) {
        const double scale = rippleStage(ripple, now_).second;
        region += strokeRegion(circle(ripple.at, rippleDiameter * scale), 3 * scale);
    }
    if (bubbleOpacity_ > 0 && !bubbleRect_.isEmpty())
        region += QRegion(bubbleRect_.toAlignedRect());
    FloatingWindow::setVisibleShape(this, region);
}

// --- Effects --------------------------------------------------------------------------------

PresenterEffects::PresenterEffects(AppServices services, GlobalInput* input, Sources sources,
                                   QObject* parent)
    : QObject(parent), services_(services), input_(input), sources_(std::move(sources))
{
    // Defaults for sources left empty, so the rest of the class can call them unchecked.
    if (!sources_.drawMode)
        sources_.drawMode = [] { return false; };
    if (!sources_.tool)
        sources_.tool = [] { return Tool::pen; };
    if (!sources_.pointer)
        sources_.pointer = [] { return QCursor::pos(); };
    if (!sources_.trusted)
        sources_.trusted = [] { return true; };
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(static_cast<int>(std::lround(tickSeconds * 1000)));
    connect(&timer_, &QTimer::timeout, this, &PresenterEffects::tick);
    // Screens come and go: the panels follow whatever the settings say.
    auto follow = [this] { rebuild(); };
    // A screen added later must have its geometry watched as well, or its panel would not follow a
    // change of resolution.
    connect(qApp, &QGuiApplication::screenAdded, this, [this, follow](QScreen* screen) {
        connect(screen, &QScreen::geometryChanged, this, follow);
        follow();
    });
    connect(qApp, &QGuiApplication::screenRemoved, this, follow);
    for (QScreen* screen : QGuiApplication::screens())
        connect(screen, &QScreen::geometryChanged, this, follow);
    // Puts the stored settings into effect at once; the sources must be filled by then, as apply()
    // may call trusted().
    apply();
}

PresenterEffects::~PresenterEffects()
{
    teardown();
}

bool PresenterEffects::on(const SettingKey<bool>& key) const
{
    // Read afresh at each call, so a switched-off effect already ignores input before apply() has
    // run.
    return services_.settings.get(key);
}

// Brings panels, timer and watches in line with the settings. It may be called repeatedly:
// existing panels and watches are kept, and only missing ones are made.
void PresenterEffects::apply()
{
    const bool halo = on(RecorderSettingKeys::cursorHalo);
    const bool clicks = on(RecorderSettingKeys::showClicks);
    const bool keys = on(RecorderSettingKeys::showKeys);
    if (halo || clicks || keys)
        rebuild();
    else
        teardown();
    // Clicks alone need no running timer, since clicked() starts it for each ripple.
    if (halo || keys)
        startTimer();
    else
        timer_.stop();
    if (!halo && haloPanel_) {
        haloPanel_->setHalo(std::nullopt);
        haloPanel_ = nullptr;
    }
    // The watch lives as long as its handle is held. Without an input source there are no watches,
    // and only the halo works.
    if (clicks && !mouseWatch_ && input_ != nullptr) {
        mouseWatch_ = input_->watch([this](const GlobalInput::Event& event) {
            if (event.kind == GlobalInput::Event::Kind::leftDown ||
                event.kind == GlobalInput::Event::Kind::rightDown)
                clicked(event.kind == GlobalInput::Event::Kind::rightDown);
        });
    } else if (!clicks) {
        mouseWatch_.reset();
    }
    if (keys && !keyWatch_ && input_ != nullptr) {
        keyWatch_ = input_->watch([this](const GlobalInput::Event& event) {
            if (event.kind == GlobalInput::Event::Kind::keyDown)
                pressed(event);
        });
        // Without the permission the watch is set up all the same, and tick() is left to ask again
        // and renew it.
        keysWaiting_ = !sources_.trusted();
        return;
    }
    // Turning keys off also takes away a bubble still on show, since no later key press would
    // replace it.
    if (!keys && keyWatch_) {
        keyWatch_.reset();
        keysWaiting_ = false;
        if (bubblePanel_)
            bubblePanel_->hideBubble();
        bubblePanel_ = nullptr;
    }
}

// Matches the panels to the present screens in two passes: first those whose screen or panel is
// gone are dropped, then missing ones are made and moved ones placed anew.
void PresenterEffects::rebuild()
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (auto it = layers_.begin(); it != layers_.end();) {
        // The key may point to a screen that no longer exists, so it is only compared, never
        // followed.
        if (!screens.contains(it->first) || !it->second) {
            if (it->second)
                delete it->second.data();
            // erase() returns the next entry; stepping on from the erased one would be invalid.
            it = layers_.erase(it);
        } else {
            ++it;
        }
    }
    // Screen changes call this even when all effects are off, and then no panel may appear.
    if (!(on(RecorderSettingKeys::cursorHalo) || on(RecorderSettingKeys::showClicks) ||
          on(RecorderSettingKeys::showKeys)))
        return;
    for (QScreen* screen : screens) {
        const auto found = layers_.find(screen);
        if (found != layers_.end()) {
            if (found->second->geometry() != screen->geometry())
                found->second->setGeometry(screen->geometry());
            continue;
        }
        layers_.emplace(screen, new PresenterPanel(screen));
    }
}

void PresenterEffects::teardown()
{
    for (auto& [screen, panel] : layers_)
        delete panel.data();
    layers_.clear();
}

void PresenterEffects::startTimer()
{
    if (!timer_.isActive())
        timer_.start();
}

// The panel for a global position. A point on no screen falls to the primary one; the result is
// null when there is no screen or no panel for it.
PresenterPanel* PresenterEffects::entry(QPoint at) const
{
    QScreen* screen = QGuiApplication::screenAt(at);
    if (screen == nullptr)
        screen = QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return nullptr;
    const auto found = layers_.find(screen);
    return found != layers_.end() ? found->second.data() : nullptr;
}

void PresenterEffects::tick()
{
    const double now = services_.clock.now();
    // While waiting for the permission, the question is put only once per interval, not at every
    // tick.
    if (keysWaiting_ && now - lastPermissionCheck_ > permissionCheckSeconds) {
        lastPermissionCheck_ = now;
        if (sources_.trusted()) {
            // A watch set up before the permission sees nothing of other programs: again.
            keyWatch_.reset();
            keysWaiting_ = false;
            apply();
        }
    }
    const bool halo = on(RecorderSettingKeys::cursorHalo);
    if (halo) {
        // These three tools, while draw mode is on, take the halo's place. With any other tool, or
        // outside draw mode, it stays.
        const Tool tool = sources_.tool();
        if (sources_.drawMode() &&
            (tool == Tool::laser || tool == Tool::spotlight || tool == Tool::magnifier)) {
            if (haloPanel_)
                haloPanel_->setHalo(std::nullopt);
            haloPanel_ = nullptr;
        } else {
            const QPoint pointer = sources_.pointer();
            if (PresenterPanel* panel = entry(pointer)) {
                // When the pointer crosses to another screen, the old panel's halo is cleared, or
                // two would show.
                if (haloPanel_ && haloPanel_ != panel)
                    haloPanel_->setHalo(std::nullopt);
                haloPanel_ = panel;
                // Global to panel coordinates: a pointer at (2000, 300) on a screen starting at
                // (1920, 0) gives (80, 300).
                panel->setHalo(QPointF(pointer - panel->geometry().topLeft()));
            }
        }
    }
    bool rippling = false;
    // Goes through all panels without stopping at the first active one, since ripples can run on
    // several screens at once.
    for (auto& [screen, panel] : layers_) {
        if (panel && panel->animate(now))
            rippling = true;
    }
    double opacity = bubblePanel_ ? bubblePanel_->bubbleOpacity() : 0;
    // The bubble keeps its opacity for the hold time, then loses one step per tick, so the length
    // of the fade depends on the tick rate.
    if (opacity > 0 && now - bubbleShownAt_ > bubbleHoldSeconds) {
        opacity = std::max(0.0, opacity - bubbleFadeStep);
        bubblePanel_->setBubbleOpacity(opacity);
        if (opacity <= 0) {
            bubblePanel_ = nullptr;
            // Forgotten with the bubble, so the same keys pressed later count from 1 again.
            lastCombo_.clear();
        }
    }
    // The halo must follow the pointer and so keeps the timer alive. Otherwise it rests until
    // clicked(), pressed() or apply() starts it.
    if (!halo && opacity <= 0 && !keysWaiting_ && !rippling)
        timer_.stop();
}

void PresenterEffects::clicked(bool right)
{
    // In draw mode clicks belong to the drawing and make no ripple.
    if (!on(RecorderSettingKeys::showClicks) || sources_.drawMode())
        return;
    PresenterPanel* panel = entry(sources_.pointer());
    if (panel == nullptr)
        return;
    const QPointF at = QPointF(sources_.pointer() - panel->geometry().topLeft());
    panel->addRipple({at, right ? cyan : violet, services_.clock.now()});
    startTimer();
}

void PresenterEffects::pressed(const GlobalInput::Event& event)
{
    if (!on(RecorderSettingKeys::showKeys))
        return;
    const std::optional<QString> text = describe(event.keysym, event.modifiers);
    if (!text)
        return;
    PresenterPanel* panel = entry(sources_.pointer());
    if (panel == nullptr)
        return;
    // Taken before the bubble changes, because showBubble() sets full opacity and would make each
    // press look like a repeat.
    const bool visible = bubblePanel_ && bubblePanel_->bubbleOpacity() > 0;
    // Repeats count only while the bubble is still visible: Ctrl+C pressed three times in a row
    // reads "Ctrl+C  ×3". The count goes on even if the pointer has moved to another screen
    // meanwhile.
    comboCount_ = (*text == lastCombo_ && visible) ? comboCount_ + 1 : 1;
    lastCombo_ = *text;
    QString label = *text;
    if (comboCount_ > 1)
        label += QStringLiteral("  \u00d7") + QString::number(comboCount_);
    // Only one bubble is shown at a time, on the screen that holds the pointer.
    if (bubblePanel_ && bubblePanel_ != panel)
        bubblePanel_->hideBubble();
    bubblePanel_ = panel;
    panel->showBubble(label, panel->height());
    // A repeat restarts the hold time, so the bubble does not fade while keys keep coming.
    bubbleShownAt_ = services_.clock.now();
    startTimer();
}

// Names for keys that are shown even without a modifier. Nothing is returned for the others, which
// describe() then treats as typed characters.
std::optional<QString> PresenterEffects::specialName(std::uint32_t keysym)
{
    switch (keysym) {
    case 0xff0d: // Return
    case 0xff8d: // keypad Enter
        return QStringLiteral("Return");
    case 0xff09: // Tab
    case 0xfe20: // Tab with Shift
        return QStringLiteral("Tab");
    case 0xff08: // BackSpace
        // The backward key takes the word and the forward one a symbol, so the two can be told
        // apart in the bubble.
        return QStringLiteral("Delete");
    case 0xff1b:
        return QStringLiteral("Esc");
    case 0xffff: // Delete, forwards
        return QStringLiteral("\u2326");
    case 0xff50:
        return QStringLiteral("Home");
    case 0xff57:
        return QStringLiteral("End");
    case 0xff55:
        return QStringLiteral("Page Up");
    case 0xff56:
        return QStringLiteral("Page Down");
    case 0xff51:
        return QStringLiteral("\u2190");
    case 0xff53:
        return QStringLiteral("\u2192");
    case 0xff54:
        return QStringLiteral("\u2193");
    case 0xff52:
        return QStringLiteral("\u2191");
    default:
        break;
    }
    // F1 to F12 follow each other.
    if (keysym >= 0xffbe && keysym <= 0xffc9)
        return QStringLiteral("F") + QString::number(keysym - 0xffbe + 1);
    return std::nullopt;
}

// Builds the bubble's label, or nothing when the key should not be shown. Ordinary typing stays
// hidden: a character counts only together with Ctrl or Super, so "a", Shift+a and Alt+a give
// nothing, while Ctrl+Shift+s gives "Ctrl+Shift+S".
std::optional<QString> PresenterEffects::describe(std::uint32_t keysym, std::uint16_t modifiers)
{
    const std::optional<QString> special = specialName(keysym);
    const bool chord = (modifiers & (controlBit | superBit)) != 0;
    QString name;
    if (special) {
        name = *special;
    } else {
        if (!chord)
            return std::nullopt;
        const std::optional<QString> typed = keyText(keysym);
        if (!typed || typed->isEmpty())
            return std::nullopt;
        // A space would be invisible in the label, so it is spelt out. Letters become capitals, so
        // Ctrl+c and Ctrl+C read alike.
        name = *typed == QStringLiteral(" ") ? QStringLiteral("Space") : typed->toUpper();
    }
    // The fixed order of modifiers gives the same keys the same text, on which the repeat count in
    // pressed() relies.
    QString prefix;
    if ((modifiers & controlBit) != 0)
        prefix += QStringLiteral("Ctrl+");
    if ((modifiers & altBit) != 0)
        prefix += QStringLiteral("Alt+");
    if ((modifiers & shiftBit) != 0)
        prefix += QStringLiteral("Shift+");
    if ((modifiers & superBit) != 0)
        prefix += QStringLiteral("Super+");
    return prefix + name;
}

// Panels that are already gone are left out, so no entry is null.
std::vector<PresenterPanel*> PresenterEffects::panels() const
{
    std::vector<PresenterPanel*> out;
    for (const auto& [screen, panel] : layers_) {
        if (panel)
            out.push_back(panel.data());
    }
    return out;
}

// Null when the screen has no panel. Unlike entry(), it does not fall back to the primary screen.
PresenterPanel* PresenterEffects::panelFor(const QScreen* screen) const
{
    for (const auto& [s, panel] : layers_) {
        if (s == screen)
            return panel.data();
    }
    return nullptr;
}

} // namespace zevrin
