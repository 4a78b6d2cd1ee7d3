/*
 * Takes a text grab from the switch of tool to the text on the clipboard. The tool and draw mode
 * in use are remembered at the start and put back as soon as the box arrives, before anything is
 * read. The box then passes through a short wait, the capture and the recogniser, each answering
 * in a callback, so the caller gets control back at once. Copied text, an empty result and a
 * failure each end in finished(); a box that is too small or has no screen ends without it.
 */
#include "Overlay/TextGrab.h"

#include "Foundation/Localization/L10n.h"
#include "Foundation/Panels/Toast.h"
#include "Overlay/Screenshots.h"
#include "Platform/Runtime/Clock.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTextBoundaryFinder>

#include <stdexcept>

namespace zevrin {

TextGrab::TextGrab(Hooks hooks, Clock& clock, Toast& toast, QObject* parent)
    : QObject(parent), clock_(clock), toast_(toast), hooks_(std::move(hooks))
{
}

Toast& TextGrab::theToast() const
{
    return toast_;
}

void TextGrab::start()
{
    const Tool current = hooks_.tool ? hooks_.tool() : Tool::pen;
    const bool drawing = hooks_.drawMode && hooks_.drawMode();
    if (current == Tool::textGrab && drawing) {
        cancel();
        return;
    }
    // Any X client may read the screen: there is no permission to ask for.
    grabPrevTool_ = current;
    grabPrevDraw_ = drawing;
    if (hooks_.setTool)
        hooks_.setTool(Tool::textGrab);
    if (warmUp)
        warmUp();
    theToast().show(L10n::text(QStringLiteral("Drag a box around the text you want to copy")),
                    L10n::text(QStringLiteral("Esc cancels")), QStringLiteral("text.viewfinder"),
                    3.5);
}

void TextGrab::cancel()
{
    if (!hooks_.tool || hooks_.tool() != Tool::textGrab)
        return;
    // The remembered tool is textGrab itself when start() ran with that tool selected but draw
    // mode off. The pen stands in then, as putting textGrab back would leave the grab waiting.
    if (hooks_.setTool)
        hooks_.setTool(grabPrevTool_ == Tool::textGrab ? Tool::pen : grabPrevTool_);
    // Draw mode is only switched off, never on: setTool may have turned it on for the grab, and a
    // user who was already drawing keeps it.
    if (!grabPrevDraw_ && hooks_.setDrawMode)
        hooks_.setDrawMode(false);
}

void TextGrab::finish(QRectF box, QScreen* screen)
{
    cancel();
    if (box.width() < minBoxPoints || box.height() < minBoxPoints || !screen)
        return;
    // The display can be detached during the wait. The pointer then turns null and the callback
    // reports noDisplay instead of using a dead screen.
    QPointer<QScreen> display(screen);
    Clock& timer = clock_;
    // A moment for the canvas's box to leave the screen before the picture is taken.
    timer.after(captureDelaySeconds, this, [this, box, display] {
        if (!display) {
            report(ScreenCapture::Failure(ScreenCapture::Failure::Case::noDisplay));
            return;
        }
        readBox(box, display);
    });
}

void TextGrab::readBox(QRectF box, QScreen* screen)
{
    capture(screen, box, {}, this,
            [this](QImage image, std::optional<ScreenCapture::Failure> failure) {
                if (failure) {
                    report(*failure);
                    return;
                }
                read(image, this, [this](QString text, std::optional<QString> error) {
                    if (error) {
                        report(std::runtime_error(error->toStdString()));
                        return;
                    }
                    if (text.isEmpty()) {
                        theToast().show(L10n::text(QStringLiteral("No text found in that area")),
                                        std::nullopt, QStringLiteral("text.viewfinder"), 3.5);
                        emit finished();
                        return;
                    }
                    QGuiApplication::clipboard()->setText(text);
                    theToast().show(L10n::text(QStringLiteral("Text copied")), preview(text),
                                    QStringLiteral("doc.on.clipboard"), 3.5);
                    emit copied(text);
                    emit finished();
                });
            });
}

void TextGrab::report(const std::exception& error)
{
    const QString doing = L10n::text(QStringLiteral("Couldn't read text"));
    if (hooks_.showCaptureError)
        hooks_.showCaptureError(error, doing);
    else
        showCaptureError(error, doing, theToast());
    emit finished();
}

QString TextGrab::preview(const QString& text)
{
    // Counts graphemes, so the cut never splits an accented letter or an emoji, while cut itself
    // is a position in UTF-16 units. The walk stops at the 121st grapheme, which is enough to know
    // the text is too long: 120 graphemes come back whole, 121 become the first 120 and the
    // ellipsis.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    qsizetype cut = -1;
    while (graphemes.toNextBoundary() >= 0) {
        ++count;
        if (count == previewCharacters)
            cut = graphemes.position();
        if (count > previewCharacters)
            break;
    }
    QString out = count > previewCharacters ? text.left(cut) + QChar(0x2026) : text;
    out.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return out;
}

} // namespace zevrin
