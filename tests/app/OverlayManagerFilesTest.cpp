// Saving the overlay's drawing to real files and opening them again.

#include "OverlayFixture.h"

#include "Core/Ink/DrawingFile.h"
#include "Overlay/CanvasToolSet.h"
#include "Overlay/DrawingFilePanels.h"
#include "Overlay/OverlayServices.h"
#include "Overlay/TextEditor.h"
#include "Overlay/TextItem.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <csignal>
#include <fstream>
#include <limits>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

using zevrin::DrawingFile;
using zevrin::DrawingFilePanels;
using zevrin::InkPoint;
using zevrin::InkStroke;
using zevrin::InkStrokePtr;
using zevrin::Point;
using zevrin::Rect;
using zevrin::RGBA;
using zevrin::StepItem;
using zevrin::StrokeKind;
using zevrin::TextItem;
using zevrin::Tool;
namespace DrawingFiles = zevrin::DrawingFiles;

namespace {

// Builds a two-point stroke whose first point is exactly `p`; the second lies 20 right and 5
// further along y. Tests compare `points()[0]` with the `p` they passed, so the first point must
// not be shifted.
InkStrokePtr strokeAt(Point p, double width = 4)
{
    auto s = std::make_shared<InkStroke>(RGBA(1, 0, 0, 1), width, StrokeKind::pen, false);
    s->setPoints({InkPoint(p, 0.5), InkPoint({p.x + 20, p.y + 5}, 0.5)});
    return s;
}

// Reads the file as raw bytes. A file that can't be opened gives an empty string rather than an
// error, so callers see the failure in their comparison or in `decode`.
std::string readAll(const QString& path)
{
    std::ifstream in(path.toStdString(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFile(const QString& path, const std::string& bytes)
{
    // The stream is a temporary, closed at the end of this statement, so the bytes are written out
    // before the next line opens the file. Existing content is truncated, and an empty `bytes`
    // still creates the file.
    std::ofstream(path.toStdString(), std::ios::binary) << bytes;
}

// Parks every item it is told about, as sticky ink does while the item's window is hidden.
class FakeSticky : public zevrin::StickyInkServices
{
public:
    // Filled directly by the test. An item not listed here counts as being at its own place.
    std::vector<zevrin::ItemIdentity> parked;
    void apply() override {}
    bool enabled() const override { return true; }
    void placed(const std::vector<zevrin::DrawingItem>&) override {}
    void unpark(const std::vector<zevrin::DrawingItem>&) override {}
    // The offset to take off a parked item's position to find where it belongs: `parkDistance` on
    // both axes for a listed item, zero for the others.
    Point parkOffset(const zevrin::DrawingItem& item) const override
    {
        const zevrin::ItemIdentity id = zevrin::identityOf(item);
        for (const auto& p : parked) {
            // Identities are compared by ownership: two are the same item when neither orders
            // before the other. Equal contents don't make two items match.
            if (!p.owner_before(id) && !id.owner_before(p))
                return Point{parkDistance, parkDistance};
        }
        return Point{0, 0};
    }
};

} // namespace

// Suites are named after the type they test.
class OverlayManagerFiles : public zevrin::test::OverlayFixture
{
protected:
    void SetUp() override
    {
        OverlayFixture::SetUp();
        // The base fixture sets up a single display. The list has to be replaced before
        // `makeOverlay()`, because a later change only counts after `rebuildPanels()`.
        displays = {{1, QRect(0, 0, 1920, 1080), nullptr}, {2, QRect(1920, 0, 800, 600), nullptr}};
        makeOverlay();
        DrawingFilePanels panels;
        // Answers within the call, so `saveDrawing()` has the answer before it returns. An unset
        // `saveAnswer` stands for a cancelled panel.
        panels.chooseSaveLocation = [this](const QString& suggested,
                                           DrawingFilePanels::Chosen done) {
            suggestions.push_back(suggested);
            done(saveAnswer);
        };
        panels.chooseOpenLocation = [this](DrawingFilePanels::Chosen done) {
            ++openPanels;
            done(openAnswer);
        };
        panels.showError = [this](const QString& heading, const QString& text) {
            errors.emplace_back(heading, text);
        };
        panels.reveal = [this](const QString& path) { reveals.push_back(path); };
        // Records the toast and its click handler together. Plain notices go into `toasts` too,
        // through the presenter below, but add no click, so the two lists share indexes only while
        // no notice has been shown.
        panels.showSaved = [this](const QString& title, const QString& detail, const QString&,
                                  double, std::function<void()> onClick) {
            toasts.push_back({title, detail, QString(), 0});
            clicks.push_back(std::move(onClick));
        };
        overlay->setFilePanels(std::move(panels));
        // These callbacks hold `this`. That works because the base `TearDown()` destroys the
        // manager while the fixture's members still exist.
        overlay->setToastPresenter(
            [this](const zevrin::OverlayManager::Toast& notice) { toasts.push_back(notice); });
    }

    QString path(const QString& name) const { return folder.filePath(name); }

    // Opens a file and waits until it is placed or refused; whether it was opened. The bound
    // only guards against a hang: the largest files here take over 20 s to parse under the
    // address sanitizer on a busy two-core machine.
    bool open(const QString& file)
    {
        std::optional<bool> opened;
        // The read finishes later, so the wait has to run the event loop for the result to arrive.
        // `opened` stays empty until then, which keeps "no answer yet" apart from "refused".
        overlay->openDrawing(file, [&](bool result) { opened = result; });
        // An EXPECT, since gtest's ASSERT macros return without a value and can't be used in a
        // function returning bool. A timeout is recorded as a failure and then reported as not
        // opened.
        EXPECT_TRUE(QTest::qWaitFor([&] { return opened.has_value(); }, 120000));
        return opened.value_or(false);
    }

    // Saves to `name` in the test's folder.
    void saveAs(const QString& name)
    {
        // The answer stays set after the call, so a later `saveDrawing()` in the same test would
        // get the same path. Tests of a cancelled panel therefore call `saveDrawing()` without
        // using this helper first.
        saveAnswer = path(name);
        overlay->saveDrawing();
    }

    // Strokes and text items together; step badges are kept among the texts and count as well.
    std::size_t inkCount(std::uint32_t display)
    {
        return canvas(display).strokes().size() + canvas(display).texts().size();
    }

    // Separate from the fixture's settings folder, so tests that list this folder's entries never
    // meet the settings file.
    QTemporaryDir folder;
    std::optional<QString> saveAnswer;
    std::optional<QString> openAnswer;
    int openPanels = 0;
    std::vector<QString> suggestions;
    std::vector<std::pair<QString, QString>> errors;
    std::vector<QString> reveals;
    std::vector<zevrin::OverlayManager::Toast> toasts;
    std::vector<std::function<void()>> clicks;
};

TEST_F(OverlayManagerFiles, SavedInkOpensAgainOnItsDisplays)
{
    InkStrokePtr first = strokeAt({100, 100});
    canvas(1).add(first);
    canvas(2).addText(std::make_shared<TextItem>("Hello", Point{50, 60}, RGBA(0, 0, 1, 1), 24));
    canvas(2).addText(std::make_shared<StepItem>(3, Point{200, 200}, RGBA(0, 1, 0, 1), 30));
    // Draw mode is switched on so that the check after saving shows the save turned it off.
    overlay->setDrawMode(true);

    saveAs(QStringLiteral("both.zevrin"));
    ASSERT_TRUE(errors.empty());
    EXPECT_FALSE(overlay->drawMode());
    ASSERT_EQ(suggestions.size(), 1u);
    EXPECT_TRUE(suggestions[0].startsWith(QStringLiteral("Drawing_")));
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0].title, QStringLiteral("Drawing saved"));
    EXPECT_EQ(toasts[0].detail, QStringLiteral("both.zevrin"));
    ASSERT_EQ(clicks.size(), 1u);
    // Runs the handler given with the saved toast; it must reveal the full path, although the
    // toast shows only the file name.
    clicks[0]();
    EXPECT_EQ(reveals, std::vector<QString>{path(QStringLiteral("both.zevrin"))});

    // Frames in bottom-left points: the second display's top edge lines up with the first's.
    const DrawingFile file = DrawingFile::decode(readAll(path(QStringLiteral("both.zevrin"))));
    ASSERT_EQ(file.pages.size(), 2u);
    EXPECT_EQ(file.pages[0].rect(), Rect(0, 0, 1920, 1080));
    // Y counts upwards from the first display's bottom edge: its height 1080, minus the second
    // display's top 0, minus that display's height 600, gives 480.
    EXPECT_EQ(file.pages[1].rect(), Rect(1920, 480, 800, 600));
    EXPECT_EQ(file.pages[0].strokes[0], DrawingFile::Stroke(*first));
    ASSERT_EQ(file.pages[1].texts.size(), 2u);
    EXPECT_FALSE(file.pages[1].texts[0].step);
    EXPECT_TRUE(file.pages[1].texts[1].step);
    EXPECT_EQ(file.pages[1].texts[1].text, "3");

    // Opening on the same displays: the screen is cleared, then the ink comes back.
    canvas(1).add(strokeAt({700, 700}));
    EXPECT_TRUE(open(path(QStringLiteral("both.zevrin"))));
    EXPECT_TRUE(overlay->drawMode());
    ASSERT_EQ(canvas(1).strokes().size(), 1u);
    EXPECT_EQ(DrawingFile::Stroke(*canvas(1).strokes()[0]), DrawingFile::Stroke(*first));
    ASSERT_EQ(canvas(2).texts().size(), 2u);
    EXPECT_EQ(canvas(2).texts()[0]->text, QStringLiteral("Hello"));
    EXPECT_EQ(canvas(2).texts()[0]->origin, (Point{50, 60}));
    EXPECT_EQ(canvas(2).texts()[0]->fontSize, 24);
    // The page stores a badge as text with a `step` flag. Opening has to turn it back into a
    // `StepItem`, not a plain text that happens to read "3".
    const auto* step = dynamic_cast<const StepItem*>(canvas(2).texts()[1].get());
    ASSERT_NE(step, nullptr);
    EXPECT_EQ(step->text, QStringLiteral("3"));
    EXPECT_EQ(step->origin, canvas(2).texts()[1]->origin);

    // One undo takes the whole opening back, a second one the clear before it.
    overlay->undo();
    EXPECT_EQ(inkCount(1) + inkCount(2), 0u);
    overlay->undo();
    // Before opening, display 1 held the saved stroke and the extra one, and display 2 its two
    // texts. Opening records two undo steps, the clear and the placing, so two undos bring back 2
    // + 2 items and two redos end at the file's 1 + 2.
    EXPECT_EQ(canvas(1).strokes().size(), 2u);
    EXPECT_EQ(inkCount(2), 2u);
    overlay->redo();
    overlay->redo();
    EXPECT_EQ(inkCount(1) + inkCount(2), 3u);
}

TEST_F(OverlayManagerFiles, OnlyDisplaysWithInkBecomePages)
{
    canvas(2).add(strokeAt({10, 10}));
    saveAs(QStringLiteral("second.zevrin"));
    const DrawingFile file = DrawingFile::decode(readAll(path(QStringLiteral("second.zevrin"))));
    ASSERT_EQ(file.pages.size(), 1u);
    // The y of 480 still comes from display 1's height (1080 - 600), even though display 1 has no
    // page in the file.
    EXPECT_EQ(file.pages[0].rect(), Rect(1920, 480, 800, 600));
}

TEST_F(OverlayManagerFiles, NothingDrawnShowsANoticeAndAsksForNoFile)
{
    overlay->setDrawMode(true);
    saveAs(QStringLiteral("empty.zevrin"));
    // `saveAs` has an answer ready, so an empty list proves the panel was never asked, not that it
    // was cancelled. Draw mode also stays on here, unlike after a cancelled save.
    EXPECT_TRUE(suggestions.empty());
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0].title, QStringLiteral("Nothing to save yet"));
    EXPECT_EQ(toasts[0].detail, QStringLiteral("Draw something first, then save it."));
    EXPECT_TRUE(overlay->drawMode());
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("empty.zevrin"))));
}

