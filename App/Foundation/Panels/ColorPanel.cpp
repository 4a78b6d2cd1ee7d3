#include "Foundation/Panels/ColorPanel.h"

#include "Foundation/Brand.h"
#include "Foundation/Controls/BrandControls.h"
#include "Platform/Graphics/Icons.h"
#include "Platform/X11/FloatingWindow.h"
#include "Platform/X11/KeyboardFocus.h"
#include "Platform/X11/RecordedWindows.h"
#include "Platform/X11/WindowLevels.h"

#include <QCloseEvent>
#include <QColorDialog>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

namespace zevrin {

namespace {

constexpr int headerHeight = 30;
constexpr int margin = 8;
constexpr double cornerRadius = 12;

// The panel's own frame around the toolkit's colour chooser: a rounded card in the palette
// with a title and a close button, since the window manager gives it no frame of its own.
class ColorPanelWindow : public BrandView
{
public:
    std::function<void()> onClose;

    ColorPanelWindow()
    {
        FloatingWindow::make(this, 27);
        FloatingWindow::followPaintedShape(this);
        setFocusPolicy(Qt::StrongFocus);
        setMouseTracking(true);
    }

    QRectF closeRect() const { return QRectF(width() - margin - 22, 4, 22, 22); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(resolve(Brand::edge), 1));
        p.setBrush(resolve(Brand::paper));
        p.drawRoundedRect(box, cornerRadius, cornerRadius);
        if (closeHover_) {
            p.setPen(Qt::NoPen);
            p.setBrush(resolve(Brand::soft2));
            p.drawEllipse(closeRect());
        }
        Icons::paintCentered(p, QStringLiteral("xmark"), closeRect().center(), 11,
                             resolve(Brand::ink2), Icons::Weight::medium);
    }

    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (dragFrom_) {
            move(event->globalPosition().toPoint() - *dragFrom_);
            return;
        }
        const bool over = closeRect().contains(event->position());
        if (over != closeHover_) {
            closeHover_ = over;
            update();
        }
    }

    void leaveEvent(QEvent*) override
    {
        if (closeHover_) {
            closeHover_ = false;
            update();
        }
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        if (closeRect().contains(event->position())) {
            if (onClose)
                onClose();
            return;
        }
        // The header moves the panel, as a title bar would.
        if (event->position().y() < headerHeight)
            dragFrom_ = event->globalPosition().toPoint() - pos();
    }

    void mouseReleaseEvent(QMouseEvent*) override { dragFrom_.reset(); }

    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Escape && onClose) {
            onClose();
            return;
        }
        BrandView::keyPressEvent(event);
    }

    // Esc typed into the chooser would make it reject itself, as a dialog does, and vanish from
    // inside the panel: it closes the panel instead.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(event)->matches(QKeySequence::Cancel)) {
            if (onClose)
                onClose();
            return true;
        }
        return BrandView::eventFilter(watched, event);
    }

    void closeEvent(QCloseEvent* event) override
    {
        event->ignore();
        if (onClose)
            onClose();
    }

private:
    bool closeHover_ = false;
    std::optional<QPoint> dragFrom_;
};

QColor toQColor(const RGBA& c)
{
    return QColor::fromRgbF(float(std::clamp(c.r, 0.0, 1.0)), float(std::clamp(c.g, 0.0, 1.0)),
                            float(std::clamp(c.b, 0.0, 1.0)), 1.0F);
}

RGBA fromQColor(const QColor& c)
{
    const QColor rgb = c.toRgb();
    return RGBA(static_cast<double>(rgb.redF()), static_cast<double>(rgb.greenF()),
                static_cast<double>(rgb.blueF()), 1);
}

} // namespace

struct ColorPanel::Impl
{
    RGBA color{1, 0, 0, 1};
    std::function<void(const RGBA&)> action;
    std::unique_ptr<ColorPanelWindow> window;
    QPointer<QColorDialog> chooser;
    // True while the colour is set from outside, so the chooser's echo is not sent on.
    bool settingColor = false;
    KeyboardFocus::Loan keyboard;

    void picked(const QColor& picked)
    {
        if (settingColor || !picked.isValid())
            return;
        color = fromQColor(picked);
        // Copied: the receiver may open the panel for someone else while it runs.
        if (auto receiver = action)
            receiver(color);
    }
};

