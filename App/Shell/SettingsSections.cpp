// The table of the Settings window: seven sections and their rows. Each row reaches its owner
// through the owner's own interface (the overlay, the toolbar, sticky ink, the appearance, the
// login item, the updater) or stores the setting that the owner reads.

#include "Foundation/AppVersion.h"
#include "Foundation/Localization/L10n.h"
#include "Foundation/Localization/LanguageMenu.h"
#include "Foundation/Policy.h"
#include "Foundation/Preferences.h"
#include "Overlay/OverlayManager.h"
#include "Overlay/OverlayServices.h"
#include "Platform/Graphics/Appearance.h"
#include "Recorder/RecorderSettingKeys.h"
#include "Shell/LoginItem.h"
#include "Shell/SettingsWindow.h"
#include "Shell/Updater.h"
#include "Shell/WebHost.h"
#include "Toolbar/ToolbarController.h"
#include "Toolbar/ToolbarView.h"

#include <QCursor>
#include <QDesktopServices>
#include <QMenu>

#include <limits>
#include <string>

namespace zevrin {

namespace {

using Row = SettingsRow;

// Looks up the translation of an English source string at the moment of the call. The bytes are
// decoded as UTF-8 because some captions, such as "Open…", hold characters that Latin-1 does not
// have.
QString localized(const char* english)
{
    return L10n::text(QString::fromUtf8(english));
}

// Keeps the order given. That matters for chip rows, where a label's position is the index that
// the getter and the setter exchange.
QStringList localizedList(std::initializer_list<const char*> english)
{
    QStringList out;
    for (const char* text : english)
        out << localized(text);
    return out;
}

// The title is translated here, but the description must come in already localized, because some
// rows choose between two texts at run time. Plain English passed as `desc` would be shown
// untranslated.
Row toggle(const char* icon, const char* title, QString desc, std::function<bool()> get,
           std::function<void(bool)> set, QStringList keys = {})
{
    return Row{QString::fromLatin1(icon), localized(title), std::move(desc), std::move(keys),
               Row::Toggle{std::move(get), std::move(set)}};
}

// A button's caption and two flags, filled by position in the rows below: {"Draw", true, true} is
// a primary button with `closeFirst` set, while {"Clear"} leaves both flags false.
struct ButtonSpec
{
    const char* title;
    bool primary = false;
    bool closeFirst = false;
};

// Unlike `toggle`, this translates the description and the caption itself, so callers pass the
// English source. A row with text made at run time, such as the version or a language's own name,
// is built by hand as a `Row` instead.
Row button(const char* icon, const char* title, const char* desc, ButtonSpec spec,
           std::function<void()> run, QStringList keys = {})
{
    return Row{QString::fromLatin1(icon), localized(title), localized(desc), std::move(keys),
               Row::Button{localized(spec.title), spec.primary, spec.closeFirst, std::move(run)}};
}

// `get` returns the position of the chosen label in `labels`, counted from 0, and `set` receives
// the position of the newly chosen one. Reordering the labels therefore changes what a stored
// index means.
Row chips(const char* icon, const char* title, const char* desc, QStringList labels,
          std::function<int()> get, std::function<void(int)> set, QStringList keys = {})
{
    return Row{QString::fromLatin1(icon), localized(title), localized(desc), std::move(keys),
               Row::Chips{std::move(labels), std::move(get), std::move(set)}};
}

// Narrows a stored 64-bit number to the int that a chip row's getter returns. Clamping keeps a
// huge value from wrapping into an index that looks real: with a 32-bit int a plain cast would
// turn 4294967297 into 1, while here it becomes 2147483647. The result is not limited to the
// number of chips.
int storedIndex(const UserDefaults& store, const SettingKey<std::int64_t>& key)
{
    const std::int64_t value = store.get(key);
    return int(std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(),
                                        std::numeric_limits<int>::max()));
}

// `path` is the part after the site's address, such as "/guide". When the address is empty or
// `WebHost` does not allow it, the click does nothing.
void openWebPage(const char* path)
{
    const QUrl url = WebHost::url(QString::fromLatin1(path));
    // A build without a web site has no pages to show.
    if (!url.isEmpty() && WebHost::allowed(url))
        QDesktopServices::openUrl(url);
}

// The language button reads the language's own name, never translated.
QString languageButtonTitle()
{
    return ownName(L10n::resolved()) + QStringLiteral("  ▾");
}

} // namespace

