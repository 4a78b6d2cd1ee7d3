/*
 * Builds the popup menus anew each time they are asked for, from the edit, the settings and the
 * caption languages as they are at that moment. Each show method gets an empty menu from
 * `newMenu`, fills it, partly through the shared speed and cut items, and pops it up at the click
 * or under a control. The items act later, when chosen, through the document, the settings or the
 * view's callbacks, so what they need is captured while the menu is built.
 */
#include "Editor/EditorMenus.h"

#include "Editor/EditorPreferences.h"
#include "Editor/TrimView.h"
#include "Editor/ZoomTrackView.h"
#include "Foundation/Controls/PillButton.h"
#include "Foundation/Localization/L10n.h"
#include "Platform/Settings/UserDefaults.h"
#include "Platform/Speech/Transcriber.h"

#include <QCursor>
#include <QMenu>
#include <QMouseEvent>

namespace zevrin {

// Null again once the menu has closed and deleted itself, because a `QPointer` follows the
// object's life.
QMenu* EditorMenus::shown() const
{
    return menu_;
}

QMenu* EditorMenus::newMenu()
{
    // The old menu is closed before `menu_` is overwritten, as no other pointer to it is kept
    // here.
    if (menu_)
        menu_->close();
    auto* menu = new QMenu(&view_);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu_ = menu;
    return menu;
}

// Each item holds the clip's index, not the clip, so it applies to whatever clip has that index
// when it is chosen. The exact comparison of speeds works because the offered values are the ones
// set; a cut clip has speed 0 and so checks no item.
void EditorMenus::addSpeedItems(QMenu* menu, size_t clip)
{
    TrimView& view = view_;
    const ClipList& clips = view.state_.clips;
    for (double v : EditorInspector::clipSpeeds) {
        QAction* item = menu->addAction(
            L10n::filled("Play at %@", QString::fromStdString(PieceTrack<ZoomSegment>::label(v))),
            &view, [&view, clip, v] { view.doc_.setClipSpeed(clip, v); });
        item->setCheckable(true);
        item->setChecked(clip < clips.count() && clips.speeds()[clip] == v);
    }
}

// A speed of 0 is what marks a clip as cut. Putting it back sets speed 1, whatever speed it had
// before the cut.
void EditorMenus::addCutItem(QMenu* menu, size_t clip)
{
    TrimView& view = view_;
    const ClipList& clips = view.state_.clips;
    const bool cut = clip < clips.count() && clips.speeds()[clip] == 0;
    menu->addAction(L10n::text(cut ? QStringLiteral("Put back") : QStringLiteral("Cut out")), &view,
                    [&view, clip, cut] { view.doc_.setClipSpeed(clip, cut ? 1 : 0); });
}

void EditorMenus::popUnderTool(QMenu* menu, EditorTools::Tool tool)
{
    // Without a rectangle for the tool, the menu goes under the whole bar. The call names
    // `QWidget::rect` because `EditorTools` has a `rect` of its own that hides it.
    EditorTools* tools = ui_.tools_;
    const QRectF r = tools->rect(tool).value_or(QRectF(tools->QWidget::rect()));
    menu->popup(tools->mapToGlobal(QPointF(r.left(), r.bottom() + 6)).toPoint());
}

void EditorMenus::showClipMenu(QMouseEvent* event, double t)
{
    TrimView& view = view_;
    if (view.exporting())
        return;
    QMenu* menu = newMenu();
    menu->addAction(L10n::text(QStringLiteral("Split here")), &view,
                    [&view, t] { view.splitClip(t); });
    const ClipList& clips = view.state_.clips;
    if (clips.count() >= 2) {
        const size_t c = clips.clip(t);
        // The clicked clip becomes the selection before the menu opens, since `joinClip` below is
        // passed no index.
        view.doc_.selectClip(c);
        menu->addSeparator();
        addCutItem(menu, c);
        addSpeedItems(menu, c);
        menu->addSeparator();
        menu->addAction(L10n::text(QStringLiteral("Remove split")), &view,
                        [&view] { view.doc_.joinClip(); });
    }
    menu->popup(event ? event->globalPosition().toPoint() : QCursor::pos());
}

// Works on the clip under the playhead, which it also selects. An unsplit video is treated as clip
// 0 and gets no cut item, only a note that the speed holds for all of it.
void EditorMenus::showSpeedMenu()
{
    const ClipList& clips = view_.state_.clips;
    const bool split = clips.count() >= 2;
    const size_t c = split ? clips.clip(view_.preview_.now()) : 0;
    if (split)
        view_.doc_.selectClip(c);
    QMenu* menu = newMenu();
    if (!split) {
        menu->addAction(L10n::text(QStringLiteral(
                            "For the whole video. Split first (S) to change one part.")))
            ->setEnabled(false);
        menu->addSeparator();
    }
    addSpeedItems(menu, c);
    if (split) {
        menu->addSeparator();
        addCutItem(menu, c);
    }
    popUnderTool(menu, EditorTools::Tool::speed);
}

// Worked out from the settings on each call, so a language chosen in the caption menu counts the
// next time this is asked.
std::optional<QString> EditorMenus::preferredCaptionLanguage() const
{
    std::vector<Transcriber::Language> offered;
    for (const CaptionController::Language& l : view_.captionController_.languages())
        offered.push_back({l.id, l.name});
    const std::optional<std::string> saved =
        view_.env_.settings->find(EditorPreferences::Keys::captionLanguage);
    return Transcriber::preferred(
        offered, saved ? std::optional<QString>(QString::fromStdString(*saved)) : std::nullopt,
        EditorPreferences::captionLocale(QLocale::system()));
}

void EditorMenus::showCaptionMenu(QMouseEvent* event, bool fromTools)
{
    TrimView& view = view_;
    if (view.exporting() || view.file().isEmpty()) {
        view.beep();
        return;
    }
    const QString id = preferredCaptionLanguage().value_or(QString());
    QString name = id;
    // Ids are compared through `QLocale`, so that spellings such as "en-US" and "en_US" count as
    // one language. If no offered language matches, the name is still the id and the transcriber
    // supplies one.
    for (const CaptionController::Language& l : view.captionController_.languages())
        if (QLocale(l.id).name() == QLocale(id).name())
            name = l.name;
    if (name == id)
        name = Transcriber::displayName(id);

    UserDefaults& settings = *view.env_.settings;
    QMenu* menu = newMenu();
    if (view.listening()) {
        menu->addAction(L10n::text(QStringLiteral("Stop making captions")), &view, [&view] {
            if (view.onStopCaptions)
                view.onStopCaptions();
        });
    } else {
        const char* make = view.state_.captions.empty()
                               ? "Make captions in %@"
                               : "Make captions again in %@ (replaces these)";
        menu->addAction(L10n::filled(make, name), &view, [&view, id] {
            if (view.onMakeCaptions)
                view.onMakeCaptions(id);
        });
    }
    QMenu* languages = menu->addMenu(L10n::filled("Language: %@", name));
    languages->setEnabled(!view.captionController_.languages().empty());
    for (const CaptionController::Language& l : view.captionController_.languages()) {
        // The id is copied into the action, because the loop's reference need not outlive the
        // list. Choosing a language only stores it; captions are not made until the item above is
        // used.
        QAction* item = languages->addAction(l.name, &view, [&settings, choice = l.id] {
            settings.set(EditorPreferences::Keys::captionLanguage, choice.toStdString());
        });
        item->setCheckable(true);
        item->setChecked(QLocale(l.id).name() == QLocale(id).name());
    }
    menu->addSeparator();
    QAction* burn = menu->addAction(L10n::text(QStringLiteral("Show captions in the video")), &view,
                                    [&view, &settings] {
                                        // Reads the setting again when clicked and stores its
                                        // opposite, then repaints the preview so the change shows
                                        // at once.
                                        EditorPreferences::setBurnCaptions(
                                            !EditorPreferences::burnCaptions(settings), settings);
                                        view.preview_.update();
                                    });
    burn->setCheckable(true);
    burn->setChecked(EditorPreferences::burnCaptions(settings));
    if (!view.state_.captions.empty()) {
        menu->addAction(L10n::text(QStringLiteral("Remove all captions")), &view,
                        [&view] { view.doc_.setCaptions({}); });
    }
    menu->addSeparator();
    menu->addAction(L10n::text(QStringLiteral(
                        "Made on this computer by the built-in speech engine. An .srt file is "
                        "saved too.")))
        ->setEnabled(false);

    if (event) {
        menu->popup(event->globalPosition().toPoint());
        return;
    }
    auto* captionMenuButton = static_cast<QWidget*>(ui_.captionMenuButton_);
    QWidget* captionView = ui_.captionView_;
    // `isHidden` asks whether the control itself was hidden, not whether its window is on screen.
    if (fromTools || (captionView->isHidden() && captionMenuButton->isHidden())) {
        popUnderTool(menu, EditorTools::Tool::captions);
        return;
    }
    // While captions are being made there may be a row but no caption yet, and then the row itself
    // is the anchor. A hidden button also gives way to the row.
    QWidget* anchor = (view.selection_.caption || !view.state_.captions.empty()) ? captionMenuButton
                                                                                 : captionView;
    if (anchor->isHidden())
        anchor = captionView;
    menu->popup(anchor->mapToGlobal(QPoint(0, anchor->height() + 4)));
}

} // namespace zevrin