TEST_F(OverlayManagerFiles, ACancelledPanelChangesNothingButDrawMode)
{
    canvas(1).add(strokeAt({10, 10}));
    overlay->setDrawMode(true);
    overlay->saveDrawing(); // no answer: cancelled
    EXPECT_FALSE(overlay->drawMode());
    EXPECT_TRUE(toasts.empty());
    EXPECT_TRUE(QDir(folder.path()).isEmpty());

    overlay->setDrawMode(true);
    // Without a path the manager asks the open panel. `openAnswer` is unset, so this counts as
    // cancelled: draw mode ends, but the ink isn't cleared, because clearing belongs to a
    // successful opening.
    overlay->openDrawing();
    EXPECT_EQ(openPanels, 1);
    EXPECT_FALSE(overlay->drawMode());
    EXPECT_EQ(canvas(1).strokes().size(), 1u);
}

TEST_F(OverlayManagerFiles, AStrokeInProgressAndATextBeingTypedAreSaved)
{
    overlay->setDrawMode(true);
    overlay->setTool(Tool::pen);
    send(canvas(1), QEvent::MouseButtonPress, {100, 100}, Qt::LeftButton, Qt::LeftButton);
    clock.advance(0.01);
    send(canvas(1), QEvent::MouseMove, {160, 120}, Qt::NoButton, Qt::LeftButton);
    // No release is sent, so the stroke is still being drawn when the save starts. Without this
    // check the test could pass on a stroke that had already been finished.
    ASSERT_TRUE(canvas(1).isDragging());
    saveAs(QStringLiteral("stroke.zevrin"));
    DrawingFile file = DrawingFile::decode(readAll(path(QStringLiteral("stroke.zevrin"))));
    ASSERT_EQ(file.pages.size(), 1u);
    EXPECT_EQ(file.pages[0].strokes.size(), 1u);

    // Saving ended draw mode, so it's turned on again before the canvas gets more input.
    overlay->setDrawMode(true);
    overlay->setTool(Tool::text);
    send(canvas(2), QEvent::MouseButtonPress, {100, 100}, Qt::LeftButton, Qt::LeftButton);
    send(canvas(2), QEvent::MouseButtonRelease, {100, 100}, Qt::LeftButton, Qt::NoButton);
    zevrin::TextEditor* editor = canvas(2).tools().text.editor();
    ASSERT_NE(editor, nullptr);
    // The typing is never confirmed by the test; the save itself has to take the editor's text
    // into the drawing.
    QTest::keyClicks(editor, "Typed");
    saveAs(QStringLiteral("text.zevrin"));
    file = DrawingFile::decode(readAll(path(QStringLiteral("text.zevrin"))));
    // Two pages: the stroke from the first half is still on display 1, and the typed text is on
    // display 2.
    ASSERT_EQ(file.pages.size(), 2u);
    ASSERT_EQ(file.pages[1].texts.size(), 1u);
    EXPECT_EQ(file.pages[1].texts[0].text, "Typed");
}