Point ColorPanel::originBeside(const Rect& bar, Size size, const Rect& visible)
{
    constexpr double gap = 12;
    double x = bar.maxX() + gap;
    if (visible.maxX() < x + size.width)
        x = bar.minX() - gap - size.width;
    double y = bar.midY() - size.height / 2;
    y = std::max(y, visible.minY());
    y = std::min(y, visible.maxY() - size.height);
    return {x, y};
}

ColorPanel& ColorPanel::shared()
{
    static ColorPanel panel;
    return panel;
}

ColorPanel::ColorPanel() : impl_(std::make_unique<Impl>())
{
    impl_->window = std::make_unique<ColorPanelWindow>();
    ColorPanelWindow* window = impl_->window.get();
    window->setObjectName(QStringLiteral("ColorPanel"));
    window->onClose = [this] { hide(); };

    auto* chooser = new QColorDialog(window);
    // A plain child widget inside our panel: no window of its own, no OK or Cancel (every change
    // applies at once), no alpha.
    chooser->setWindowFlags(Qt::Widget);
    chooser->setOptions(QColorDialog::NoButtons | QColorDialog::DontUseNativeDialog);
    chooser->setCurrentColor(toQColor(impl_->color));
    QObject::connect(chooser, &QColorDialog::currentColorChanged, window,
                     [impl = impl_.get()](const QColor& c) { impl->picked(c); });
    chooser->installEventFilter(window);
    // Never hidden on its own, whatever key a dialog would finish on.
    QObject::connect(chooser, &QDialog::finished, chooser, [chooser] { chooser->show(); });
    impl_->chooser = chooser;

    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(margin, headerHeight, margin, margin);
    layout->addWidget(chooser);
    chooser->show();
    window->resize(window->sizeHint());
    window->setFixedSize(window->sizeHint());
    // The panel lives in a static, but its window must go while the application still exists.
    qAddPostRoutine([] {
        Impl& impl = *shared().impl_;
        impl.keyboard.giveBack();
        impl.window.reset();
    });
}

ColorPanel::~ColorPanel()
{
    impl_->keyboard.giveBack();
}

void ColorPanel::setColor(const RGBA& color)
{
    impl_->color = RGBA(color.r, color.g, color.b, 1);
    if (!impl_->chooser)
        return;
    impl_->settingColor = true;
    impl_->chooser->setCurrentColor(toQColor(impl_->color));
    impl_->settingColor = false;
}

RGBA ColorPanel::color() const
{
    return impl_->color;
}

void ColorPanel::setAction(std::function<void(const RGBA&)> action)
{
    impl_->action = std::move(action);
}

void ColorPanel::setLevel(int level)
{
    if (!impl_->window)
        return;
    WindowLevels::shared().setLevel(impl_->window.get(), level);
}

void ColorPanel::setHiddenFromCaptures(bool hidden)
{
    if (!impl_->window)
        return;
    RecordedWindows::setSharingType(impl_->window.get(),
                                    hidden ? SharingType::none : SharingType::readOnly);
}

QSize ColorPanel::size() const
{
    return impl_->window ? impl_->window->size() : QSize();
}

bool ColorPanel::isShowing() const
{
    return impl_->window && impl_->window->isVisible();
}

void ColorPanel::moveTo(QPoint topLeft)
{
    if (!impl_->window)
        return;
    impl_->window->move(topLeft);
}

void ColorPanel::showInFront()
{
    if (!impl_->window)
        return;
    QWidget* window = impl_->window.get();
    window->show();
    WindowLevels::shared().raise(window);
    // Borrowed once per opening: a second call while it shows must not record the panel itself
    // as the keyboard's owner to return to.
    if (KeyboardFocus::current() != static_cast<std::uint32_t>(window->winId()))
        impl_->keyboard = KeyboardFocus::Loan(window);
    window->setFocus(Qt::ActiveWindowFocusReason);
}

void ColorPanel::hide()
{
    // Back to its owner before the window goes: unmapping first would drop the focus on the
    // root window, and the loan could no longer tell that nobody else took it.
    impl_->keyboard.giveBack();
    if (impl_->window)
        impl_->window->hide();
}

} // namespace zevrin
