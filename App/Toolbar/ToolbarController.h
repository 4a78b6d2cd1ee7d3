#pragma once
// Owns the floating toolbar: a borderless panel above ordinary windows on every desktop that
// never takes the keyboard focus, with the toolbar view as its content. Decides where it first
// shows, keeps it on a screen, stores its top-left corner after every move, and shows or hides
// it on request. One for the whole run, made by the application at launch.
//
// Positions follow the stored "toolbarTopLeft" (left edge and top edge in global points with
// the origin at the bottom-left of the primary screen), written after every move of the panel,
// whoever moved it.
//
// Main thread only.

#include <QObject>

#include <functional>
#include <memory>

class QWidget;

namespace zevrin {

struct AppServices;
class OverlayManager;
class ToolbarPanel;
class ToolbarView;
class UserDefaults;

class ToolbarController : public QObject
{
    Q_OBJECT
public:
    static inline const QString visibilityChanged =
        QStringLiteral("Zevrin.toolbarVisibilityChanged");

    // onExit asks the application to quit (through its quit guard).
    ToolbarController(OverlayManager& overlay, std::function<void()> onExit,
                      QObject* parent = nullptr);
    ~ToolbarController() override;

    // Shows or hides the toolbar (hiding also hides the drawer), stores "toolbarVisible" and
    // posts "Zevrin.toolbarVisibilityChanged".
    void setVisible(bool show);
    bool isVisible() const;
    // Brings the panel back onto a screen.
    void keepOnScreen();
    // Applies "hideToolbarInRecordings" to the toolbar and the drawer again.
    void applyCaptureVisibility();

    ToolbarPanel* panel() const;
    ToolbarView& view() const;

    // A toolbar over a headless overlay with the given services, for windows that are laid out
    // without the application around them (the label-fit check).
    struct Headless
    {
        std::unique_ptr<OverlayManager> overlay;
        std::unique_ptr<ToolbarController> controller;
        ~Headless();
    };
    static std::shared_ptr<Headless> headless(const AppServices& services);

private:
    void place();
    void snapAfterRotate();
    void windowDidMove();
    UserDefaults& settings() const;

    OverlayManager& overlay_;
    std::unique_ptr<ToolbarPanel> panel_;
    ToolbarView* view_ = nullptr;
};

} // namespace zevrin
