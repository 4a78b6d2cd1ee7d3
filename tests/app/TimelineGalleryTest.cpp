// Renders every timeline view of the editor in light and dark into PNG files under the build
// folder (build/gallery/), for a reviewer to look at. The check only makes sure that each picture
// was written and is not blank.

#include "Editor/EditorTools.h"
#include "Editor/RoundButton.h"
#include "Editor/SplitBar.h"
#include "Editor/TimeRuler.h"
#include "Editor/TimelineScroller.h"
#include "Editor/TrimStrip.h"
#include "Editor/ZoomTrackView.h"
#include "Foundation/Controls/BrandControls.h"

#include <QCoreApplication>
#include <QDir>
#include <QPainter>

#include <gtest/gtest.h>

using namespace zevrin;

namespace {

// The editor's window background the views stand on.
class TimelineSheet : public QWidget
{
public:
    TimelineSheet() { resize(1160, 400); }

    // Hands the widget to the sheet, which deletes it as its Qt parent, so the raw `new` at the
    // call sites doesn't leak.
    template <class W> W* put(W* widget, int x, int y, int w, int h)
    {
        widget->setParent(this);
        widget->setGeometry(x, y, w, h);
        // Has to come after setParent, which hides a widget in Qt. The sheet itself is not shown;
        // render() still draws children that are not hidden.
        widget->show();
        return widget;
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Brand::paper.resolved(BrandPaint::isDark(this)));
    }
};

// Shares one 600-long time line and a playhead at 200 among the views. The ruler and the rows are
// inset by 14 at both ends against the strip (34 to 1126 inside 20 to 1140).
void fill(TimelineSheet& sheet)
{
    auto* tools = sheet.put(new EditorTools, 20, 10, 1120, 36);
    tools->active = {EditorTools::Tool::crop};
    auto* ruler = sheet.put(new TimeRuler, 34, 60, 1092, 24);
    ruler->range = TrimRange(600);
    ruler->shown = TimeWindow(600);
    ruler->setPlayhead(200);

    auto* strip = sheet.put(new TrimStrip, 20, 86, 1120, 72);
    strip->range = TrimRange(600);
    strip->range.start = 40;
    strip->range.end = 560;
    strip->shown = TimeWindow(600);
    // Three cut times split 600 into four pieces (0–150, 150–260, 260–400, 400–600), which is why
    // the second list has four values.
    strip->clips = ClipList(600, {150, 260, 400}, {1, 0, 2, 1});
    strip->clips.setCamHidden(3, true);
    strip->selectedClip = 2;
    strip->setPlayhead(200);

    // One row for ordinary spans with a very short one (500 to 505), an empty one for the hint,
    // and one whose long text has to fit a span of 50.
    const std::vector<std::vector<ZoomTrackView::Span>> rows = {
        {{30, 80, "2×"}, {200, 330, "1.5×"}, {500, 505, "2×"}},
        {},
        {{10, 60, "Hello and welcome to this short tour of the editor"}, {70, 110, "Next"}},
    };
    int y = 166;
    for (size_t i = 0; i < rows.size(); ++i) {
        auto* row = sheet.put(new ZoomTrackView, 34, y, 1092, 34);
        row->duration = 600;
        // Copies the trim of 40 to 560, so the strip must have its range before this loop runs.
        row->range = strip->range;
        row->shown = TimeWindow(600);
        row->spans = rows[i];
        row->emptyHint = "Double-click here to hide something (B)";
        row->truncates = i == 2;
        row->selected = i == 0 ? std::optional<size_t>(1) : std::nullopt;
        row->setPlayhead(200);
        // Rows are 34 high with a gap of 6. After three of them y is 286, and the controls below
        // are placed from there.
        y += 40;
    }
    auto* scroller = sheet.put(new TimelineScroller, 34, y + 4, 1092, 8);
    scroller->shown = TimeWindow(600);
    scroller->shown.length = 150;
    scroller->shown.start = 200;
    sheet.put(new SplitBar, 20, y + 20, 1120, 10);
    auto* play = sheet.put(new RoundButton, 20, y + 40, 34, 34);
    play->playing = false;
    auto* pause = sheet.put(new RoundButton, 64, y + 40, 34, 34);
    pause->playing = true;
    auto* zoomOut = sheet.put(new RoundButton, 108, y + 42, 30, 30);
    zoomOut->glyph = QString("minus.magnifyingglass");
    auto* zoomIn = sheet.put(new RoundButton, 148, y + 42, 30, 30);
    zoomIn->glyph = QString("plus.magnifyingglass");
    auto* full = sheet.put(new RoundButton, 188, y + 42, 30, 30);
    full->glyph = QString("arrow.up.left.and.arrow.down.right");
}

} // namespace

TEST(TimelineGallery, EveryTimelineViewInLightAndDark)
{
    const QString folder = QDir(QCoreApplication::applicationDirPath()).filePath("../gallery");
    QDir().mkpath(folder);
    for (bool dark : {false, true}) {
        TimelineSheet sheet;
        fill(sheet);
        BrandPaint::setAppearance(&sheet, dark);
        // Two pixels per point: the 1160 × 400 sheet becomes an image of 2320 × 800.
        QImage image(sheet.size() * 2, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        image.fill(Qt::transparent);
        sheet.render(&image);
        const QString path =
            QDir(folder).filePath(dark ? "Timeline-dark.png" : "Timeline-light.png");
        ASSERT_TRUE(image.save(path)) << path.toStdString();
        // The corner lies outside the views, the first of which starts at (20, 10), so this is the
        // sheet's own fill.
        const QRgb background = image.pixel(0, 0);
        int drawn = 0;
        // Looks at every second pixel both ways, 1160 × 400 = 464,000 samples, so the 5000 asked
        // for below is about one percent.
        for (int y = 0; y < image.height(); y += 2)
            for (int x = 0; x < image.width(); x += 2)
                drawn += image.pixel(x, y) != background;
        EXPECT_GT(drawn, 5000);
    }
}
