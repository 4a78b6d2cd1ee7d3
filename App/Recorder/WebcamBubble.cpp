#include "Recorder/WebcamBubble.h"

#include "Recorder/RecorderSettingKeys.h"

#include "Foundation/Localization/L10n.h"
#include "Foundation/Preferences.h"
#include "Platform/Graphics/ScreenSpace.h"
#include "Platform/Runtime/Dispatch.h"
#include "Platform/Runtime/Log.h"
#include "Platform/Runtime/SerialQueue.h"
#include "Platform/Runtime/ThreadAnnotations.h"
#include "Platform/X11/FloatingWindow.h"
#include "Platform/X11/RecordedWindows.h"
#include "Platform/X11/WindowLevels.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QCursor>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace zevrin {

// --- Sizes and places -------------------------------------------------------------------------

namespace WebcamGeometry {

CamShape shapeFromSetting(std::optional<double> raw)
{
    const auto shape =
        raw ? RecorderSettingKeys::Rules::readShape(SettingsValue(*raw)) : std::nullopt;
    return shape.value_or(CamShape::circle);
}

Size box(CamShape shape, double side)
{
    switch (shape) {
    case CamShape::circle:
    case CamShape::rounded:
        return {side, std::round(side)};
    case CamShape::wide:
        return {side, std::round(side / wideAspect)};
    case CamShape::tall:
        return {std::round(tallAspect * side), side};
    }
    return {side, side};
}

double radius(CamShape shape, Size size)
{
    const double shorter = std::min(size.width, size.height);
    switch (shape) {
    case CamShape::circle:
        return shorter / 2;
    case CamShape::rounded:
        return 0.18 * shorter;
    case CamShape::wide:
    case CamShape::tall:
        return 16;
    }
    return 0;
}

double clampSize(double side, CamShape shape, const std::optional<Rect>& area)
{
    double upper = maxSide;
    if (area) {
        const double w = std::max(area->width() - 2 * margin, 24.0);
        const double h = std::max(area->height() - 2 * margin, 24.0);
        switch (shape) {
        case CamShape::circle:
        case CamShape::rounded:
            upper = std::min({w, h, maxSide});
            break;
        case CamShape::wide:
            upper = std::min({w, h * wideAspect, maxSide});
            break;
        case CamShape::tall:
            upper = std::min({h, w / tallAspect, maxSide});
            break;
        }
    }
    const double lower = std::min(upper, minSide);
    return std::clamp(side, lower, upper);
}

namespace {

// One axis of `inside`: the origin along it.
double keptWithin(double origin, double size, double boxMin, double boxSize)
{
    if (boxSize <= size)
        return boxMin + (boxSize - size) / 2;
    return std::min(boxMin + boxSize - size, std::max(origin, boxMin));
}

} // namespace

Rect inside(const Rect& rect, const std::optional<Rect>& area)
{
    if (!area)
        return rect;
    const double boxW = area->width() - 2 * margin;
    const double boxH = area->height() - 2 * margin;
    if (boxW <= 0 || boxH <= 0)
        return rect;
    const Rect r = rect.standardized();
    return Rect(keptWithin(r.minX(), r.width(), area->minX() + margin, boxW),
                keptWithin(r.minY(), r.height(), area->minY() + margin, boxH), r.width(),
                r.height())
        .integral();
}

double firstSide(const Rect& area)
{
    const double v = firstShare * std::min(area.width(), area.height());
    return v < firstMin ? firstMin : std::round(std::min(v, firstMax));
}

Point follow(const std::optional<Rect>& before, const Rect& after, const Rect& current, Size box)
{
    const Point c = current.center();
    if (before && before->insetBy(-current.width(), -current.height()).contains(c)) {
        double x = 0;
        double y = 0;
        if (c.x > before->midX())
            x = after.maxX() - std::max(before->maxX() - current.maxX(), 0.0) - box.width;
        else
            x = after.minX() + std::max(current.minX() - before->minX(), 0.0);
        if (c.y > before->midY())
            y = after.maxY() - std::max(before->maxY() - current.maxY(), 0.0) - box.height;
        else
            y = after.minY() + std::max(current.minY() - before->minY(), 0.0);
        return {x, y};
    }
    return {after.maxX() - box.width - cornerInset, after.minY() + cornerInset};
}

double dragSide(CamShape shape, const Rect& panel, Point pointer)
{
    const double dw = std::max(pointer.x - panel.minX(), 1.0);
    const double dh = std::max(panel.maxY() - pointer.y, 1.0);
    switch (shape) {
    case CamShape::circle:
    case CamShape::rounded:
        return std::max(dw, dh);
    case CamShape::wide:
        return std::max(dw, dh * wideAspect);
    case CamShape::tall:
        return std::max(dh, dw / tallAspect);
    }
    return std::max(dw, dh);
}

double scrollSide(const Rect& panel, double deltaY, bool precise)
{
    return std::max(panel.width(), panel.height()) + deltaY * (precise ? 1.0 : 8.0);
}

} // namespace WebcamGeometry