TEST_F(OverlayManagerFiles, ParkedItemsAreSavedWhereTheyBelongAndStayParked)
{
    auto sticky = std::make_unique<FakeSticky>();
    // Taken before the pointer is moved into the manager. The object itself stays where it is on
    // the heap, so the reference remains valid while the manager owns it.
    FakeSticky& engine = *sticky;
    overlay->setSticky(std::move(sticky));
    const double d = zevrin::StickyInkServices::parkDistance;
    // The items are created already displaced by `d` on both axes, as if they had been parked.
    // Their own places are (100, 100) and (40, 50), which is what the file must hold.
    InkStrokePtr parked = strokeAt({100 + d, 100 + d});
    auto text = std::make_shared<TextItem>("note", Point{40 + d, 50 + d}, RGBA(0, 0, 0, 1), 18);
    canvas(1).add(parked);
    canvas(1).addText(text);
    engine.parked = {zevrin::ItemIdentity(parked), zevrin::ItemIdentity(text)};

    saveAs(QStringLiteral("parked.zevrin"));
    const DrawingFile file = DrawingFile::decode(readAll(path(QStringLiteral("parked.zevrin"))));
    ASSERT_EQ(file.pages.size(), 1u);
    // A stroke's points are stored as one flat list of numbers, so entries 0 and 1 are the first
    // point's x and y: 100 + d less the park offset d is 100.
    EXPECT_EQ(file.pages[0].strokes[0].points[0], 100);
    EXPECT_EQ(file.pages[0].strokes[0].points[1], 100);
    EXPECT_EQ(file.pages[0].texts[0].x, 40);
    EXPECT_EQ(file.pages[0].texts[0].y, 50);
    // The live stroke must keep its parked position. Taking the offset off the item itself instead
    // of off the saved copy would bring it back on screen.
    EXPECT_EQ(parked->points()[0].location, (Point{100 + d, 100 + d}));
}

