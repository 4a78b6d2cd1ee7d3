// Renders every shared control in light and dark into PNG files under the build folder
// (build/gallery/), so that a reviewer can look at them. The checks here only make sure that
// each picture was written and is not blank.

#include "Foundation/Controls/BrandSlider.h"
#include "Foundation/Controls/BrandSwitch.h"
#include "Foundation/Controls/ChipGroup.h"
#include "Foundation/Controls/IconBadge.h"
#include "Foundation/Controls/InputBox.h"
#include "Foundation/Controls/KeyCaps.h"
#include "Foundation/Controls/Lockup.h"
#include "Foundation/Controls/LogoMark.h"
#include "Foundation/Controls/PillButton.h"
#include "Foundation/Localization/L10n.h"
#include "Foundation/Panels/DialogCard.h"
#include "Foundation/Panels/HoverTip.h"
#include "Foundation/Panels/Toast.h"

#include <QCoreApplication>
#include <QDir>
#include <QPainter>

#include <gtest/gtest.h>

#include <functional>

using namespace zevrin;

namespace {

// A sheet of `paper` the controls are laid out on.
class Sheet : public QWidget
{
public:
    // Starts at 10 × 10 because place() can enlarge the sheet but never shrinks it, so the final
    // size comes from the controls put on it.
    Sheet() { resize(10, 10); }

    // Places `widget` at (x, y) and grows the sheet to hold it with a margin.
    template <class W> W* place(W* widget, int x, int y)
    {
        // The parent comes first: setParent hides the widget and puts it back at (0, 0), so a move
        // made earlier would be lost. It also hands ownership to the sheet, which is why the
        // callers can create controls with a bare new. Nothing here looks for overlaps; the
        // callers choose positions that leave enough room.
        widget->setParent(this);
        widget->move(x, y);
        // A size given before the call is kept, which is how a test shows a control taller or
        // wider than usual. The size hint steps in when the width or height is zero or less.
        if (widget->size().isEmpty())
            widget->resize(widget->sizeHint());
        // setParent left the widget hidden, and render skips hidden children. The sheet itself is
        // never shown on screen.
        widget->show();
        // QRect's right() and bottom() name the last pixel inside, so 17 leaves 16 free ones. A
        // widget at x = 16 that is 40 wide has right() = 55, and the sheet becomes 72 wide with
        // the same 16 on both sides.
        resize(std::max(width(), widget->geometry().right() + 17),
               std::max(height(), widget->geometry().bottom() + 17));
        return widget;
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Brand::soft.resolved(BrandPaint::isDark(this)));
    }
};

QString galleryFolder()
{
    // Relative to the test program's own folder, so the result doesn't depend on the directory the
    // tests are started from.
    const QString folder = QDir(QCoreApplication::applicationDirPath()).filePath("../gallery");
    QDir().mkpath(folder);
    // canonicalPath gives an empty string for a folder that doesn't exist, so mkpath has to run
    // before it.
    return QDir(folder).canonicalPath();
}

// Runs `fill` twice, once for each appearance, on a new sheet each time. The first sheet deletes
// its controls when it goes, so `fill` must create new ones on every call and must not keep
// pointers to them.
void writeGallery(const QString& name, const std::function<void(Sheet&)>& fill)
{
    for (bool dark : {false, true}) {
        Sheet sheet;
        fill(sheet);
        // Set after `fill`, when the controls are already children of the sheet, and before
        // render, because paintEvent asks for the appearance while it draws.
        BrandPaint::setAppearance(&sheet, dark);
        // Twice the pixels at a device pixel ratio of 2, so the controls still draw in their own
        // units but with double the detail: a sheet of 72 × 60 gives a picture of 144 × 120.
        QImage image(sheet.size() * 2, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        // A new QImage holds undefined pixels until it is filled.
        image.fill(Qt::transparent);
        sheet.render(&image);
        const QString path =
            QDir(galleryFolder()).filePath(name + (dark ? "-dark.png" : "-light.png"));
        // A failed ASSERT leaves this function but not the test that called it: the dark picture
        // of this control is skipped, and the galleries after it are still written.
        ASSERT_TRUE(image.save(path)) << path.toStdString();
        // Something besides the background was drawn.
        const QRgb background = image.pixel(0, 0);
        // Steps of 2 in both directions read one pixel for each unit of the sheet, a quarter of
        // the picture. The corner works as the reference colour because the controls start 16
        // units in.
        int drawn = 0;
        for (int y = 0; y < image.height(); y += 2)
            for (int x = 0; x < image.width(); x += 2)
                drawn += image.pixel(x, y) != background;
        // A low bar on purpose: it catches a control that drew nothing, and leaves judging its
        // looks to whoever opens the picture.
        EXPECT_GT(drawn, 50) << path.toStdString();
    }
}

QString longDetail()
{
    return "A long detail wraps to a second line and the second line ends with an ellipsis "
           "when even that is not enough room for everything it has to say about the notice";
}

} // namespace