// --- Frames from the camera thread ------------------------------------------------------------

namespace {

// Passes camera frames to the engine's feed on its own queue. A frame that comes while the one
// before still waits replaces it: late frames are dropped, the camera is never held up.
class CamFeeder
{
public:
    explicit CamFeeder(std::shared_ptr<CameraFeed> feed) : feed_(std::move(feed)) {}

    // Camera thread.
    void take(const MediaSample& frame)
    {
        bool post = false;
        {
            MutexLock lock(mutex_);
            if (closed_)
                return;
            if (pending_)
                ++dropped_;
            pending_ = frame;
            post = !queued_;
            queued_ = true;
        }
        if (post)
            queue_.async([this] { pass(); });
    }

    int dropped() const
    {
        MutexLock lock(mutex_);
        return dropped_;
    }

    // Main thread. Takes no more frames and waits out a hand-over under way, so that a frame
    // cannot reach the feed after whoever closes it has cleared it.
    void close()
    {
        {
            MutexLock lock(mutex_);
            closed_ = true;
            pending_.reset();
        }
        queue_.sync([] {});
    }

private:
    void pass()
    {
        std::optional<MediaSample> frame;
        {
            MutexLock lock(mutex_);
            frame = std::move(pending_);
            pending_.reset();
            queued_ = false;
        }
        if (frame)
            feed_->deliver(*frame);
    }

    std::shared_ptr<CameraFeed> feed_;
    mutable Mutex mutex_;
    std::optional<MediaSample> pending_ ZEVRIN_GUARDED_BY(mutex_);
    bool queued_ ZEVRIN_GUARDED_BY(mutex_) = false;
    bool closed_ ZEVRIN_GUARDED_BY(mutex_) = false;
    int dropped_ ZEVRIN_GUARDED_BY(mutex_) = 0;
    // Last, so it is stopped before the fields its work uses go.
    SerialQueue queue_{"net.zevrin.camfeed", Clock::system()};
};

} // namespace

class CameraLink
{
public:
    // Camera thread: mirrors the frame, keeps it for the preview and passes it on. True when
    // the main thread should be told that a new picture waits.
    bool frame(const MediaSample& raw)
    {
        QImage mirrored = raw.image().mirrored(true, false);
        const MediaSample shown =
            MediaSample::video(mirrored, raw.presentationTime(), raw.duration());
        std::shared_ptr<CamFeeder> feeder;
        bool tell = false;
        {
            MutexLock lock(mutex_);
            latest_ = std::move(mirrored);
            tell = !told_;
            told_ = true;
            feeder = feeder_;
        }
        if (feeder)
            feeder->take(shown);
        return tell;
    }