TEST_F(OverlayManagerFiles, AFileThatCannotBeReadKeepsTheDrawingOnScreen)
{
    // Well formed apart from its version number, so the version alone has to refuse it.
    DrawingFile newer;
    newer.version = 2;
    newer.pages.push_back(DrawingFile::Page(Rect(0, 0, 1920, 1080), {}, {}));
    const std::string valid =
        DrawingFile({DrawingFile::Page(Rect(0, 0, 1920, 1080),
                                       {DrawingFile::Stroke(*strokeAt({1, 1}))}, {})})
            .encoded();
    struct Case
    {
        const char* name;
        std::string bytes;
    };
    // Each case fails at a different stage: text that isn't JSON, JSON cut in half, no `pages`
    // key, a higher version, a number too large for a double (1e999), and no bytes at all.
    const Case cases[] = {
        {"not-json.zevrin", "this is not a drawing"},
        {"truncated.zevrin", valid.substr(0, valid.size() / 2)},
        {"missing-key.zevrin", R"({"version":1})"},
        {"newer.zevrin", newer.encoded()},
        {"nan.zevrin",
         R"({"pages":[{"frame":[0,0,1e999,1],"strokes":[],"texts":[]}],"version":1})"},
        {"empty.zevrin", ""},
    };
    canvas(1).add(strokeAt({10, 10}));
    // Compared after each attempt: a refused file must leave no undo step, so the file has to be
    // accepted before the screen is cleared.
    const bool couldUndo = overlay->history().canUndo();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(path(c.name), c.bytes);
        errors.clear();
        EXPECT_FALSE(open(path(c.name)));
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].first, QStringLiteral("The drawing couldn't be opened"));
        EXPECT_EQ(errors[0].second,
                  QStringLiteral("This file isn't a Zevrin drawing, or it is damaged."));
        EXPECT_EQ(canvas(1).strokes().size(), 1u);
        EXPECT_EQ(overlay->history().canUndo(), couldUndo);
        EXPECT_FALSE(overlay->drawMode());
    }
    // No file, and a folder where a file should be.
    for (const QString& p : {path(QStringLiteral("absent.zevrin")), folder.path()}) {
        // `open` appends to `errors`, so the list is emptied each time to show that one attempt
        // gives exactly one message.
        errors.clear();
        EXPECT_FALSE(open(p));
        EXPECT_EQ(errors.size(), 1u);
    }
}

