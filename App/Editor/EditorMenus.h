#pragma once
// The editor's menus: a clip's (from the film strip), the speed tool's and the captions'. Only
// one is on screen at a time; a new one closes the one before. Each is a window of its own that
// deletes itself when it closes.
//
// The menus read the edit the view's document holds and change it through the document and the
// view's commands, which record the undo steps.
//
// Main thread only.

#include "Editor/EditorTools.h"

#include <QPointer>
#include <QString>

#include <cstddef>
#include <optional>

class QMenu;
class QMouseEvent;

namespace zevrin {

struct EditorChrome;
class TrimView;

class EditorMenus
{
public:
    EditorMenus(TrimView& view, EditorChrome& ui) : view_(view), ui_(ui) {}
    EditorMenus(const EditorMenus&) = delete;
    EditorMenus& operator=(const EditorMenus&) = delete;

    // The menu on screen, while one is.
    QMenu* shown() const;
    // At `event`'s place, else at the pointer; none while a save runs.
    void showClipMenu(QMouseEvent* event, double t);
    void showSpeedMenu();
    // At `event`'s place, else under the captions tool (`fromTools`, or when the caption row is
    // hidden), else under the caption row's button or the row itself. Beeps while a save runs or
    // without a file.
    void showCaptionMenu(QMouseEvent* event, bool fromTools);
    // The offered language the saved choice or the system's language picks.
    std::optional<QString> preferredCaptionLanguage() const;

private:
    QMenu* newMenu();
    void addSpeedItems(QMenu* menu, size_t clip);
    void addCutItem(QMenu* menu, size_t clip);
    void popUnderTool(QMenu* menu, EditorTools::Tool tool);

    TrimView& view_;
    EditorChrome& ui_;
    QPointer<QMenu> menu_;
};

} // namespace zevrin