    // Main thread.
    QImage takePreview()
    {
        MutexLock lock(mutex_);
        told_ = false;
        return latest_;
    }
    void setFeeder(std::shared_ptr<CamFeeder> feeder)
    {
        MutexLock lock(mutex_);
        feeder_ = std::move(feeder);
        closedDropped_ = 0;
    }
    // Main thread: no frame of this camera reaches the feed from now on.
    void closeFeeder()
    {
        std::shared_ptr<CamFeeder> feeder;
        {
            MutexLock lock(mutex_);
            feeder = std::move(feeder_);
        }
        if (!feeder)
            return;
        feeder->close();
        MutexLock lock(mutex_);
        closedDropped_ = feeder->dropped();
    }
    int dropped() const
    {
        MutexLock lock(mutex_);
        return feeder_ ? feeder_->dropped() : closedDropped_;
    }

private:
    mutable Mutex mutex_;
    QImage latest_ ZEVRIN_GUARDED_BY(mutex_);
    bool told_ ZEVRIN_GUARDED_BY(mutex_) = false;
    std::shared_ptr<CamFeeder> feeder_ ZEVRIN_GUARDED_BY(mutex_);
    int closedDropped_ ZEVRIN_GUARDED_BY(mutex_) = 0;
};

// --- The windows ------------------------------------------------------------------------------

namespace {

Rect globalFrame(const QWidget* window)
{
    return ScreenSpace::current().fromQt(QRectF(window->geometry()));
}

// Both windows paint over a transparent start, with smooth edges.
void startClear(QPainter& p, const QRect& bounds)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(bounds, Qt::transparent);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void placeWindow(QWidget* window, const Rect& frame)
{
    const QRect target = ScreenSpace::current().toQt(frame).toRect();
    if (window->geometry() != target)
        window->setGeometry(target);
}

} // namespace

// The bubble window itself: the camera picture cut to the shape, with a white ring.
class WebcamBubble::BubbleView final : public QWidget
{
public:
    explicit BubbleView(WebcamBubble& owner) : owner_(owner)
    {
        FloatingWindow::make(this, WebcamBubble::level);
        setCursor(Qt::OpenHandCursor);
    }

    void setPicture(QImage picture)
    {
        picture_ = std::move(picture);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        startClear(p, rect());
        const QRectF bounds(rect());
        const double r =
            WebcamGeometry::radius(owner_.shape_, Size{bounds.width(), bounds.height()});
        QPainterPath clip;
        clip.addRoundedRect(bounds, r, r);
        p.save();
        p.setClipPath(clip);
        p.fillRect(bounds, Qt::black);
        if (!picture_.isNull()) {
            // Filling the shape, cut at the longer sides.
            const QSizeF fill =
                QSizeF(picture_.size()).scaled(bounds.size(), Qt::KeepAspectRatioByExpanding);
            const QRectF target((bounds.width() - fill.width()) / 2,
                                (bounds.height() - fill.height()) / 2, fill.width(), fill.height());
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawImage(target, picture_);
        }
        p.restore();
        const QRectF ringRect = bounds.adjusted(1.5, 1.5, -1.5, -1.5);
        const double ringRadius = std::max(r - 1.5, 0.0);
        p.setPen(QPen(Qt::white, 3));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(ringRect, ringRadius, ringRadius);
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        grab_ = event->globalPosition().toPoint() - pos();
        setCursor(Qt::ClosedHandCursor);
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (grab_)
            move(event->globalPosition().toPoint() - *grab_);
    }
    void mouseReleaseEvent(QMouseEvent*) override
    {
        grab_.reset();
        setCursor(Qt::OpenHandCursor);
    }
    void moveEvent(QMoveEvent* event) override
    {
        QWidget::moveEvent(event);
        owner_.panelMoved();
    }
    void wheelEvent(QWheelEvent* event) override
    {
        // A trackpad gives pixels, a mouse wheel steps of 120 eighths of a degree.
        if (!event->pixelDelta().isNull())
            owner_.scroll(event->pixelDelta().y(), true);
        else
            owner_.scroll(event->angleDelta().y() / 120.0, false);
        event->accept();
    }
    void contextMenuEvent(QContextMenuEvent* event) override
    {
        std::unique_ptr<QMenu> menu = owner_.makeMenu();
        menu->exec(event->globalPos());
    }

private:
    WebcamBubble& owner_;
    QImage picture_;
    std::optional<QPoint> grab_;
};

