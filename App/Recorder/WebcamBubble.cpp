/*
 * Opens a camera and shows its picture in a floating panel over an area, with a second small
 * window as its resize handle. show opens the camera first and builds both windows after it; close
 * ends the feed, the camera and the hover timer before the windows go. New frames are worked out
 * by model_ from the panel's present frame and applied with placing_ raised, so that panelMoved
 * can tell them from a drag. A timer that renews itself watches the pointer and fades the handle
 * in and out.
 */
#include "Recorder/WebcamBubble.h"

#include "Foundation/Localization/L10n.h"
#include "Foundation/Preferences.h"
#include "Platform/Graphics/ScreenSpace.h"
#include "Platform/Runtime/Log.h"
#include "Platform/X11/FloatingWindow.h"
#include "Platform/X11/RecordedWindows.h"
#include "Platform/X11/WindowLevels.h"
#include "Recorder/RecorderSettingKeys.h"
#include "Recorder/WebcamBubbleView.h"

#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QPointer>
#include <QPropertyAnimation>

#include <algorithm>

namespace zevrin {

namespace WebcamGeometry {

CamShape shapeFromSetting(std::optional<double> raw)
{
    // A missing number and one that readShape turns down both end as an empty optional, so a
    // single fallback covers them.
    const auto shape =
        raw ? RecorderSettingKeys::Rules::readShape(SettingsValue(*raw)) : std::nullopt;
    return shape.value_or(CamShape::circle);
}

} // namespace WebcamGeometry

namespace {

Rect globalFrame(const QWidget* window)
{
    return ScreenSpace::current().fromQt(QRectF(window->geometry()));
}

void placeWindow(QWidget* window, const Rect& frame)
{
    // Compared after rounding to whole Qt units, so a frame that differs by a small fraction does
    // not cause another window move.
    const QRect target = ScreenSpace::current().toQt(frame).toRect();
    if (window->geometry() != target)
        window->setGeometry(target);
}

// Each gap is filled on its own, so a caller can replace one source and keep the system's others.
// The default camera lookup refers to the settings, which therefore have to outlive the options.
WebcamBubble::Options withDefaults(WebcamBubble::Options options, UserDefaults& settings)
{
    if (!options.currentCamera)
        options.currentCamera = [&store = settings] {
            return CaptureDevices::current(CaptureDevices::Kind::camera,
                                           CaptureDevices::systemProvider(), store);
        };
    if (!options.openCamera) {
        options.openCamera = [](const CaptureDevices::Device& device, CameraReader::OnFrame onFrame,
                                CameraReader::OnEnded onEnded, std::string* error) {
            return CameraReader::open(CameraReader::cameraFormat, device.openName,
                                      std::move(onFrame), std::move(onEnded), error);
        };
    }
    if (!options.permissions)
        options.permissions = CapturePermissions::system();
    return options;
}

} // namespace

// camera_ is declared after options_ and so initialised after it, which means the opener it
// receives already has its default filled in.
WebcamBubble::WebcamBubble(UserDefaults& settings, Clock& clock, WindowLevels& levels,
                           Options options)
    : settings_(settings), clock_(clock), levels_(levels),
      options_(withDefaults(std::move(options), settings)),
      camera_(
          clock, options_.openCamera,
          {[this] { showPreview(); }, [this](const std::string& reason) { cameraEnded(reason); }})
{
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

void WebcamBubble::showPreview()
{
    // In show the camera is open before view_ exists. show therefore calls this once at its end,
    // for a picture that is already waiting.
    if (view_ && camera_.isOpen())
        view_->setPicture(camera_.takePreview());
}

void WebcamBubble::cameraEnded(const std::string& reason)
{
    // The recording goes on without the bubble rather than with a frozen picture or a black
    // window.
    setHidden(true);
    // The windows are hidden rather than destroyed, so isShown stays true until close.
    if (options_.onCameraLost)
        options_.onCameraLost(reason);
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
    // The last check that can refuse. No window has been made yet, so a false result leaves none
    // behind.
    if (!camera_.open(*device))
        return false;

    model_.setShape(settings_.get(RecorderSettingKeys::webcamShape));
    // The first time, a side is derived from the area and stored; later calls keep the stored one,
    // whatever the area.
    if (!Preferences::webcamSize(settings_))
        settings_.set(SettingKeys::webcamSize, WebcamGeometry::firstSide(area));
    const Rect start = model_.start(
        area, Preferences::webcamSize(settings_).value_or(WebcamGeometry::missingSide));

    auto view = std::make_unique<WebcamBubbleView>(*this, levels_);
    view_ = view.get();
    RecordedWindows::setSharingType(view_, SharingType::readOnly);
    RecordedWindows::setWindowIdentifier(view_, RecordedWindows::identifier);
    // Setting the geometry and showing the panel can both report moves, which panelMoved must not
    // take for a drag.
    placing_ = true;
    placeWindow(view_, start);
    panel_ = std::move(view);
    panel_->show();
    levels_.raise(panel_.get());
    FloatingWindow::followPaintedShape(panel_.get());
    placing_ = false;

    auto handle = std::make_unique<WebcamHandleView>(*this, levels_);
    handleView_ = handle.get();
    handle_ = std::move(handle);
    // The handle is on screen from the start but invisible, and handleWanted_ is false to match.
    // If the two disagreed, updateHandle would see no change and start no fade.
    handle_->setWindowOpacity(0);
    handleWanted_ = false;
    placeHandle();
    handle_->show();
    levels_.raise(handle_.get());
    FloatingWindow::followPaintedShape(handle_.get());
    scheduleHover();
    showPreview();
    return true;
}

QString WebcamBubble::cameraName() const
{
    // Names the camera the settings choose now, which can differ from the open one until
    // useCurrentCamera has run.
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
    // A hidden bubble counts as absent here, while frame still reports where its panel is.
    if (!panel_ || hidden_)
        return std::nullopt;
    return std::pair{globalFrame(panel_.get()), model_.shape()};
}

void WebcamBubble::layOut(const Rect& frame)
{
    if (!panel_)
        return;
    // The panel moves first, because placeHandle reads the panel's geometry back to find the
    // handle's place.
    placeWindow(panel_.get(), frame);
    panel_->update();
    FloatingWindow::reshape(panel_.get());
    placeHandle();
}

void WebcamBubble::place(const Rect& frame)
{
    placing_ = true;
    layOut(frame);
    placing_ = false;
}

void WebcamBubble::placeHandle()
{
    if (!handle_ || !panel_)
        return;
    placeWindow(handle_.get(), BubbleModel::handleFrame(globalFrame(panel_.get())));
}

void WebcamBubble::follow(Rect area)
{
    follow(model_.area(), area);
}

void WebcamBubble::follow(const std::optional<Rect>& before, const Rect& after)
{
    // Without a window only the area is remembered, and the next call can use it as the area
    // before.
    if (!panel_) {
        model_.setArea(after);
        return;
    }
    place(
        model_.followed(before, after, globalFrame(panel_.get()),
                        Preferences::webcamSize(settings_).value_or(WebcamGeometry::missingSide)));
}

void WebcamBubble::setShape(Shape shape)
{
    // Stored even while closed, since show reads the shape from the settings. The stored size is
    // not rewritten here, so going through several shapes does not wear it down.
    settings_.set(RecorderSettingKeys::webcamShape, shape);
    model_.setShape(shape);
    if (!panel_)
        return;
    place(model_
              .around(globalFrame(panel_.get()).center(),
                      Preferences::webcamSize(settings_).value_or(WebcamGeometry::missingSide))
              .frame);
}

void WebcamBubble::scroll(double deltaY, bool precise)
{
    if (!panel_)
        return;
    const Rect now = globalFrame(panel_.get());
    // Goes through pickSize, so wheel and menu share one way of limiting, placing and storing the
    // size.
    pickSize(WebcamGeometry::scrollSide(now, deltaY, precise));
}

void WebcamBubble::pickSize(double side)
{
    if (!panel_)
        return;
    const BubbleModel::Resized resized = model_.around(globalFrame(panel_.get()).center(), side);
    place(resized.frame);
    // Stores the side the model settled on, not the one asked for.
    settings_.set(SettingKeys::webcamSize, resized.storedSide);
}

void WebcamBubble::dragHandle(Point pointer)
{
    if (!panel_)
        return;
    const BubbleModel::Resized resized = model_.dragged(globalFrame(panel_.get()), pointer);
    place(resized.frame);
    settings_.set(SettingKeys::webcamSize, resized.storedSide);
}

// The caller owns the menu. Its check mark is set when it is built, so a menu kept over a change
// of shape would show the old one. Naming this as context ends the connections with the bubble,
// even if the menu lives longer.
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
        item->setChecked(shape == model_.shape());
        item->setData(rawValue(shape));
        QObject::connect(item, &QAction::triggered, this, [self, raw = rawValue(shape)] {
            if (self)
                self->setShape(camShapeFromRawValue(raw).value_or(Shape::circle));
        });
    }
    menu->addSeparator();
    const char* sizes[] = {"Small", "Medium", "Large"};
    // Names and sides are paired by index, so menuSides has to hold its entries in the order
    // small, medium, large.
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
    const Rect kept = model_.kept(now);
    // Only the position is put right, since a drag does not change the size. placing_ keeps the
    // correction from being handled as another drag.
    if (kept.origin != now.origin) {
        placing_ = true;
        placeWindow(panel_.get(), kept);
        placing_ = false;
    }
    placeHandle();
}

