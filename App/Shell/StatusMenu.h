#pragma once
// The status item: the logo in the system tray and its menu, the application's command surface
// beside the toolbar. The menu is rebuilt from scratch in the current language on every
// language change; the four items whose state changes (drawing mode, hidden ink, toolbar, undo)
// are refreshed each time it opens. The phone-pen item is left out while an administrator
// switches the phone pen off.
//
// A left click on the tray icon opens the menu as a right click does, since many panels give
// the icon only one of the two. Without a tray host (no panel, or one without a tray) the icon
// waits for one to start; until then the toolbar and the global shortcuts are the way in.
//
// The menu shows the shortcuts as this desktop writes them (Ctrl+Alt+D, Ctrl+,); the global
// shortcuts themselves are registered elsewhere, and the menu's key hints act only while it is
// open.
//
// Main thread only.

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class QAction;
class QIcon;
class QMenu;
class QSystemTrayIcon;

namespace zevrin {

class ManagedStore;

class StatusMenu : public QObject
{
    Q_OBJECT
public:
    // What the items do and show; an unset command does nothing, an unset query reads false.
    struct Commands
    {
        std::function<void()> toggleDraw, toggleToolbar, toggleHide, undo, clear, screenshot,
            copyText, laser, saveDrawing, openDrawing, openPhonePen, openLibrary, openShots,
            openSettings, checkUpdates, quit;
        std::function<bool()> drawMode, inkHidden, toolbarVisible, canUndo;
    };

    StatusMenu(Commands commands, const ManagedStore& managed, QObject* parent = nullptr);
    ~StatusMenu() override;

    // Puts the icon into the tray, now or as soon as a tray host starts; false (logged) while
    // there is none.
    bool showIcon();
    // A fresh menu in the current language, installed on the icon.
    void buildMenu();
    // Check marks and the enabled state of "Undo", as the menu opens.
    void refresh();

    QMenu* menu() const { return menu_.get(); }
    QSystemTrayIcon* trayIcon() const { return tray_.get(); }
    QAction* drawItem() const { return drawItem_; }
    QAction* hideItem() const { return hideItem_; }
    QAction* toolbarItem() const { return toolbarItem_; }
    QAction* undoItem() const { return undoItem_; }

    // The logo for the tray: the colour mark with a dark outline, so it shows on light and dark
    // panels alike.
    static QIcon icon();

private:
    QAction* add(const QString& title, const char* keys, const std::function<void()>& command);

    Commands commands_;
    const ManagedStore& managed_;
    std::unique_ptr<QMenu> menu_;
    std::unique_ptr<QSystemTrayIcon> tray_;
    QPointer<QAction> drawItem_;
    QPointer<QAction> hideItem_;
    QPointer<QAction> toolbarItem_;
    QPointer<QAction> undoItem_;
};

} // namespace zevrin