// The round resize handle at the bubble's lower right corner.
class WebcamBubble::HandleView final : public QWidget
{
public:
    explicit HandleView(WebcamBubble& owner) : owner_(owner)
    {
        FloatingWindow::make(this, WebcamBubble::handleLevel);
        RecordedWindows::setSharingType(this, SharingType::none);
        setCursor(Qt::SizeFDiagCursor);
        const int side = static_cast<int>(WebcamBubble::handleSide);
        resize(side, side);
    }

    bool dragging = false;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        startClear(p, rect());
        const QRectF disc = QRectF(rect()).adjusted(2, 2, -2, -2);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(10, 10, 10));
        p.drawEllipse(disc);
        p.setPen(QPen(Qt::white, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(disc.adjusted(0.75, 0.75, -0.75, -0.75));
        // Two arrowheads on one diagonal: drag out to grow, in to shrink.
        const QPointF c = disc.center();
        const double a = 4;
        QPen arrow(Qt::white, 1.6);
        arrow.setCapStyle(Qt::RoundCap);
        arrow.setJoinStyle(Qt::RoundJoin);
        p.setPen(arrow);
        p.drawLine(c + QPointF(-a, -a), c + QPointF(a, a));
        p.drawPolyline(
            QPolygonF{c + QPointF(-a, -a + 3), c + QPointF(-a, -a), c + QPointF(-a + 3, -a)});
        p.drawPolyline(QPolygonF{c + QPointF(a, a - 3), c + QPointF(a, a), c + QPointF(a - 3, a)});
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton)
            dragging = true;
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (dragging)
            owner_.dragHandle(ScreenSpace::current().fromQt(event->globalPosition()));
    }
    void mouseReleaseEvent(QMouseEvent*) override { dragging = false; }

private:
    WebcamBubble& owner_;
};

// --- The bubble -------------------------------------------------------------------------------

WebcamBubble::WebcamBubble(UserDefaults& settings, Clock& clock, Options options)
    : settings_(settings), clock_(clock), options_(std::move(options))
{
    if (!options_.currentCamera)
        options_.currentCamera = [&store = settings_] {
            return CaptureDevices::current(CaptureDevices::Kind::camera,
                                           CaptureDevices::systemProvider(), store);
        };
    if (!options_.openCamera) {
        options_.openCamera = [](const CaptureDevices::Device& device,
                                 CameraReader::OnFrame onFrame, CameraReader::OnEnded onEnded,
                                 std::string* error) {
            return CameraReader::open(CameraReader::cameraFormat, device.openName,
                                      std::move(onFrame), std::move(onEnded), error);
        };
    }
    if (!options_.permissions)
        options_.permissions = CapturePermissions::system();
}

WebcamBubble::~WebcamBubble()
{
    close();
}

Point WebcamBubble::pointerNow() const
{
    if (options_.pointer)
        return options_.pointer();
    return ScreenSpace::current().fromQt(QPointF(QCursor::pos()));
}