TEST_F(OverlayManagerFiles, PagesFindTheirDisplayAndShrinkToFitIt)
{
    displays = {{1, QRect(0, 0, 1440, 900), nullptr}, {2, QRect(1440, 0, 1920, 1200), nullptr}};
    // The manager picks up the changed list only when its panels are rebuilt; the width check
    // confirms that it did.
    overlay->rebuildPanels();
    ASSERT_EQ(canvas(1).width(), 1440);
    pointer = QPointF(2000, 300); // on the second display

    // Makes a page with one stroke of width 8 and one text of size 40, both at (`at`, `at`), so
    // that position, width and font size can each be checked for scaling.
    auto page = [](Rect frame, double at) {
        auto s = strokeAt({at, at}, 8);
        DrawingFile::Text text("T", Point{at, at}, RGBA(0, 0, 0, 1), 40, false);
        return DrawingFile::Page(frame, {DrawingFile::Stroke(*s)}, {text});
    };
    // A 2880 x 1800 page of a display that is gone, a page matching display 1 exactly and a
    // page with no frame.
    DrawingFile file({page(Rect(0, 0, 2880, 1800), 200), page(Rect(0, 0, 1440, 900), 100),
                      page(Rect(0, 0, 0, 0), 50)});
    writeFile(path(QStringLiteral("pages.zevrin")), file.encoded());
    ASSERT_TRUE(open(path(QStringLiteral("pages.zevrin"))));

    // Display 1 (1440 x 900 at the top-left of the primary) got its own page at scale 1.
    ASSERT_EQ(canvas(1).strokes().size(), 1u);
    EXPECT_EQ(canvas(1).strokes()[0]->points()[0].location, (Point{100, 100}));
    EXPECT_EQ(canvas(1).strokes()[0]->width, 8);
    // The others went to the display under the pointer: the big page is shrunk to fit it
    // (1920 / 2880 = 2/3), the frameless one is kept as it is.
    ASSERT_EQ(canvas(2).strokes().size(), 2u);
    // Both sides give the same ratio, 1920 / 2880 and 1200 / 1800, so 200 becomes about 133.33,
    // the width 8 about 5.33 and the font size 40 about 26.67. The big page comes first because
    // pages sharing a display keep their order in the file.
    EXPECT_NEAR(canvas(2).strokes()[0]->points()[0].location.x, 200.0 * 2 / 3, 1e-9);
    EXPECT_NEAR(canvas(2).strokes()[0]->width, 8.0 * 2 / 3, 1e-9);
    EXPECT_NEAR(canvas(2).texts()[0]->fontSize, 40.0 * 2 / 3, 1e-9);
    // An empty frame gives no size to scale from, so a 0 x 0 page must not lead to a division by
    // zero; its ink keeps its coordinates and sizes.
    EXPECT_EQ(canvas(2).strokes()[1]->points()[0].location, (Point{50, 50}));
    EXPECT_EQ(canvas(2).texts()[1]->fontSize, 40);
}

