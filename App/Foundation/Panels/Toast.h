#pragma once
// The one floating notice: a rounded card with a round symbol badge, a title and an optional
// detail of up to two lines, at the bottom centre of the screen under the pointer, above every
// window, never taking the focus. It fades in, stays for its time and fades out; a click runs
// its action (if any) and hides it at once. Showing a new notice replaces the one on screen,
// its action and its timer: an older timer never hides a newer notice.

#include "Foundation/Controls/BrandControls.h"
#include "Platform/Runtime/Clock.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

class QScreen;

namespace zevrin {

class ToastView : public BrandView
{
    Q_OBJECT
public:
    static constexpr double maxTextWidth = 380;
    static constexpr double badgeSide = 28;

    explicit ToastView(QWidget* parent = nullptr);

    // Fills the view and lays it out. No detail hides the detail line; an empty one keeps it.
    void set(const QString& title, const std::optional<QString>& detail, const QString& symbol);

    const QString& title() const { return title_; }
    const std::optional<QString>& detail() const { return detail_; }
    // The toast's size after the last layout.
    QSizeF toastSize() const { return size_; }
    QRectF badgeFrame() const { return badgeFrame_; }
    QRectF titleFrame() const { return titleFrame_; }
    QRectF detailFrame() const { return detailFrame_; }
    bool detailHidden() const { return !detail_.has_value(); }

    // Called on any mouse press in the view.
    std::function<void()> onClick;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QString title_;
    std::optional<QString> detail_;
    QString symbol_;
    QFont titleFont_;
    QFont detailFont_;
    WrappedText detailText_;
    QSizeF size_{300, 56};
    QRectF badgeFrame_;
    QRectF titleFrame_;
    QRectF detailFrame_;
};

class Toast : public QObject
{
    Q_OBJECT
public:
    static constexpr int level = 33;
    static constexpr double bottomMargin = 72;
    static constexpr double fadeInSeconds = 0.15;
    static constexpr double fadeOutSeconds = 0.25;

    // The toast of the running application.
    static Toast& shared();

    explicit Toast(Clock& clock, QObject* parent = nullptr);
    ~Toast() override;

    // Shows a notice for `seconds`. Without a screen it goes to the screen under the pointer,
    // else the primary screen, else the first; with no screen at all nothing is shown. `lift`
    // raises it above its usual place, 72 points above the bottom of the visible area.
    void show(const QString& title, const std::optional<QString>& detail, const QString& symbol,
              double seconds, QScreen* screen = nullptr, double lift = 0,
              std::function<void()> onClick = {});
    // Cancels the pending hide and fades out; the panel goes away once fully transparent.
    void hide();

    QWidget* panel() const { return panel_; }
    ToastView* view() const { return view_; }
    bool isShowing() const;
    double opacity() const;

    // Where a toast of `size` goes on a screen whose visible area is `visibleArea`, in Qt's
    // top-left global coordinates: centred horizontally, its bottom 72 + `lift` above the
    // area's bottom.
    static QRectF frameOn(QSizeF size, const QRectF& visibleArea, double lift);
    // The screen a toast goes to (see `show`).
    static QScreen* chooseScreen(QScreen* given, QPoint pointer);

    // Tests: where the pointer is (the real cursor when unset).
    std::function<QPoint()> pointerPosition;

private:
    void fadeTo(double target, double seconds, std::function<void()> done);
    void fadeStep();

    Clock& clock_;
    QPointer<QWidget> panel_;
    ToastView* view_ = nullptr;
    std::optional<Clock::Handle> hideWork_;
    std::function<void()> onClick_;

    struct Fade
    {
        double from = 0;
        double to = 0;
        double start = 0;
        double seconds = 0;
        std::function<void()> done;
        Clock::Handle tick = 0;
    };
    std::optional<Fade> fade_;
};

} // namespace zevrin