void WebcamBubble::scheduleHover()
{
    // Each tick fires once and schedules the next, and the chain ends by itself when the panel is
    // gone.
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
    // While dragging, the handle stays wanted even if the pointer leaves its reach, so it does not
    // fade in the middle of a resize.
    const bool near =
        BubbleModel::nearHandle(globalFrame(panel_.get()), pointerNow()) || handleView_->dragging;
    // Acts only on a change; otherwise a new fade would start every 0.1 s.
    if (near == handleWanted_)
        return;
    handleWanted_ = near;
    if (near) {
        placeHandle();
        levels_.raise(handle_.get());
    }
    // No start value is given, so the fade begins at the present opacity and turning back halfway
    // does not jump. The duration of 0.12 s becomes 120 ms.
    auto* fade = new QPropertyAnimation(handle_.get(), "windowOpacity", handle_.get());
    fade->setDuration(static_cast<int>(handleFadeSeconds * 1000));
    fade->setEndValue(near ? 1.0 : 0.0);
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

void WebcamBubble::setHidden(bool hidden)
{
    // Checking panel_ is enough for both windows, because show creates them together and close
    // drops them together.
    if (!panel_ || hidden == hidden_)
        return;
    hidden_ = hidden;
    if (hidden) {
        panel_->hide();
        handle_->hide();
        return;
    }
    panel_->show();
    levels_.raise(panel_.get());
    // The hover check fades the handle in once the pointer comes near.
    handle_->setWindowOpacity(0);
    handleWanted_ = false;
    handle_->show();
    levels_.raise(handle_.get());
}

bool WebcamBubble::useCurrentCamera()
{
    if (!panel_)
        return false;
    const std::optional<CaptureDevices::Device> device = options_.currentCamera();
    if (!device)
        return false;
    // Compared by identifier, because two cameras of the same model can share a name. A match
    // leaves the running picture alone.
    if (camera_.device() && camera_.device()->uniqueID == device->uniqueID)
        return true;
    const bool switched = camera_.open(*device);
    Log::debug("recorder: webcam now " + (switched ? device->localizedName : "unchanged"));
    return switched;
}

void WebcamBubble::startFeeding(std::shared_ptr<CameraFeed> feed)
{
    // A feed that is already attached is not replaced; stopFeeding has to come first.
    if (!panel_ || !camera_.isOpen() || camera_.isFeeding() || !feed)
        return;
    // From the engine's next look at the window list on, the window is left out: the engine
    // draws the camera itself.
    RecordedWindows::setWindowIdentifier(panel_.get(), QString());
    camera_.setFeed(std::move(feed));
}

void WebcamBubble::stopFeeding()
{
    if (!camera_.isFeeding())
        return;
    // The reverse of startFeeding: the feed ends first, then the panel gets its identifier back
    // and can be captured with the screen again.
    camera_.setFeed(nullptr);
    if (panel_)
        RecordedWindows::setWindowIdentifier(panel_.get(), RecordedWindows::identifier);
}

int WebcamBubble::droppedFrames() const
{
    return camera_.droppedFrames();
}

void WebcamBubble::close()
{
    // Cleared so that the next show starts visible, even if this bubble was hidden when its camera
    // was lost.
    hidden_ = false;
    // Runs while panel_ still exists, because it puts the identifier back on that window.
    stopFeeding();
    camera_.close();
    if (hover_) {
        clock_.cancel(*hover_);
        hover_.reset();
    }
    // Both plain pointers refer to views owned by handle_ and panel_, so they are cleared before
    // their owners destroy them.
    handleView_ = nullptr;
    view_ = nullptr;
    handle_.reset();
    panel_.reset();
}

} // namespace zevrin