// Builds the table in display order. The section headings are translated right here, but each
// section's rows come from a closure, so row texts and policy tests are worked out afresh whenever
// that closure is called. The closures run after this method has returned, so they capture by
// value; a capture of a local by reference would dangle.
std::vector<SettingsSection> SettingsWindowController::makeSections()
{
    // Becomes null when the controller is destroyed, so that a closure still held by a widget or a
    // pending delay can notice it.
    QPointer<SettingsWindowController> self(this);
    // The closures keep plain pointers to what lives for the whole run.
    OverlayManager* overlay = &overlay_;
    ToolbarController* toolbar = &toolbar_;
    ManagedStore* managed = &managed_;
    UserDefaults* store = &settings();
    // Only a prefix for the key caps: `ctrlAlt + "D"` reads "Ctrl+Alt+D". These strings are
    // labels, and giving one to a row registers no shortcut.
    const QString ctrlAlt = QStringLiteral("Ctrl+Alt+");

    // Calls one of the controller's callbacks when it is set, now or after `delay` seconds.
    auto callback = [self](std::function<void()> SettingsWindowController::*field,
                           double delay = 0) {
        // `field` is a pointer to member, so the callback is looked up at the click and not when
        // the table is built. One that is assigned later is still found.
        return [self, field, delay] {
            if (!self)
                return;
            // Tests the controller and the callback again, because either may have gone during the
            // delay. The outer test is needed as well, since `later` is called on the controller
            // itself.
            auto call = [self, field] {
                if (self && (self.data()->*field))
                    (self.data()->*field)();
            };
            if (delay > 0)
                self->later(delay, call);
            else
                call();
        };
    };
    // For setters that change what the rows show. Call it last, after the new value is in place,
    // because the getters of newly made rows read the current state.
    auto rerender = [self] {
        if (self)
            self->renderRows();
    };
    // The inner closure holds a reference to the caller's key object, not a copy, so the key must
    // live as long as the row does. Pass a named, long-lived key here, never a temporary; the same
    // goes for `storeEffect`.
    auto storeBool = [store](const SettingKey<bool>& key) {
        return [store, &key](bool on) { store->set(key, on); };
    };
    // The presenter effects follow their rows at once.
    auto storeEffect = [store, self](const SettingKey<bool>& key) {
        // The value is stored before `onEffects` is called, because that callback gets no argument
        // and can learn the new state only from the settings.
        return [store, self, &key](bool on) {
            store->set(key, on);
            if (self && self->onEffects)
                self->onEffects();
        };
    };
    // Takes the place of the usual description on rows whose setting is forced by policy.
    const QString managedText = localized("Managed by your organization.");

    std::vector<Section> sections;

    sections.push_back(
        {QStringLiteral("bolt"), localized("Quick actions"),
         localized("The things you do most, one click away."), [=] {
             std::vector<Row> rows;
             // The card's button passes `closeFirst` to its action before it calls `run`, so the
             // window has been asked to close by the time draw mode is switched on.
             rows.push_back(button("pencil.tip", "Start drawing",
                                   "Draw over anything on the screen.", {"Draw", true, true},
                                   [overlay] { overlay->setDrawMode(true); }, {ctrlAlt + "D"}));
             // Nothing is stored here: both closures go to the toolbar itself, so the switch
             // starts from the toolbar's real state, however it was last shown or hidden.
             rows.push_back(toggle(
                 "sidebar.right", "Show the toolbar",
                 localized("The floating toolbar with your tools and colours."),
                 [toolbar] { return toolbar->isVisible(); },
                 [toolbar](bool on) { toolbar->setVisible(on); }, {ctrlAlt + "T"}));
             rows.push_back(toggle(
                 "rectangle.split.3x1", "Horizontal toolbar",
                 localized("Lay the toolbar out in a row instead of a column."),
                 [toolbar] { return toolbar->view().horizontal(); },
                 [toolbar](bool on) { toolbar->view().setHorizontal(on); }));
             rows.push_back(button("camera", "Take a screenshot",
                                   "Saved to Pictures › Zevrin and copied to the clipboard.",
                                   {"Capture", false, true},
                                   [self, overlay] {
                                       // The wait starts after the card's action has run, which
                                       // gives a closing Settings window time to leave the screen
                                       // before the picture is taken. The timer belongs to the
                                       // controller, so without one no screenshot is started.
                                       if (self)
                                           self->later(screenshotDelaySeconds,
                                                       [overlay] { overlay->takeScreenshot(); });
                                   },
                                   {ctrlAlt + "S"}));
             // The Recording section has the same row with a primary button. A change to the text,
             // the delay or the keys here belongs there too.
             rows.push_back(
                 button("record.circle", "Record the screen",
                        "Your drawings are in the video; the toolbar and Zevrin's windows "
                        "are not. Saved as MP4 in Videos › Zevrin.",
                        {"Record", false, true},
                        callback(&SettingsWindowController::onRecord, recorderDelaySeconds),
                        {ctrlAlt + "R"}));
             rows.push_back(button("text.viewfinder", "Copy text from the screen",
                                   "Drag a box around any text, even in a picture or video.",
                                   {"Copy text", false, true},
                                   [overlay] { overlay->startTextGrab(); }, {ctrlAlt + "O"}));
             // `closeFirst` stays false, so the card's action is not asked to close the window
             // before the drawings are cleared.
             rows.push_back(button("trash", "Clear all drawings",
                                   "Removes everything drawn on the screen. Undo with Ctrl+Z.",
                                   {"Clear"}, [overlay] { overlay->clear(); }, {ctrlAlt + "C"}));
             rows.push_back(button("square.and.arrow.down", "Save drawing",
                                   "Keep the drawings in a file to open again later.",
                                   {"Save…", false, true}, [overlay] { overlay->saveDrawing(); }));
             rows.push_back(button("doc", "Open drawing", "Bring back drawings you saved before.",
                                   {"Open…", false, true}, [overlay] { overlay->openDrawing(); }));
             rows.push_back(button("folder", "Screenshots folder",
                                   "Open the folder with all your screenshots.", {"Open folder"},
                                   [] { openScreenshots(); }));
             return rows;
         }});

    sections.push_back(
        {QStringLiteral("scribble"), localized("Drawing"),
         localized("How your pen, shapes and highlighter behave."), [=] {
             std::vector<Row> rows;
             rows.push_back(toggle(
                 "pin", "Stick drawings to windows",
                 localized("Drawings move with the window, scroll with the page, and hide when you "
                           "switch "
                           "tab "
                           "or the window is covered."),
                 [store] { return Preferences::stickyInk(*store); },
                 [overlay, store](bool on) {
                     // Without the engine there is nothing the setting could change.
                     StickyInkServices* sticky = overlay->sticky();
                     if (sticky == nullptr)
                         return;
                     // `apply` takes no argument, so the new value has to be in the store before
                     // it is called.
                     store->set(SettingKeys::stickyInk, on);
                     sticky->apply();
                 }));
             // A row that uses `storeBool` tells nobody about the change. Whatever depends on the
             // setting has to read it from the store; where something must react at once, the row
             // needs a setter of its own.
             rows.push_back(toggle(
                 "highlighter", "Smart highlighter",
                 localized("A highlight snaps into a neat, straight band on the line of "
                           "text when you let go."),
                 [store] { return Preferences::smartHighlighterChoice(*store); },
                 storeBool(SettingKeys::smartHighlighter)));
             rows.push_back(toggle(
                 "square.on.circle", "Smart shapes",
                 localized("Stop for a moment at the end of a line, box or circle before "
                           "letting go, and it becomes a clean shape."),
                 [store] { return Preferences::smartShapes(*store); },
                 storeBool(SettingKeys::smartShapes)));
             // The overlay holds this state, so the row asks and tells the overlay and leaves the
             // store alone.
             rows.push_back(toggle(
                 "timer", "Disappearing ink",
                 localized("Lines fade away a few seconds after you draw them."),
                 [overlay] { return overlay->fadeInk(); },
                 [overlay](bool on) { overlay->setFadeInk(on); }, {QStringLiteral("I")}));
             // Built by hand because the helpers above each add a control. For a note the card
             // makes none, so the long description gets the full text column.
             rows.push_back(
                 Row{QStringLiteral("hand.point.up.left"),
                     localized("Change a drawing after you've drawn it"),
                     localized("Right-click any drawing to grab it. Drag it to move, drag the "
                               "corner handles to resize, pick a colour or size to change it, "
                               "Delete removes it. Click empty space to carry on drawing."),
                     {},
                     Row::Note{}});
             return rows;
         }});

    sections.push_back(
        {QStringLiteral("person.wave.2"), localized("Presenting"),
         localized("Help your audience follow along while you present or record."), [=] {
             std::vector<Row> rows;
             rows.push_back(toggle(
                 "eye.slash", "Hide the toolbar in recordings",
                 localized(
                     "When you record with Zevrin, viewers see your drawings but not the toolbar, "
                     "menus "
                     "or this window. Other screen recorders and screen sharing still show them."),
                 [store] { return Preferences::hideToolbarChoice(*store); },
                 [self, toolbar, store](bool on) {
                     // Neither of the two calls below receives the new value, so it is stored
                     // first. The toolbar and this controller are then told separately; leaving
                     // one out would leave its windows at the old state.
                     store->set(SettingKeys::hideToolbarInRecordings, on);
                     toolbar->applyCaptureVisibility();
                     if (self)
                         self->applySharingType();
                 }));
             rows.push_back(toggle(
                 "keyboard", "Hold Ctrl+Alt to draw",
                 localized("Draw only while the keys are held; let go and the mouse works "
                           "normally again."),
                 [store] { return Preferences::holdToDraw(*store); },
                 storeBool(SettingKeys::holdToDraw)));
             // This row and the next two write through `storeEffect`, so a flip both stores the
             // value and calls `onEffects`. With `storeBool` in its place the value would be
             // stored without that call.
             rows.push_back(toggle(
                 "cursorarrow.rays", "Highlight the mouse pointer",
                 localized("A soft glow around the pointer so people can see where you are."),
                 [store] { return store->get(RecorderSettingKeys::cursorHalo); },
                 storeEffect(RecorderSettingKeys::cursorHalo)));
             rows.push_back(toggle(
                 "cursorarrow.click.2", "Show mouse clicks",
                 localized("A ripple wherever you click."),
                 [store] { return store->get(RecorderSettingKeys::showClicks); },
                 storeEffect(RecorderSettingKeys::showClicks)));
             rows.push_back(toggle(
                 "command", "Show keyboard shortcuts",
                 localized("Shortcuts you press (like Ctrl+C) appear on screen for a "
                           "moment. Normal typing is never shown."),
                 [store] { return store->get(RecorderSettingKeys::showKeys); },
                 storeEffect(RecorderSettingKeys::showKeys)));
             // Under this policy the row is left out altogether. The test is made while the rows
             // are built, so a policy change shows only once they are built again.
             if (!Policy::isForcedOn(*managed, Policy::disablePhonePen))
                 rows.push_back(button(
                     "iphone", "Use your phone as a pen",
                     "Scan a code with your phone or tablet and draw on this computer "
                     "from it. Works on the same Wi-Fi; nothing goes through the "
                     "internet.",
                     {"Show code", false, true}, callback(&SettingsWindowController::onPhonePen)));
             return rows;
         }});

    sections.push_back(
        {QStringLiteral("record.circle"), localized("Recording"),
         localized("Record your screen with your drawings, your voice and your face."), [=] {
             std::vector<Row> rows;
             rows.push_back(
                 button("record.circle", "Record the screen",
                        "Your drawings are in the video; the toolbar and Zevrin's windows "
                        "are not. Saved as MP4 in Videos › Zevrin.",
                        {"Record", true, true},
                        callback(&SettingsWindowController::onRecord, recorderDelaySeconds),
                        {ctrlAlt + "R"}));
             // The getter casts the stored kind straight to an index, so the labels must stand in
             // the numeric order of `RecorderChoice::Kind`. The setter below spells out the same
             // mapping and has to change along with it.
             rows.push_back(chips(
                 "macwindow", "What to record",
                 "The choice the recorder starts with. You can change it each time.",
                 localizedList({"Screen", "Window", "Region"}),
                 [store] { return int(Preferences::recorderChoice(*store).kind); },
                 [store, rerender](int index) {
                     // Starts from the stored choice and replaces only its kind, so whatever else
                     // the choice holds is written back unchanged. Index 1 gives window, 2 gives
                     // region, and any other index gives screen.
                     RecorderChoice choice = Preferences::recorderChoice(*store);
                     choice.kind = index == 1   ? RecorderChoice::Kind::window
                                   : index == 2 ? RecorderChoice::Kind::region
                                                : RecorderChoice::Kind::screen;
                     Preferences::setRecorderChoice(choice, *store);
                     rerender();
                 }));
             rows.push_back(chips(
                 "square.on.circle", "Webcam frame", "Circle, square, wide or tall.",
                 localizedList({"Circle", "Square", "Wide", "Tall"}),
                 [store] { return rawValue(store->get(RecorderSettingKeys::webcamShape)); },
                 [store, rerender](int index) {
                     // An index that matches no shape is stored as the circle. The getter returns
                     // the shape's raw number as the index, so the labels have to follow those
                     // numbers.
                     store->set(RecorderSettingKeys::webcamShape,
                                camShapeFromRawValue(index).value_or(CamShape::circle));
                     rerender();
                 }));
             // Like the recorder rows, this one and the next call back after
             // `recorderDelaySeconds`, counted from the click, with `closeFirst` already passed
             // on.
             rows.push_back(
                 button("scissors", "Edit a recording",
                        "Cut the start or the end, zoom in on your clicks, and blur private "
                        "things. Saved as a new file; the original stays as it is.",
                        {"Choose video…", false, true},
                        callback(&SettingsWindowController::onTrim, recorderDelaySeconds)));
             rows.push_back(
                 button("film.stack", "Your recordings",
                        "All your recordings with a picture of each: play, edit, copy, "
                        "rename or delete them.",
                        {"Open recordings", false, true},
                        callback(&SettingsWindowController::onLibrary, recorderDelaySeconds)));
             return rows;
         }});

    sections.push_back(
        {QStringLiteral("rectangle.inset.filled"), localized("Board"),
         localized("The white or black board you can draw on (B while drawing)."), [overlay] {
             std::vector<Row> rows;
             // The index goes to the overlay and comes back unchanged, so the labels must follow
             // the overlay's own pattern numbers. This section needs neither the store nor the
             // controller, so its closure captures the overlay alone.
             rows.push_back(chips(
                 "square.grid.3x3", "Background", "The pattern on the board.",
                 localizedList({"Plain", "Grid", "Lined", "Graph paper"}),
                 [overlay] { return overlay->boardPattern(); },
                 [overlay](int index) { overlay->setBoardPattern(index); }, {QStringLiteral("G")}));
             return rows;
         }});

    sections.push_back(
        {QStringLiteral("gearshape"), localized("App & updates"),
         localized("Look, startup, updates and privacy."), [=] {
             std::vector<Row> rows;
             // Built by hand because the caption is already final: `button` would pass it through
             // the translation as if it were an English source string.
             rows.push_back(Row{
                 QStringLiteral("globe"),
                 localized("Language"),
                 localized("Zevrin uses your system's language unless you pick another one "
                           "here."),
                 {},
                 Row::Button{languageButtonTitle(), false, false, [self] {
                                 // `popup` returns at once, so the menu has to outlive this
                                 // closure; WA_DeleteOnClose frees it when it closes. When the
                                 // controller is gone the menu is made without a parent window.
                                 QMenu* menu = LanguageMenu::make(self ? self->window() : nullptr);
                                 menu->setAttribute(Qt::WA_DeleteOnClose);
                                 menu->popup(QCursor::pos());
                             }}});
             // The index itself is what gets stored: 0 matches the system, 1 is light and 2 is
             // dark. Moving a label would change the meaning of settings already saved.
             rows.push_back(chips(
                 "circle.lefthalf.filled", "Appearance",
                 "Follow the system, or always light or dark.",
                 localizedList({"Match the system", "Light", "Dark"}),
                 [store] { return storedIndex(*store, Appearance::themeKey); },
                 [store, rerender](int index) {
                     // The order counts: `apply` takes no argument, so the theme is stored before
                     // it, and the rows are rendered last so that they are made after the theme
                     // has been applied.
                     store->set(Appearance::themeKey, index);
                     Appearance::apply();
                     rerender();
                 }));
             rows.push_back(toggle(
                 "power", "Open at login",
                 localized("Zevrin is ready in the system tray as soon as you log in."),
                 [] { return LoginItem::isOn(); },
                 [rerender](bool on) {
                     // No setting is kept for this. Rendering again makes the switch ask `isOn`
                     // once more, so it shows the login item's actual state even when the change
                     // did not take effect.
                     LoginItem::set(on);
                     rerender();
                 }));
             // The policy decides only which description is shown. The switch reads and writes
             // through the updater, and nothing is stored here.
             rows.push_back(toggle(
                 "arrow.down.circle", "Automatic updates",
                 Policy::isForced(*managed, Policy::disableAutoUpdate)
                     ? managedText
                     : localized("Zevrin looks for a new version now and then and tells you where "
                                 "to get it."),
                 [] { return Updater::shared().automatic(); },
                 [](bool on) { Updater::shared().setAutomatic(on); }));
             // The version is put in after the translation, because a text that already held it
             // would match no source string. With version 1.2.0 the English reads "You have
             // version 1.2.0."
             rows.push_back(Row{
                 QStringLiteral("arrow.clockwise"),
                 localized("Check for updates"),
                 localized("You have version %@.")
                     .replace(QLatin1String("%@"), QString::fromStdString(AppVersion::current())),
                 {},
                 Row::Button{localized("Check now"), false, false,
                             [] { Updater::shared().checkNow(); }}});
             rows.push_back(toggle(
                 "chart.bar", "Send anonymous usage stats",
                 Policy::isForced(*managed, Policy::disableUsageStats)
                     ? managedText
                     : localized(
                           "Only counts like the app version and which features are used. Never "
                           "your "
                           "drawings or screen."),
                 [store, managed] {
                     // Shows on only when the stored choice is on and no policy forces the stats
                     // off. With a stored true and the policy forced on, the switch reads off
                     // while the store keeps the user's choice.
                     return Preferences::usageStats(*store) &&
                            !Policy::isForcedOn(*managed, Policy::disableUsageStats);
                 },
                 storeBool(SettingKeys::usageStats)));
             return rows;
         }});

    sections.push_back(
        {QStringLiteral("questionmark.circle"), localized("Help"),
         localized("Learn Zevrin, and tell us what you think."), [=] {
             std::vector<Row> rows;
             // No delay is given, so it defaults to 0 and `onTour` is called within the click,
             // right after `closeFirst` has been passed on.
             rows.push_back(button("signpost.right", "Quick tour",
                                   "A short walk through the toolbar.", {"Start tour", false, true},
                                   callback(&SettingsWindowController::onTour)));
             rows.push_back(button("command", "Keyboard shortcuts", "Every shortcut on one page.",
                                   {"Show"}, callback(&SettingsWindowController::onShortcuts)));
             rows.push_back(button("book", "User guide", "How to use every tool.", {"Open"},
                                   [] { openWebPage("/guide"); }));
             rows.push_back(button("newspaper", "What's new", "The changes in each version.",
                                   {"Open"}, [] { openWebPage("/releases.html"); }));
             // Left out altogether under its policy, like the phone pen row, and likewise decided
             // each time the rows are built.
             if (!Policy::isForcedOn(*managed, Policy::disableFeedback))
                 rows.push_back(button(
                     "bubble.left.and.bubble.right", "Send feedback",
                     "An idea, a problem, or something you love. Every message is "
                     "read.",
                     {"Write…", false, true}, callback(&SettingsWindowController::onFeedback)));
             return rows;
         }});

    return sections;
}

} // namespace zevrin