TEST(Gallery, SwitchesButtonsAndChips)
{
    writeGallery("BrandSwitch", [](Sheet& s) {
        s.place(new BrandSwitch(true), 16, 16);
        s.place(new BrandSwitch(false), 78, 16);
        auto* tall = new BrandSwitch(true);
        // Resized before place(), which then leaves the size alone.
        tall->resize(46, 40);
        s.place(tall, 140, 16);
    });
    writeGallery("PillButton", [](Sheet& s) {
        s.place(new PillButton("OK", PillButton::Style::primary, {}), 16, 16);
        s.place(new PillButton("Cancel", PillButton::Style::secondary, {}), 80, 16);
        s.place(new PillButton("Keep saving", PillButton::Style::secondary, {}), 170, 16);
    });
    writeGallery("ChipGroup", [](Sheet& s) {
        s.place(new ChipGroup({"Circle", "Square", "Wide", "Tall"}, 1), 16, 16);
        s.place(new ChipGroup({"Screen", "Window", "Region"}, 0), 16, 60);
    });
}

TEST(Gallery, KeyCapsBadgesAndLogo)
{
    writeGallery("KeyCaps", [](Sheet& s) {
        s.place(new KeyCaps({"K"}), 16, 16);
        s.place(new KeyCaps({"⌘Z", "⌃⌥Z"}), 60, 16);
        s.place(new KeyCaps({"Delete", "Esc", "[", "]"}), 16, 52);
    });
    writeGallery("IconBadge", [](Sheet& s) {
        s.place(new IconBadge("film", 40), 16, 16);
        s.place(new IconBadge("checkmark", 28), 72, 22);
        s.place(new IconBadge("exclamationmark.triangle", 40), 116, 16);
        s.place(new IconBadge("no.such.symbol", 40), 172, 16);
    });
    writeGallery("Lockup", [](Sheet& s) {
        auto* mark = new LogoMark;
        mark->resize(200, 156);
        s.place(mark, 16, 16);
        s.place(new Lockup(20, 15), 232, 16);
        s.place(new Lockup(40, 28), 232, 60);
    });
}

TEST(Gallery, SliderAndInputBox)
{
    writeGallery("BrandSlider", [](Sheet& s) {
        int y = 16;
        // Both ends of the range and a value between them. The rows land at y = 16, 52 and 88,
        // which leaves 12 units between sliders of height 24.
        for (double value : {0.0, 0.3, 1.0}) {
            auto* slider = new BrandSlider;
            slider->resize(240, 24);
            slider->setValue(value);
            s.place(slider, 16, y);
            y += 36;
        }
    });
    writeGallery("InputBox", [](Sheet& s) {
        auto* box = new InputBox;
        box->resize(280, 40);
        s.place(box, 16, 16);
    });
}

TEST(Gallery, DialogToastAndTip)
{
    writeGallery("DialogCard", [](Sheet& s) {
        s.place(new DialogCard("Open it again from the file you saved, or start a new drawing.",
                               "The drawing couldn't be opened", BrandDialog::Buttons::ok, {}, {},
                               {}),
                16, 16);
        // Passes its own button labels and an icon name, where the card above leaves all three
        // optional values empty.
        s.place(new DialogCard("Quit and stop saving? The part saved so far is deleted.",
                               "A video is still saving", BrandDialog::Buttons::yesNo,
                               QString("Quit"), QString("Keep saving"), QString("film")),
                472, 16);
    });
    // Has to come before writeGallery: the texts are looked up inside the lambda, which runs twice
    // while this language list is in force.
    L10n::resetForTesting([] { return QStringList{"hi"}; });
    writeGallery("DialogCard-hi", [](Sheet& s) {
        s.place(new DialogCard(L10n::text("No text found in that area"), L10n::text("Language"),
                               BrandDialog::Buttons::okCancel, {}, {}, {}),
                16, 16);
    });
    // Ends the forced language, which would otherwise carry over to the sheets below and to later
    // tests in the same process.
    L10n::resetForTesting();
    writeGallery("Toast", [](Sheet& s) {
        auto* plain = new ToastView;
        plain->set("Copied", std::nullopt, "checkmark");
        s.place(plain, 16, 16);
        auto* detailed = new ToastView;
        detailed->set("Moved to the Trash", QString("Click to put it back."), "trash");
        s.place(detailed, 16, 84);
        auto* longer = new ToastView;
        // The detail is long enough to need the wrap and the ellipsis, which the two toasts above
        // don't reach.
        longer->set("Recording stopped", longDetail(), "exclamationmark.triangle");
        s.place(longer, 16, 172);
    });
    writeGallery("HoverTip", [](Sheet& s) {
        auto* line = new HoverTipView;
        line->set("Line (L) – hold Shift to snap");
        s.place(line, 16, 16);
        auto* undo = new HoverTipView;
        undo->set("Undo (⌘Z, ⌃⌥Z)");
        s.place(undo, 16, 100);
        auto* sticky = new HoverTipView;
        sticky->set("Stick drawings to windows – they move, scroll and hide with the window "
                    "they're on");
        s.place(sticky, 260, 16);
    });
}