TEST_F(OverlayManagerFiles, TwoPagesOnOneAttachedDisplayShareIt)
{
    canvas(1).add(strokeAt({10, 10}));
    canvas(2).add(strokeAt({20, 20}));
    saveAs(QStringLiteral("two.zevrin"));
    // Display 2 is gone when the file is opened, so its page goes to the display under the
    // pointer, which is display 1, next to display 1's own page.
    displays.pop_back();
    overlay->rebuildPanels();
    pointer = QPointF(100, 100);
    ASSERT_TRUE(open(path(QStringLiteral("two.zevrin"))));
    // Two strokes and not three: the one already on display 1 is cleared before the file's two are
    // placed.
    EXPECT_EQ(canvas(1).strokes().size(), 2u);
    EXPECT_EQ(overlay->entries().size(), 1u);
}

TEST_F(OverlayManagerFiles, StepTextsBecomeBadgesOnlyWhenTheyAreWholeNumbers)
{
    struct Case
    {
        const char* text;
        bool badge;
        const char* shown;
    };
    // The text must be a whole number from its first character to its last and fit a signed 64-bit
    // integer, whose largest value is 9223372036854775807. A badge shows the parsed number, so
    // "007" becomes "7" and "+5" becomes "5"; anything else stays plain text, unchanged, even the
    // leading space in " 3".
    const Case cases[] = {{"12", true, "12"},
                          {"007", true, "7"},
                          {"+5", true, "5"},
                          {"-3", true, "-3"},
                          {"12a", false, "12a"},
                          {" 3", false, " 3"},
                          {"", false, ""},
                          {"99999999999999999999", false, "99999999999999999999"},
                          {"9223372036854775807", true, "9223372036854775807"}};
    std::vector<DrawingFile::Text> texts;
    for (const Case& c : cases)
        texts.emplace_back(c.text, Point{10, 10}, RGBA(1, 0, 0, 1), 30, true);
    writeFile(path(QStringLiteral("steps.zevrin")),
              DrawingFile({DrawingFile::Page(Rect(0, 0, 1920, 1080), {}, texts)}).encoded());
    ASSERT_TRUE(open(path(QStringLiteral("steps.zevrin"))));
    // Every entry gives an item, including the empty text, so index `i` below matches item and
    // case.
    ASSERT_EQ(canvas(1).texts().size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].text);
        const TextItem& item = *canvas(1).texts()[i];
        EXPECT_EQ(dynamic_cast<const StepItem*>(&item) != nullptr, cases[i].badge);
        EXPECT_EQ(item.text, QString::fromUtf8(cases[i].shown));
        EXPECT_EQ(item.origin, (Point{10, 10}));
    }
}

TEST_F(OverlayManagerFiles, OpeningShowsHiddenInk)
{
    canvas(1).add(strokeAt({10, 10}));
    saveAs(QStringLiteral("hidden.zevrin"));
    // Hidden only after saving; opening has to show the ink again, or the placed drawing would be
    // invisible.
    overlay->setInkHidden(true);
    ASSERT_TRUE(open(path(QStringLiteral("hidden.zevrin"))));
    EXPECT_FALSE(overlay->inkHidden());
    EXPECT_FALSE(canvas(1).isHidden());
    EXPECT_TRUE(overlay->drawMode());
}

TEST_F(OverlayManagerFiles, AFailedSaveKeepsTheOldFileAndSaysWhy)
{
    const QString target = path(QStringLiteral("kept.zevrin"));
    writeFile(target, "old drawing");
    // A value that JSON cannot hold.
    auto broken = strokeAt({10, 10});
    broken->setPoints({InkPoint({std::numeric_limits<double>::quiet_NaN(), 1}, 0.5)});
    canvas(1).add(broken);
    saveAs(QStringLiteral("kept.zevrin"));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].first, QStringLiteral("The drawing couldn't be saved"));
    EXPECT_FALSE(errors[0].second.isEmpty());
    // The drawing can't be encoded, so the existing file must keep its bytes rather than be
    // emptied first.
    EXPECT_EQ(readAll(target), "old drawing");
    // Hidden files are listed too, so a leftover temporary file with a dot name would be counted.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    EXPECT_TRUE(toasts.empty());
}

