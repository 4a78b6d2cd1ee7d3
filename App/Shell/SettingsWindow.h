#pragma once
// The application's preferences window: a fixed 900 x 620 window with the section list on the
// left and, on the right, the section's name, its subtitle and a scrolling column of cards, one
// per row of the section (the table is built by makeSections, in SettingsSections.cpp).
//
// It is an ordinary window of the desktop, managed by the window manager like any other, so it
// takes the keyboard the normal way and can be moved between desktops. It needs no window level:
// showing it turns drawing off, and with drawing off the overlay lets every click and key
// through, as it does for every other program. Closing it, Esc and the buttons that close first
// only hide it; `show` brings it back, centred, on the section it showed last.
//
// The rows are built afresh whenever the section is drawn: on `show`, on a change of the overlay
// or of the toolbar's visibility while the window is visible, after the few rows whose change
// alters other rows, and after a language change, which keeps the section that was open.
//
// The settings it reads and writes are the overlay's store, and the managed keys come from the
// store given at creation, so a test can hand in its own of both. Main thread only.

#include "Foundation/Policy.h"
#include "Shell/SettingsSections.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QScrollArea;

namespace zevrin {

class FlippedView;
class ManagedStore;
class OverlayManager;
class SettingsCard;
class PaintedLabel;
class SettingsScroller;
class SettingsSidebar;
class ToolbarController;
class UserDefaults;

// The window's content: the paper, the line beside the sidebar, and Esc.
class SettingsRootView : public QWidget
{
    Q_OBJECT
public:
    explicit SettingsRootView(QWidget* parent = nullptr);

    std::function<void()> onEscape;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
};

class SettingsWindowController : public QObject
{
    Q_OBJECT
public:
    using Section = SettingsSection;
    using Row = SettingsRow;

    static constexpr int windowWidth = 900;
    static constexpr int windowHeight = 620;
    // Seconds between a button's press and the capture or recorder it starts, so that the
    // hidden window is gone from the screen first.
    static constexpr double screenshotDelaySeconds = 0.3;
    static constexpr double recorderDelaySeconds = 0.2;

    SettingsWindowController(OverlayManager& overlay, ToolbarController& toolbar,
                             ManagedStore& managed, QObject* parent = nullptr);
    ~SettingsWindowController() override;

    // Shows the window on `section` (clamped), or on the one it showed last.
    void show(std::optional<int> section = std::nullopt);
    // Every text again, in the new language, on the same section.
    void relabel();
    // Draws the rows again while the window is visible.
    void refresh();
    // Opens the screenshots folder in the file manager, making it first when needed.
    static void openScreenshots();

    std::function<void()> onQuit;
    std::function<void()> onShortcuts;
    std::function<void()> onTour;
    std::function<void()> onFeedback;
    std::function<void()> onPhonePen;
    std::function<void()> onRecord;
    std::function<void()> onTrim;
    std::function<void()> onLibrary;
    // One of the presenter effects was switched.
    std::function<void()> onEffects;

    QWidget* window() const;
    SettingsSidebar* sidebar() const { return sidebar_; }
    PaintedLabel* header() const { return header_; }
    PaintedLabel* subheader() const { return subheader_; }
    QScrollArea* scroll() const { return scroll_; }
    FlippedView* doc() const { return doc_; }
    const std::vector<Section>& sections() const { return sections_; }
    int current() const { return current_; }
    // The cards of the section shown, top to bottom.
    std::vector<SettingsCard*> cards() const;

private:
    void build();
    void select(int index);
    void renderRows();
    std::vector<Section> makeSections();
    void hideWindow();
    void applySharingType();
    // Runs `work` `seconds` from now on the main thread, unless this controller is gone.
    void later(double seconds, std::function<void()> work);
    UserDefaults& settings() const;

    OverlayManager& overlay_;
    ToolbarController& toolbar_;
    ManagedStore& managed_;

    std::unique_ptr<SettingsRootView> root_;
    SettingsSidebar* sidebar_ = nullptr;
    PaintedLabel* header_ = nullptr;
    PaintedLabel* subheader_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    FlippedView* doc_ = nullptr;
    SettingsScroller* scroller_ = nullptr;
    std::vector<QPointer<SettingsCard>> cards_;
    std::vector<Section> sections_;
    int current_ = 0;
};

} // namespace zevrin
