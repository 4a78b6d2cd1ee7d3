// Keys of the editor's root view; the wheel and the pinch over the timeline go to its placement.
// Ctrl stands where other systems use Command, Alt where they use Option. The timeline keys (Ctrl
// with + = - 0) come first, so they work while a save is preparing or a GIF is written; the view
// claims its Ctrl keys ahead of any shortcut of the window.

#include "Editor/TrimView.h"

#include <QKeyEvent>
#include <QNativeGestureEvent>

namespace zevrin {

namespace {

// The character of a key without its modifiers, lower-cased: what the timeline keys look at.
QString plainCharacter(const QKeyEvent* event)
{
    // Qt's key codes from 0x20 to 0x7e equal the ASCII characters, so Key_Z (0x5a) gives "z". The
    // key's code is used because the event's text can be a control character while Ctrl is held.
    // Named keys such as Escape lie outside the range and give an empty string.
    const int key = event->key();
    if (key >= 0x20 && key < 0x7f)
        return QString(QChar(key)).toLower();
    return {};
}

bool commandHeld(const QKeyEvent* event)
{
    return event->modifiers() & Qt::ControlModifier;
}

} // namespace

void TrimView::escape()
{
    // Each press undoes one stage: it leaves full screen, else clears the selection, and asks to
    // close only when nothing was selected.
    if (fullScreen_) {
        placement_.toggleFullScreen();
        return;
    }
    if (!doc_.deselect())
        closeIfAllowed();
}

void TrimView::closeIfAllowed()
{
    // The answer may come only after a dialog, when the view can already be gone, so the pointer
    // is tested again inside.
    QPointer<TrimView> self(this);
    askToClose([self](bool yes) {
        if (self && yes && self->onClose)
            self->onClose();
    });
}

void TrimView::pauseThenSeek(double t)
{
    preview_.pause();
    preview_.seek(t);
}

void TrimView::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (commandHeld(event) && placement_.zoomKey(plainCharacter(event)))
        return;
    // While a save runs, every other key is swallowed so that the edit can't change under it.
    // Escape still leads to the close question.
    if (saveRunning()) {
        if (key == Qt::Key_Escape)
            closeIfAllowed();
        return;
    }
    // Keys held with Ctrl end in this block, so Ctrl+S never reaches the plain S below and splits
    // a clip.
    if (commandHeld(event)) {
        const QString character = plainCharacter(event);
        if (character == QStringLiteral("z"))
            undoMove(event->modifiers() & Qt::ShiftModifier);
        else
            BrandView::keyPressEvent(event);
        return;
    }
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    // This comes before the switch because Enter would start a save there; in crop mode it
    // finishes the crop.
    if (cropping_ && (key == Qt::Key_Escape || enter)) {
        endCrop();
        return;
    }
    if (key == Qt::Key_Escape) {
        // One press closes one popover, the first open one in this order. With none open the key
        // goes on to `escape`.
        for (Popover p : {Popover::style, Popover::camera, Popover::music, Popover::exportOptions})
            if (popovers_.shown(p)) {
                popovers_.close(p);
                return;
            }
    }
    const double playhead = preview_.now();
    switch (key) {
    case Qt::Key_S:
        splitClip(playhead);
        break;
    case Qt::Key_Z:
        addZoom(playhead);
        break;
    case Qt::Key_C:
        menus_.showCaptionMenu(nullptr, true);
        break;
    case Qt::Key_B:
        addBlur(playhead);
        break;
    case Qt::Key_1:
    case Qt::Key_2:
    case Qt::Key_3:
    case Qt::Key_4:
    case Qt::Key_5:
        // The number keys set a zoom scale, which has no meaning for a selected blur, caption or
        // clip. The key codes follow one another, so Key_3 minus Key_1 picks index 2, the third
        // scale.
        if (selection_.blur || selection_.caption || selection_.clip)
            beep();
        else
            setScale(PieceTrack<ZoomSegment>::scales()[size_t(key - Qt::Key_1)]);
        break;
    case Qt::Key_I:
        // A key press is a whole handle gesture: the edit is remembered first and the move is
        // passed as done at once.
        doc_.remember();
        moveHandle(playhead, std::nullopt, true);
        break;
    case Qt::Key_O:
        remember();
        moveHandle(std::nullopt, playhead, true);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        save();
        break;
    case Qt::Key_Space:
        preview_.togglePlay();
        break;
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        deleteSelected();
        break;
    case Qt::Key_Escape:
        escape();
        break;
    case Qt::Key_F:
        placement_.toggleFullScreen();
        break;
    case Qt::Key_Home:
        pauseThenSeek(state_.range.start);
        break;
    case Qt::Key_End:
        pauseThenSeek(state_.range.end);
        break;
    case Qt::Key_Left:
    case Qt::Key_Right: {
        // Shift steps a full second, else one frame: at 30 frames per second that is 1 / 30, about
        // 0.033 s.
        const double step = event->modifiers() & Qt::ShiftModifier ? 1 : 1 / rec_.fps;
        pauseThenSeek(playhead + (key == Qt::Key_Left ? -step : step));
        break;
    }
    default:
        BrandView::keyPressEvent(event);
    }
}

bool TrimView::event(QEvent* event)
{
    // Accepting this event makes Qt deliver the key as an ordinary key press instead of firing a
    // shortcut. Only the Ctrl keys handled in `keyPressEvent` are claimed; other Ctrl keys stay
    // free for the window's shortcuts.
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (commandHeld(key)) {
            const QString character = plainCharacter(key);
            if (character == QStringLiteral("z") || character == QStringLiteral("=") ||
                character == QStringLiteral("+") || character == QStringLiteral("-") ||
                character == QStringLiteral("0")) {
                event->accept();
                return true;
            }
        }
    }
    if (event->type() == QEvent::NativeGesture &&
        placement_.pinch(static_cast<QNativeGestureEvent*>(event)))
        return true;
    return BrandView::event(event);
}

void TrimView::wheelEvent(QWheelEvent* event)
{
    // A wheel turn the timeline has no use for goes on to the base class.
    if (!placement_.wheel(event))
        BrandView::wheelEvent(event);
}

} // namespace zevrin