TEST_F(OverlayManagerFiles, AFileSystemThatRefusesTheDataKeepsTheOldFile)
{
    const QString target = path(QStringLiteral("big.zevrin"));
    writeFile(target, "old drawing");
    // 200 strokes of two points each encode to far more than the 100 bytes allowed below, so the
    // write is certain to hit the limit.
    for (int i = 0; i < 200; ++i)
        canvas(1).add(strokeAt({double(i), double(i)}));
    // The process may write no file larger than 100 bytes: the write fails the way a full disk
    // makes it fail, with the system's reason.
    std::signal(SIGXFSZ, SIG_IGN);
    // SIGXFSZ ends the process by default. With it ignored, a write past the limit returns EFBIG
    // instead, which the save can report.
    rlimit before{};
    getrlimit(RLIMIT_FSIZE, &before);
    rlimit small = before;
    // Only the soft limit is lowered. The hard limit stays as it was, so an ordinary process may
    // raise the soft one again.
    small.rlim_cur = 100;
    setrlimit(RLIMIT_FSIZE, &small);
    saveAs(QStringLiteral("big.zevrin"));
    // Restored before the first ASSERT: a failed one leaves the test at once, and the limit holds
    // for the whole process, so later tests would be unable to write their files.
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, SIG_DFL);

    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].second, QString::fromLocal8Bit(std::generic_category().message(EFBIG)));
    EXPECT_EQ(readAll(target), "old drawing");
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 1)
        << "no temporary file is left behind";
}

TEST_F(OverlayManagerFiles, ReplacingAFileKeepsItsPermissionsAndLeavesNothingElse)
{
    const QString target = path(QStringLiteral("a.zevrin"));
    writeFile(target, "old");
    ::chmod(QFile::encodeName(target).constData(), 0640);
    // The mode 0640 set above differs from the usual default for new files, so a replacement that
    // didn't copy the old file's mode would show in the check below.
    canvas(1).add(strokeAt({10, 10}));
    saveAs(QStringLiteral("a.zevrin"));
    ASSERT_TRUE(errors.empty());
    EXPECT_EQ(DrawingFile::decode(readAll(target)).pages.size(), 1u);
    struct stat info
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &info), 0);
    // The mask drops the file type bits that `st_mode` also holds.
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);

    errors.clear();
    // The parent folders don't exist, so the save has to fail with one error.
    saveAs(QStringLiteral("no/such/folder.zevrin"));
    EXPECT_EQ(errors.size(), 1u);
}

// A file far larger than any drawing is refused in the system's words for it, without being
// read whole or built; the drawing on the screen stays.
TEST_F(OverlayManagerFiles, AFileFarLargerThanAnyDrawingIsRefused)
{
    // Strokes of `counts` points each (all numbers zero) on one page.
    auto document = [](const std::vector<std::size_t>& counts) {
        std::string text = R"({"pages":[{"frame":[0,0,1920,1080],"strokes":[)";
        for (std::size_t i = 0; i < counts.size(); ++i) {
            text += i == 0 ? "" : ",";
            text += R"({"color":[1,0,0,1],"flatEnds":false,"highlighter":false,"points":[)";
            // Each point takes three numbers in the flat list, so a count of 2 writes six zeros.
            for (std::size_t n = 0; n < counts[i] * 3; ++n)
                text += n == 0 ? "0" : ",0";
            text += R"(],"polyline":false,"pressure":false,"width":4})";
        }
        return text + R"(],"texts":[]}],"version":1})";
    };
    const QString huge = path(QStringLiteral("huge.zevrin"));
    // Creates the file first, because `truncate` can lengthen a file but doesn't create one.
    writeFile(huge, "");
    // Sparse: the size alone refuses it, so nothing is read.
    ASSERT_EQ(::truncate(QFile::encodeName(huge).constData(),
                         static_cast<off_t>(DrawingFile::maxFileBytes + 1)),
              0);
    const QString longStroke = path(QStringLiteral("long-stroke.zevrin"));
    writeFile(longStroke, document({DrawingFile::maxStrokePoints + 1}));
    const QString manyPoints = path(QStringLiteral("many-points.zevrin"));
    // One stroke more than the total allows, each exactly at its own limit, so only the sum is too
    // large. With limits of 10 points in all and 4 per stroke, 10 / 4 + 1 gives 3 strokes and 12
    // points.
    writeFile(manyPoints, document(std::vector<std::size_t>(
                              DrawingFile::maxPoints / DrawingFile::maxStrokePoints + 1,
                              DrawingFile::maxStrokePoints)));

    canvas(1).add(strokeAt({10, 10}));
    for (const QString& file : {huge, longStroke, manyPoints}) {
        SCOPED_TRACE(file.toStdString());
        errors.clear();
        EXPECT_FALSE(open(file));
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].first, QStringLiteral("The drawing couldn't be opened"));
        EXPECT_EQ(errors[0].second, QString::fromLocal8Bit(std::generic_category().message(EFBIG)));
        EXPECT_EQ(canvas(1).strokes().size(), 1u);
    }
    // At the bound a stroke still opens.
    writeFile(longStroke, document({DrawingFile::maxStrokePoints}));
    // Exactly `maxStrokePoints` is accepted, while one more was refused above: the bound is
    // inclusive.
    EXPECT_TRUE(open(longStroke));
    ASSERT_EQ(canvas(1).strokes().size(), 1u);
    EXPECT_EQ(canvas(1).strokes()[0]->points().size(), DrawingFile::maxStrokePoints);
}

