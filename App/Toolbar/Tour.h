#pragma once
// The first-run tour: eight steps over the floating toolbar. Each step shows a speech-bubble
// card (TourBubbleView) beside the part of the toolbar it talks about and a pulsing ring around
// that part; both follow the toolbar 30 times a second while it moves. The "More tools" step
// opens the drawer and plays, over and over, a picture of the drawer's first tool gliding onto
// the toolbar; when the user really pins an item during that step, the card congratulates them
// and the demonstration stops until the step is left.
//
// The card, the ring and the demonstration ghost are three floating windows at level 27, above
// the toolbar and its drawer; they follow "hideToolbarInRecordings" for our own captures (set
// anew at every step). The ring and the ghost let every click through.
//
// Where things are comes from the toolbar view (`tourRect`, in Qt's global coordinates); the
// placement rules work in global points with the origin at the bottom-left of the primary
// screen, as the rest of the toolbar's placement does, and ScreenSpace converts.
//
// Time comes from the services' clock: the follower, the short delay after a step opens, the
// demonstration's phase and the ring's pulse all read it, so tests advance a manual clock.
//
// Lifecycle: created closed (index −1); `start` opens step 1; Back and Next move between steps;
// Next on the last step closes and calls `onFinish`; "Skip tour" closes without it. Closing
// always calls `onDone`, after which the owner may drop the tour (deleteLater: the click that
// closed it is still on the stack). Every callback the tour hands out holds it weakly.
//
// Main thread only.

#include "Core/Geometry/Geometry.h"
#include "Foundation/AppServices.h"
#include "Platform/Runtime/Clock.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QWidget;

namespace zevrin {

class ToolbarView;
class TourBubbleView;

class Tour : public QObject
{
    Q_OBJECT
public:
    struct Step
    {
        QStringList keys; // toolbar parts to point at, in order of preference
        QString title;
        QString body;
        std::function<void()> enter; // run when the step opens
        bool dragDemo = false;
    };

    static constexpr int level = 27;
    static constexpr double followSeconds = 1.0 / 30;
    static constexpr double placeDelaySeconds = 0.05;
    static constexpr double ringMargin = 5;
    static constexpr double ghostSide = 64;
    // The demonstration: rest 0.5 s on the drawer, glide 1.3 s, rest, fade for the last 0.25 s.
    static constexpr double demoCycleSeconds = 2.5;
    static constexpr double demoRestSeconds = 0.5;
    static constexpr double demoGlideSeconds = 1.3;
    static constexpr double demoFadeFromSeconds = 2.25;
    static constexpr double demoFadedAlpha = 0.3;
    // The ring's pulse: opacity 1 down to 0.45 in 0.9 s and back, forever.
    static constexpr double pulseSeconds = 0.9;
    static constexpr double pulseLowOpacity = 0.45;

    Tour(ToolbarView& bar, std::function<void()> onDone, AppServices services);
    ~Tour() override;

    // Opens step 1 and starts following; nothing while open.
    void start();
    // Hides everything, closes the drawer and calls onDone; nothing unless open.
    void close();

    // Called when the user goes past the last step.
    std::function<void()> onFinish;

    bool isOpen() const { return isOpen_; }
    int index() const { return index_; }
    const std::vector<Step>& steps() const { return steps_; }
    bool pinnedDuringDemo() const { return pinnedDuringDemo_; }

    // The windows and the card, for the shell's tests and the pictures.
    QWidget* bubble() const { return bubble_.get(); }
    TourBubbleView& card() const { return *card_; }
    QWidget* ring() const { return ring_.get(); }
    QWidget* ghost() const { return ghost_.get(); }
    // The item whose picture the ghost shows, and where the picture sits in the ghost.
    const QString& ghostItem() const { return ghostItem_; }
    // The ghost's alpha and the ring's opacity as last set (the windows' own need a compositor).
    double ghostAlpha() const { return ghostAlpha_; }
    double ringOpacity() const { return ringOpacity_; }
    QRectF ghostPictureFrame() const;

    // --- The rules, in bottom-left global points ---
    struct Placement
    {
        Point origin; // the card's bottom-left corner
        bool arrowOnLeft = true;
        double arrowY = 20;
    };
    // Where a card of `size` goes for the target `target` on a screen whose visible area is
    // `visible`: beside the toolbar (`toolbar`, or the target when there is none; for the
    // demonstration step the toolbar and the target together), on the side with more room,
    // pointing at the target's middle (30 points below the top of a target taller than 60),
    // kept on screen.
    static Placement cardPlacement(const Rect& target, const std::optional<Rect>& toolbar,
                                   bool dragDemo, const Rect& visible, Size size);
    // The demonstration's progress from the drawer (0) to the toolbar (1) at `phase` seconds
    // into its cycle: ease in and out over the glide.
    static double demoProgress(double phase);
    static double demoAlpha(double phase);
    // The ring's opacity `seconds` into its pulse.
    static double pulseOpacity(double seconds);

private:
    static std::vector<Step> makeSteps(ToolbarView& bar);
    void go(int i);
    void place();
    void demo();
    void pinned();
    void scheduleFollow();
    std::optional<QRect> target() const;
    std::optional<QRect> rect(const QString& key) const;
    void orderOutGhost();

    QPointer<ToolbarView> bar_;
    std::function<void()> onDone_;
    AppServices services_;
    std::vector<Step> steps_;
    int index_ = -1;
    bool pinnedDuringDemo_ = false;
    double demoStart_ = 0;
    double pulseStart_ = 0;
    std::optional<Clock::Handle> follow_;
    std::unique_ptr<QWidget> bubble_;
    TourBubbleView* card_ = nullptr;
    std::unique_ptr<QWidget> ring_;
    std::unique_ptr<QWidget> ghost_;
    QString ghostItem_;
    double ghostAlpha_ = 1;
    double ringOpacity_ = 1;
    bool isOpen_ = false;
};

} // namespace zevrin
