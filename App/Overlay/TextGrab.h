#pragma once
// Text grab: the user drags a box around text anywhere on the screen; the area under the box is
// captured without any window of the application, its text is recognised and laid out again as
// lines, put on the clipboard as plain text, and the toast shows its beginning.
//
// The grab is a one-shot tool: `start` switches to `Tool::textGrab` (draw mode on, so the
// overlay panels take the mouse), the canvas reports the box with `finish` on mouse-up or Esc
// with `cancel`, and the tool and draw mode in use before come back either way. The reading
// that follows a box is independent of the tool: a new grab may start while an earlier box is
// still being read, and each reading ends with its own toast.
//
// The overlay manager owns one `TextGrab` and hands in its tool and draw-mode accessors as
// `Hooks`. Main thread.

#include "Core/Ink/Tool.h"
#include "Overlay/ScreenCapture.h"
#include "Overlay/TextReader.h"

#include <QObject>
#include <QRectF>
#include <QString>

#include <exception>
#include <functional>

class QScreen;

namespace zevrin {

class Clock;
class Toast;

class TextGrab : public QObject
{
    Q_OBJECT
public:
    static constexpr double minBoxPoints = 6;
    static constexpr double captureDelaySeconds = 0.06;
    static constexpr int previewCharacters = 120;

    struct Hooks
    {
        std::function<Tool()> tool;
        // Finishes pending ink, tells the canvases and turns draw mode on when it was off.
        std::function<void(Tool)> setTool;
        std::function<bool()> drawMode;
        std::function<void(bool)> setDrawMode;
        // Reports a failure; `showCaptureError` with the toast when unset.
        std::function<void(const std::exception&, const QString&)> showCaptureError;
    };

    // Waits on `clock` and reports through `toast`.
    TextGrab(Hooks hooks, Clock& clock, Toast& toast, QObject* parent = nullptr);

    // Starts a grab, or cancels the one that waits for its box.
    void start();
    // Leaves the text-grab tool; nothing when it is not the tool.
    void cancel();
    // The canvas's box on mouse-up (points from the top-left of its display; empty when no box
    // was dragged) and the screen of the canvas's window (null when it has none).
    void finish(QRectF box, QScreen* screen);

    Tool previousTool() const { return grabPrevTool_; }
    bool previousDrawMode() const { return grabPrevDraw_; }

    // The toast's detail for a recognised text: up to 120 characters, then "…" when the text
    // is longer, with every line feed made a space.
    static QString preview(const QString& text);

    // Replaceable for tests.
    ScreenCapture::Function capture = ScreenCapture::capture;
    TextReader::Function read = TextReader::read;
    // Called when a grab is offered, so that the recogniser loads while the box is dragged.
    std::function<void()> warmUp = TextReader::warmUp;

signals:
    // A recognised text went to the clipboard. The text itself is never logged.
    void copied(const QString& text);
    // The reading of a box ended: copied, nothing found, or failed.
    void finished();

private:
    void readBox(QRectF box, QScreen* screen);
    void report(const std::exception& error);
    Toast& theToast() const;

    Clock& clock_;
    Toast& toast_;
    Hooks hooks_;
    Tool grabPrevTool_ = Tool::pen;
    bool grabPrevDraw_ = false;
};

} // namespace zevrin