bool WebcamBubble::openCamera(const CaptureDevices::Device& device)
{
    auto link = std::make_shared<CameraLink>();
    QPointer<WebcamBubble> self(this);
    std::string error;
    // Both callbacks run on the camera thread; the reader is joined before the bubble goes, so
    // `this` outlives them, and what they hand to the main thread checks `self`.
    std::unique_ptr<CameraReader> reader = options_.openCamera(
        device,
        [this, link](const MediaSample& frame) {
            if (link->frame(frame))
                Dispatch::main(this, [this, link] {
                    if (link == link_)
                        showPreview();
                });
        },
        [this, link, name = device.localizedName](const std::string& reason) {
            Dispatch::main(this, [this, link, name, reason] {
                if (link != link_)
                    return;
                Log::error("recorder: webcam " + name + " stopped: " + reason);
                // The recording goes on without the bubble rather than with a frozen picture
                // or a black window.
                link->closeFeeder();
                if (feed_)
                    feed_->setFrame(std::nullopt);
                setHidden(true);
                if (options_.onCameraLost)
                    options_.onCameraLost(reason);
            });
        },
        &error);
    if (!reader) {
        Log::error("recorder: webcam " + device.localizedName + " could not be opened: " + error);
        return false;
    }
    // The old reader is stopped and joined first, so its frames never reach the new link.
    reader_.reset();
    reader_ = std::move(reader);
    std::shared_ptr<CamFeeder> feeder;
    if (feed_)
        feeder = std::make_shared<CamFeeder>(feed_);
    link->setFeeder(std::move(feeder));
    link_ = std::move(link);
    device_ = device;
    return true;
}

void WebcamBubble::showPreview()
{
    if (view_ && link_)
        view_->setPicture(link_->takePreview());
}

bool WebcamBubble::show(Rect area)
{
    if (panel_)
        return false;
    if (options_.permissions->status(CaptureDevices::Kind::camera) !=
        CapturePermissions::Status::allowed)
        return false;
    const std::optional<CaptureDevices::Device> device = options_.currentCamera();
    if (!device)
        return false;
    if (!openCamera(*device))
        return false;

    shape_ = settings_.get(RecorderSettingKeys::webcamShape);
    area_ = area;
    if (!Preferences::webcamSize(settings_))
        settings_.set(SettingKeys::webcamSize, WebcamGeometry::firstSide(area));
    const double side = WebcamGeometry::clampSize(
        Preferences::webcamSize(settings_).value_or(WebcamGeometry::missingSide), shape_, area_);
    const Size size = WebcamGeometry::box(shape_, side);
    const Rect start = WebcamGeometry::inside(
        Rect(area.maxX() - size.width - WebcamGeometry::cornerInset,
             area.minY() + WebcamGeometry::cornerInset, size.width, size.height),
        area_);

    auto view = std::make_unique<BubbleView>(*this);
    view_ = view.get();
    RecordedWindows::setSharingType(view_, SharingType::readOnly);
    RecordedWindows::setWindowIdentifier(view_, RecordedWindows::identifier);
    placing_ = true;
    placeWindow(view_, start);
    panel_ = std::move(view);
    panel_->show();
    WindowLevels::shared().raise(panel_.get());
    FloatingWindow::followPaintedShape(panel_.get());
    placing_ = false;

    auto handle = std::make_unique<HandleView>(*this);
    handleView_ = handle.get();
    handle_ = std::move(handle);
    handle_->setWindowOpacity(0);
    handleWanted_ = false;
    placeHandle();
    handle_->show();
    WindowLevels::shared().raise(handle_.get());
    FloatingWindow::followPaintedShape(handle_.get());
    scheduleHover();
    showPreview();
    return true;
}

QString WebcamBubble::cameraName() const
{
    if (const auto device = options_.currentCamera())
        return QString::fromStdString(device->localizedName);
    return QStringLiteral("none");
}

std::optional<Rect> WebcamBubble::frame() const
{
    if (!panel_)
        return std::nullopt;
    return globalFrame(panel_.get());
}

std::optional<std::pair<Rect, CamShape>> WebcamBubble::bubble() const
{
    if (!panel_ || hidden_)
        return std::nullopt;
    return std::pair{globalFrame(panel_.get()), shape_};
}

void WebcamBubble::layOut(const Rect& frame)
{
    if (!panel_)
        return;
    placeWindow(panel_.get(), frame);
    panel_->update();
    FloatingWindow::reshape(panel_.get());
    placeHandle();
}