// The file is read off the main thread: opening returns before anything changes, the result
// is placed later, and a manager that is gone by then drops it.
TEST_F(OverlayManagerFiles, OpeningReturnsAtOnceAndAGoneManagerDropsTheResult)
{
    canvas(2).add(strokeAt({10, 10}));
    saveAs(QStringLiteral("later.zevrin"));
    ASSERT_TRUE(errors.empty());
    // Empties the canvases so that any ink counted later can only come from the opened file.
    overlay->clear();

    std::optional<bool> opened;
    overlay->openDrawing(path(QStringLiteral("later.zevrin")), [&](bool o) { opened = o; });
    // Still empty straight after the call: the callback must not run before `openDrawing` returns,
    // even for a small file.
    EXPECT_EQ(opened, std::nullopt);
    EXPECT_EQ(inkCount(2), 0u);
    ASSERT_TRUE(QTest::qWaitFor([&] { return opened.has_value(); }, 20000));
    EXPECT_EQ(opened, true);
    EXPECT_EQ(inkCount(2), 1u);

    opened.reset();
    overlay->openDrawing(path(QStringLiteral("later.zevrin")), [&](bool o) { opened = o; });
    // Destroying the manager finishes the read in progress; its result then finds no one.
    overlay.reset();
    // Gives the event loop the chance to deliver a result that is still queued. `opened` staying
    // empty shows that the callback wasn't run for the destroyed manager.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(opened, std::nullopt);
}

// The panels answer later: saving and opening return with the panel showing, and act on the
// answer when it comes.
TEST_F(OverlayManagerFiles, PanelsAnswerAfterTheCommandReturns)
{
    DrawingFilePanels::Chosen pendingSave;
    DrawingFilePanels::Chosen pendingOpen;
    // Starts from the panels already installed and replaces just the two choosers, so errors and
    // saved toasts are still recorded by the fixture.
    DrawingFilePanels panels = overlay->filePanels();
    panels.chooseSaveLocation = [&](const QString&, DrawingFilePanels::Chosen done) {
        pendingSave = std::move(done);
    };
    panels.chooseOpenLocation = [&](DrawingFilePanels::Chosen done) {
        pendingOpen = std::move(done);
    };
    overlay->setFilePanels(std::move(panels));
    canvas(1).add(strokeAt({10, 10}));
    overlay->saveDrawing();
    // Stops the test if the panel wasn't asked, before the empty callback would be called.
    ASSERT_TRUE(pendingSave);
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("answered.zevrin"))));
    pendingSave(path(QStringLiteral("answered.zevrin")));
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("answered.zevrin"))));

    overlay->clear();
    overlay->openDrawing();
    ASSERT_TRUE(pendingOpen);
    EXPECT_EQ(inkCount(1), 0u);
    pendingOpen(path(QStringLiteral("answered.zevrin")));
    // This opening goes through the panel and has no result callback, so the test waits for the
    // ink itself to appear.
    ASSERT_TRUE(QTest::qWaitFor([&] { return inkCount(1) == 1; }, 20000));
    EXPECT_TRUE(overlay->drawMode());

    // An answer that comes after the manager is gone does nothing.
    overlay->saveDrawing();
    // The test still holds the answer callback after the manager is destroyed, so that callback
    // mustn't rely on the manager being alive.
    overlay.reset();
    pendingSave(path(QStringLiteral("too-late.zevrin")));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("too-late.zevrin"))));
}

TEST(DrawingFiles, SuggestsANameFromTheTime)
{
    const QDateTime when(QDate(2025, 3, 15), QTime(9, 7, 42));
    // Date and time are padded with zeros and the seconds are dropped, so 9:07:42 gives "0907" and
    // two saves within the same minute are offered the same name.
    EXPECT_EQ(DrawingFiles::suggestedName(when), QStringLiteral("Drawing_20250315_0907.zevrin"));
}
