#pragma once
// Helpers for the tests of the editor's timeline views: the areas a shown widget repaints, so
// that a change can be checked to mark only the areas it has to, and pointer events as a user
// makes them.

#include <QCoreApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QRegion>
#include <QTest>
#include <QWidget>

namespace zevrin::testing {

class RepaintRecorder : public QObject
{
public:
    // Shows `widget` as a window, waits for its first paint and starts recording after it.
    explicit RepaintRecorder(QWidget& widget) : widget_(widget)
    {
        widget.show();
        (void)QTest::qWaitForWindowExposed(&widget);
        QCoreApplication::processEvents();
        widget.installEventFilter(this);
    }
    ~RepaintRecorder() override { widget_.removeEventFilter(this); }

    // Delivers the pending repaints and answers what they covered; recording starts afresh.
    QRegion flush()
    {
        QCoreApplication::processEvents();
        QRegion painted = painted_;
        painted_ = {};
        return painted;
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (object == &widget_ && event->type() == QEvent::Paint)
            painted_ += static_cast<QPaintEvent*>(event)->region();
        return false;
    }

private:
    QWidget& widget_;
    QRegion painted_;
};

// A double-click as the system delivers it: press, release, double-click, release.
inline void doubleClick(QWidget* widget, QPoint at)
{
    QTest::mouseClick(widget, Qt::LeftButton, {}, at);
    QTest::mouseDClick(widget, Qt::LeftButton, {}, at);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, at);
}

// The pointer moving over `widget` with no button held.
inline void hover(QWidget* widget, QPointF at)
{
    QMouseEvent move(QEvent::MouseMove, at, widget->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &move);
}

} // namespace zevrin::testing