void WebcamBubble::placeHandle()
{
    if (!handle_ || !panel_)
        return;
    const Rect bubble = globalFrame(panel_.get());
    // Overlapping the bubble's lower right corner.
    placeWindow(handle_.get(), Rect(bubble.maxX() - 16, bubble.minY() - 6, WebcamBubble::handleSide,
                                    WebcamBubble::handleSide));
}

void WebcamBubble::relayAround(Point centre, double side, bool store)
{
    if (!panel_)
        return;
    const Size size = WebcamGeometry::box(shape_, WebcamGeometry::clampSize(side, shape_, area_));
    placing_ = true;
    layOut(WebcamGeometry::inside(
        Rect(centre.x - size.width / 2, centre.y - size.height / 2, size.width, size.height),
        area_));
    placing_ = false;
    if (store)
        settings_.set(SettingKeys::webcamSize, std::max(size.width, size.height));
}

void WebcamBubble::follow(Rect area)
{
    follow(area_, area);
}

void WebcamBubble::follow(const std::optional<Rect>& before, const Rect& after)
{
    area_ = after;
    if (!panel_)
        return;
    const double side = WebcamGeometry::clampSize(
        Preferences::webcamSize(settings_).value_or(WebcamGeometry::missingSide), shape_, area_);
    const Size size = WebcamGeometry::box(shape_, side);
    const Point origin = WebcamGeometry::follow(before, after, globalFrame(panel_.get()), size);
    placing_ = true;
    layOut(WebcamGeometry::inside(Rect(origin, size), area_));
    placing_ = false;
}

void WebcamBubble::setShape(Shape shape)
{
    settings_.set(RecorderSettingKeys::webcamShape, shape);
    shape_ = shape;
    if (!panel_)
        return;
    relayAround(globalFrame(panel_.get()).center(),
                Preferences::webcamSize(settings_).value_or(WebcamGeometry::missingSide), false);
}

void WebcamBubble::scroll(double deltaY, bool precise)
{
    if (!panel_)
        return;
    const Rect now = globalFrame(panel_.get());
    relayAround(now.center(), WebcamGeometry::scrollSide(now, deltaY, precise), true);
}

void WebcamBubble::pickSize(double side)
{
    if (panel_)
        relayAround(globalFrame(panel_.get()).center(), side, true);
}

void WebcamBubble::dragHandle(Point pointer)
{
    if (!panel_)
        return;
    const Rect now = globalFrame(panel_.get());
    const double side =
        WebcamGeometry::clampSize(WebcamGeometry::dragSide(shape_, now, pointer), shape_, area_);
    const Size size = WebcamGeometry::box(shape_, side);
    placing_ = true;
    layOut(WebcamGeometry::inside(
        Rect(now.minX(), now.maxY() - size.height, size.width, size.height), area_));
    placing_ = false;
    settings_.set(SettingKeys::webcamSize, std::max(size.width, size.height));
}

std::unique_ptr<QMenu> WebcamBubble::makeMenu()
{
    auto menu = std::make_unique<QMenu>();
    QPointer<WebcamBubble> self(this);
    const std::pair<const char*, Shape> shapes[] = {{"Circle", Shape::circle},
                                                    {"Square", Shape::rounded},
                                                    {"Wide", Shape::wide},
                                                    {"Tall", Shape::tall}};
    for (const auto& [title, shape] : shapes) {
        QAction* item = menu->addAction(L10n::text(QString::fromLatin1(title)));
        item->setCheckable(true);
        item->setChecked(shape == shape_);
        item->setData(rawValue(shape));
        QObject::connect(item, &QAction::triggered, this, [self, raw = rawValue(shape)] {
            if (self)
                self->setShape(camShapeFromRawValue(raw).value_or(Shape::circle));
        });
    }
    menu->addSeparator();
    const char* sizes[] = {"Small", "Medium", "Large"};
    for (int i = 0; i < 3; ++i) {
        QAction* item = menu->addAction(L10n::text(QString::fromLatin1(sizes[i])));
        item->setData(WebcamGeometry::menuSides[i]);
        QObject::connect(item, &QAction::triggered, this,
                         [self, side = WebcamGeometry::menuSides[i]] {
                             if (self)
                                 self->pickSize(side);
                         });
    }
    return menu;
}

void WebcamBubble::panelMoved()
{
    if (placing_ || !panel_)
        return;
    const Rect now = globalFrame(panel_.get());
    const Rect kept = WebcamGeometry::inside(now, area_);
    if (kept.origin != now.origin) {
        placing_ = true;
        placeWindow(panel_.get(), kept);
        placing_ = false;
    }
    placeHandle();
}

void WebcamBubble::scheduleHover()
{
    hover_ = clock_.after(hoverSeconds, this, [this] {
        hover_.reset();
        if (!panel_)
            return;
        updateHandle();
        scheduleHover();
    });
}

void WebcamBubble::updateHandle()
{
    if (hidden_ || !panel_ || !handle_)
        return;
    const Point pointer = pointerNow();
    const bool near =
        globalFrame(panel_.get()).insetBy(-handleReach, -handleReach).contains(pointer) ||
        handleView_->dragging;
    if (near == handleWanted_)
        return;
    handleWanted_ = near;
    if (near) {
        placeHandle();
        WindowLevels::shared().raise(handle_.get());
    }
    auto* fade = new QPropertyAnimation(handle_.get(), "windowOpacity", handle_.get());
    fade->setDuration(static_cast<int>(handleFadeSeconds * 1000));
    fade->setEndValue(near ? 1.0 : 0.0);
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

void WebcamBubble::setHidden(bool hidden)
{
    if (!panel_ || hidden == hidden_)
        return;
    hidden_ = hidden;
    if (hidden) {
        panel_->hide();
        handle_->hide();
        return;
    }
    panel_->show();
    WindowLevels::shared().raise(panel_.get());
    // The hover check fades the handle in once the pointer comes near.
    handle_->setWindowOpacity(0);
    handleWanted_ = false;
    handle_->show();
    WindowLevels::shared().raise(handle_.get());
}

bool WebcamBubble::useCurrentCamera()
{
    if (!panel_)
        return false;
    const std::optional<CaptureDevices::Device> device = options_.currentCamera();
    if (!device)
        return false;
    if (device_ && device_->uniqueID == device->uniqueID)
        return true;
    const bool switched = openCamera(*device);
    Log::debug("recorder: webcam now " + (switched ? device->localizedName : "unchanged"));
    return switched;
}

void WebcamBubble::startFeeding(std::shared_ptr<CameraFeed> feed)
{
    if (!panel_ || !link_ || feed_ || !feed)
        return;
    // From the engine's next look at the window list on, the window is left out: the engine
    // draws the camera itself.
    RecordedWindows::setWindowIdentifier(panel_.get(), QString());
    feed_ = std::move(feed);
    link_->setFeeder(std::make_shared<CamFeeder>(feed_));
}

void WebcamBubble::stopFeeding()
{
    if (!feed_)
        return;
    if (link_)
        link_->setFeeder(nullptr);
    feed_.reset();
    if (panel_)
        RecordedWindows::setWindowIdentifier(panel_.get(), RecordedWindows::identifier);
}

int WebcamBubble::droppedFrames() const
{
    return link_ ? link_->dropped() : 0;
}

void WebcamBubble::close()
{
    hidden_ = false;
    stopFeeding();
    reader_.reset();
    link_.reset();
    device_.reset();
    if (hover_) {
        clock_.cancel(*hover_);
        hover_.reset();
    }
    handleView_ = nullptr;
    view_ = nullptr;
    handle_.reset();
    panel_.reset();
}

} // namespace zevrin
