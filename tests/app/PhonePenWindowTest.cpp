// The phone-pen window over a stand-in server whose link and number of phones the tests set:
// its looks in light and dark, its QR code read back with zbar, the hint that turns "stuck",
// hiding after a phone connects, the buttons, and language changes.

#include "ControlTestSupport.h"
#include "PhonePenClient.h"

#include "Foundation/Controls/InputBox.h"
#include "Foundation/Controls/PillButton.h"
#include "Foundation/Localization/L10n.h"
#include "Foundation/Panels/DialogCard.h"
#include "Foundation/Panels/Toast.h"
#include "PhonePen/PhonePen.h"
#include "PhonePen/PhonePenView.h"
#include "PhonePen/PhonePenWindow.h"
#include "Platform/Runtime/Clock.h"
#include "Platform/X11/RecordedWindows.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>
#include <zbar.h>

#include <memory>

using namespace zevrin;
using zevrin::testing::Look;

namespace {

constexpr const char* penLink = "http://192.168.1.23:48765/k/0123456789abcdef";

// The server as far as the window sees it.
struct StandInPen
{
    // What a start will publish, while `url` is what is published now; an empty `url` means the
    // server is not running.
    QString link = QString::fromUtf8(penLink);
    QString url;
    int clients = 0;
    bool startFails = false;
    int starts = 0;
    int stops = 0;
    std::function<void()> onStatus;

    // In order: start, stop, current link, number of phones, and registering the status listener.
    // The functions hold a pointer to this object, so it must outlive the controller that gets
    // them.
    PhonePenWindowController::Pen calls()
    {
        return {[this] {
                    ++starts;
                    // Thrown after the attempt is counted but before `url` is set, so a failed
                    // start leaves no link behind.
                    if (startFails)
                        throw PhonePen::Failure(PhonePen::Failure::Case::noNetwork);
                    url = link;
                },
                [this] {
                    // Link and count are cleared before the listener is told, because it reads
                    // both back through the functions here.
                    ++stops;
                    url.clear();
                    clients = 0;
                    tell();
                },
                [this] { return url; }, [this] { return clients; },
                [this](std::function<void()> f) { onStatus = std::move(f); }};
    }
    void setClients(int n)
    {
        clients = n;
        tell();
    }
    void tell()
    {
        if (onStatus)
            onStatus();
    }
};

// The texts zbar finds in a picture.
std::vector<std::string> decodeCodes(const QImage& picture)
{
    // Included from C++, zbar's C interface lives in namespace zbar.
    using namespace zbar;
    const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
    std::vector<unsigned char> pixels;
    // Copied row by row because QImage pads each line to a multiple of four bytes, while zbar
    // expects the rows packed. A row 421 pixels wide takes 424 bytes, and copying the padding too
    // would slant the picture.
    for (int y = 0; y < grey.height(); ++y) {
        const uchar* row = grey.constScanLine(y);
        pixels.insert(pixels.end(), row, row + grey.width());
    }
    zbar_image_scanner_t* scanner = zbar_image_scanner_create();
    // QR codes only: with every kind of bar code on, the card's text (a random link) now and
    // then reads as a short linear code too.
    zbar_image_scanner_set_config(scanner, ZBAR_NONE, ZBAR_CFG_ENABLE, 0);
    // Must follow the line that switches everything off, or it would be undone.
    zbar_image_scanner_set_config(scanner, ZBAR_QRCODE, ZBAR_CFG_ENABLE, 1);
    zbar_image_t* image = zbar_image_create();
    // The characters are packed lowest byte first: 0x59 is Y, 0x38 is 8, then twice 0x30 for 0.
    constexpr unsigned long y800 = 0x30303859; // "Y800": 8-bit grey
    zbar_image_set_format(image, y800);
    zbar_image_set_size(image, unsigned(grey.width()), unsigned(grey.height()));
    // Without a cleanup function zbar does not free the pixels; the vector keeps them and must
    // live until the image is destroyed.
    zbar_image_set_data(image, pixels.data(), pixels.size(), nullptr);
    std::vector<std::string> found;
    // Zero means no code and a negative result means an error; both give an empty list.
    if (zbar_scan_image(scanner, image) > 0) {
        // The symbols belong to the image, so their texts are copied out before it is destroyed.
        for (const zbar_symbol_t* symbol = zbar_image_first_symbol(image); symbol != nullptr;
             symbol = zbar_symbol_next(symbol))
            found.emplace_back(zbar_symbol_get_data(symbol));
    }
    zbar_image_destroy(image);
    zbar_image_scanner_destroy(scanner);
    return found;
}

// Renders the widget at double resolution, keeps a copy in the gallery folder for looking at, and
// returns the picture. Its pixel coordinates are twice the widget's, so callers multiply a
// geometry by 2 before cropping.
QImage penWindowShot(QWidget& widget, Look look, const QString& name)
{
    BrandPaint::setAppearance(&widget, look == Look::dark);
    QImage image(widget.size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    // A colour the window does not use: whatever the widget fails to paint stands out.
    image.fill(Qt::magenta);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    const QString folder = QDir(QCoreApplication::applicationDirPath()).filePath("../gallery");
    QDir().mkpath(folder);
    EXPECT_TRUE(image.save(
        QDir(folder).filePath(name + (look == Look::dark ? "-dark.png" : "-light.png"))));
    return image;
}

// Gives the first visible dialog or null. Panels that are closed but not yet deleted are passed
// over.
DialogPanel* openPenDialog()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* panel = qobject_cast<DialogPanel*>(widget); panel && panel->isVisible())
            return panel;
    return nullptr;
}

} // namespace

class PhonePenWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Set before the controller exists, so the English texts compared below do not depend on
        // the computer's language.
        L10n::resetForTesting([] { return QStringList{"en"}; });
        controller = std::make_unique<zevrin::PhonePenWindowController>(pen.calls(), clock, toast);
    }
    void TearDown() override
    {
        // The controller goes first; a dialog a test left open is then closed, or the next test
        // would find it through `openPenDialog`.
        controller.reset();
        if (DialogPanel* dialog = openPenDialog())
            dialog->card()->finish(false);
        L10n::resetForTesting();
    }

    // Asks the controller on every call, so a test reaches the current view even after a rebuild.
    PhonePenView& view() { return *controller->root(); }
    // A controller whose start failed has no window at all, and that counts as not shown.
    bool shown() const { return controller->window() && controller->window()->isVisible(); }

    StandInPen pen;
    ManualClock clock;
    // The toast has its own clock, which no test moves: advancing the window's timers cannot make
    // a toast time out.
    ManualClock toastClock;
    Toast toast{toastClock};
    std::unique_ptr<zevrin::PhonePenWindowController> controller;
};

TEST_F(PhonePenWindow, RendersInLightAndDarkAndItsCodeReadsBackAsTheLink)
{
    controller->show();
    ASSERT_TRUE(shown());
    EXPECT_EQ(pen.starts, 1);
    EXPECT_EQ(RecordedWindows::sharingType(controller->window()), SharingType::none);
    EXPECT_EQ(view().link()->link(), QString::fromUtf8(penLink));
    EXPECT_EQ(view().status()->text(), QStringLiteral("Waiting for your phone…"));
    EXPECT_TRUE(view().hint()->isVisibleTo(&view()));

    for (Look look : {Look::light, Look::dark}) {
        const QImage image = penWindowShot(view(), look, QStringLiteral("phonepen-window"));
        // The code sits on its white card in both looks and reads back as the link.
        const QRect card = view().qr()->geometry();
        // Only the card is handed to zbar. Comparing with a list of one also demands that no
        // second code is found.
        const QImage code = image.copy(QRect(card.topLeft() * 2, card.size() * 2));
        EXPECT_EQ(decodeCodes(code), std::vector<std::string>{penLink});
        // Image pixel 4 is widget pixel 2, in the corner outside the card: it must be the paper
        // colour of the look, not the magenta fill.
        EXPECT_TRUE(zevrin::testing::near(image.pixelColor(4, 4),
                                          zevrin::testing::resolved(Brand::paper, look)));
    }

    pen.setClients(1);
    EXPECT_EQ(view().status()->text(), QStringLiteral("✓ Phone connected"));
    EXPECT_EQ(view().status()->color(), Brand::good);
    EXPECT_FALSE(view().hint()->isVisibleTo(&view()));
    penWindowShot(view(), Look::dark, QStringLiteral("phonepen-window-connected"));
}

TEST_F(PhonePenWindow, AStartThatFailsShowsItsReasonAndNoWindow)
{
    pen.startFails = true;
    controller->show();
    EXPECT_EQ(controller->window(), nullptr);
    // The failure must not escape `show`; it ends in a dialog, which TearDown closes.
    ASSERT_NE(openPenDialog(), nullptr);
}

TEST_F(PhonePenWindow, HidesItselfOnlyWhenAPhoneConnectsWhileItShows)
{
    struct Case
    {
        const char* name;
        bool hiddenFirst;
        bool dropsBack; // the phone leaves again within the 1.6 seconds
        bool shownAfter;
    };
    for (const Case& c : {Case{"connects while shown", false, false, false},
                          Case{"leaves again at once", false, true, true},
                          Case{"connects while hidden", true, false, false}}) {
        SCOPED_TRACE(c.name);
        // Set without telling the controller, so the phone left over from the previous case
        // disappears without the window reacting.
        pen.clients = 0;
        controller->show();
        if (c.hiddenFirst)
            controller->hideWindow();
        pen.setClients(1);
        // The window steps aside 1.6 seconds after a connection. This stops just short of it, and
        // the 0.2 below brings the total to 1.7.
        clock.advance(1.5);
        EXPECT_EQ(shown(), !c.hiddenFirst);
        // Leaving at 1.5 seconds must call off the hiding that is already under way.
        if (c.dropsBack)
            pen.setClients(0);
        clock.advance(0.2);
        EXPECT_EQ(shown(), c.shownAfter);
    }
}

TEST_F(PhonePenWindow, WithNoPhoneAfter25SecondsTheHintSaysStuckAndTheWindowGrowsDown)
{
    controller->show();
    const QRect before = controller->window()->geometry();
    EXPECT_EQ(view().hint()->title()->text(), QStringLiteral("Phone not connecting?"));
    clock.advance(24.9);
    EXPECT_FALSE(view().hint()->stuck());
    // Brings the total from 24.9 to 25.1 seconds, across the limit.
    clock.advance(0.2);
    EXPECT_TRUE(view().hint()->stuck());
    EXPECT_EQ(view().hint()->title()->text(),
              QStringLiteral("Scanned the code but the phone can't connect?"));
    EXPECT_EQ(view().hint()->title()->color(), Brand::bad);
    const QRect after = controller->window()->geometry();
    // The longer title may only push the lower edge down; the top stays where the user has it.
    EXPECT_EQ(after.top(), before.top());
    EXPECT_GE(after.height(), before.height());
    // The card holds its button below the longer title.
    EXPECT_LE(view().hint()->fix()->geometry().bottom(), view().hint()->height());
    penWindowShot(view(), Look::light, QStringLiteral("phonepen-window-stuck"));

    // A phone that connects in time cancels the wording; the hint comes back plain when it
    // leaves.
    controller->hideWindow();
    controller->show();
    pen.setClients(1);
    // Long enough for both timers: the 25 seconds of the hint and the 1.6 after which the window
    // hides.
    clock.advance(30);
    pen.setClients(0);
    // The window has hidden itself by now, so plain visibility would be false; this asks only
    // whether the hint is hidden within its view.
    EXPECT_TRUE(view().hint()->isVisibleTo(&view()));
    EXPECT_FALSE(view().hint()->stuck());
}

TEST_F(PhonePenWindow, ButtonsShareARowOnlyWhenTheyFit)
{
    for (Language language : allLanguages) {
        SCOPED_TRACE(rawValue(language).toStdString());
        L10n::resetForTesting([language] { return QStringList{rawValue(language)}; });
        controller->rebuild();
        // Filled in directly with a link and no phones, so the layout can be measured without
        // opening the window.
        controller->root()->render(QString::fromUtf8(penLink), 0, false);
        const auto& buttons = controller->root()->buttons();
        ASSERT_EQ(buttons.size(), 3u);
        // Starts with the space between the buttons. Widths adding up to 344 give 360 and still
        // share one row; 345 gives 361 and splits them.
        int together = 16;
        for (PillButton* button : buttons)
            together += button->width();
        const bool oneRow = together <= 360;
        // When they do not fit, the first button gets a row of its own and the other two share the
        // next.
        EXPECT_EQ(buttons[0]->y() == buttons[1]->y(), oneRow);
        EXPECT_EQ(buttons[1]->y(), buttons[2]->y());
        // Rows are centred and the window ends 22 below the last one.
        auto rowCentre = [&](std::size_t first, std::size_t last) {
            // QRect's `right()` is the last pixel inside, one less than the true edge. A button at
            // 100 that is 50 wide has a `right()` of 149, and the added 1 puts its centre at 125.
            return (buttons[first]->geometry().left() + buttons[last]->geometry().right() + 1) /
                   2.0;
        };
        // One pixel of tolerance, since an odd remainder cannot be split evenly.
        EXPECT_NEAR(rowCentre(0, oneRow ? 2 : 0), 210, 1);
        if (!oneRow) {
            EXPECT_NEAR(rowCentre(1, 2), 210, 1);
        }
        // 42 is the button row, the same step that separates two rows below, and 22 the margin.
        EXPECT_EQ(controller->root()->height(), buttons[2]->geometry().top() + 42 + 22);
        if (!oneRow) {
            EXPECT_EQ(buttons[1]->y() - buttons[0]->y(), 42);
        }
        penWindowShot(*controller->root(), Look::light,
                      QStringLiteral("phonepen-window-") + rawValue(language));
    }
}

TEST_F(PhonePenWindow, ALanguageChangeShowsOnTheNextOpeningOfAHiddenWindow)
{
    controller->show();
    L10n::resetForTesting([] { return QStringList{"de"}; });
    // Visible: the old language stays, even when opened again.
    controller->show();
    EXPECT_EQ(view().heading()->text(), QStringLiteral("Scan with your phone's camera"));
    controller->hideWindow();
    controller->show();
    EXPECT_EQ(view().heading()->text(),
              L10n::text(QStringLiteral("Scan with your phone's camera")));
    // Without this, a missing German text would make both sides above English and the check would
    // pass with nothing changed.
    EXPECT_NE(view().heading()->text(), QStringLiteral("Scan with your phone's camera"));
    EXPECT_TRUE(shown());
}

TEST_F(PhonePenWindow, TheButtonsHideCopyAndStop)
{
    controller->show();
    PhonePenView& page = view();
    // The buttons are reached by position: 0 hides, 1 copies the link, 2 stops.
    page.buttons()[1]->press();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8(penLink));
    EXPECT_TRUE(toast.isShowing());

    page.buttons()[0]->press();
    EXPECT_FALSE(shown());
    // Hiding is not stopping: the server goes on with the same link, so a phone can still use it.
    EXPECT_EQ(pen.stops, 0);
    EXPECT_EQ(pen.url, QString::fromUtf8(penLink));

    controller->show();
    view().buttons()[2]->press();
    EXPECT_EQ(pen.stops, 1);
    EXPECT_FALSE(shown());
    EXPECT_EQ(toast.view()->titleFrame().isEmpty(), false);

    // The firewall button explains the ports instead of opening a settings page.
    controller->show();
    view().hint()->fix()->press();
    DialogPanel* dialog = openPenDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->card()->finish(true);
}

TEST_F(PhonePenWindow, AServerThatStopsByItselfHidesTheWindow)
{
    controller->show();
    // Clears the link and tells the controller without going through stop, as when the server ends
    // on its own.
    pen.url.clear();
    pen.tell();
    EXPECT_FALSE(shown());
    // The window must only follow; calling stop on a server that has already ended would be
    // counted here.
    EXPECT_EQ(pen.stops, 0);
}

// The window over the real server on loopback: the link it shows and encodes is the server's, a
// second opening keeps it, a phone's WebSocket makes the window step aside, Stop ends it all.
TEST_F(PhonePenWindow, DrivesTheRealServer)
{
    // The drawing side does nothing here: these functions only give the server something to call.
    PhonePen::Overlay overlay;
    overlay.remoteInput = [](const RemoteInput&, QScreen*) {};
    overlay.undo = [] {};
    overlay.clear = [] {};
    overlay.remoteEnded = [] {};
    overlay.windowIds = [] { return std::vector<std::uint32_t>{}; };
    PhonePen::Options options;
    // A fixed loopback address makes the link reachable from this process without any network.
    options.localAddress = [] { return std::optional<std::string>("127.0.0.1"); };
    // Port 0 lets the system pick a free one, so the client below has to take the port from the
    // link.
    options.ports = {0};
    PhonePen server(
        std::move(overlay), [] { return QGuiApplication::primaryScreen(); }, std::move(options),
        zevrin::Clock::system());
    // The server runs on the real clock but the window on the manual one, so its 1.6 seconds pass
    // only when the test advances them. Declared after the server, the controller is destroyed
    // before it.
    zevrin::PhonePenWindowController window(server, clock, toast);

    window.show();
    const QString link = server.url();
    ASSERT_TRUE(link.startsWith(QStringLiteral("http://127.0.0.1:"))) << link.toStdString();
    EXPECT_EQ(window.root()->link()->link(), link);
    const QImage image = penWindowShot(*window.root(), Look::light, "phonepen-window-live");
    const QRect card = window.root()->qr()->geometry();
    EXPECT_EQ(decodeCodes(image.copy(QRect(card.topLeft() * 2, card.size() * 2))),
              std::vector<std::string>{link.toStdString()});
    window.show();
    // Opening again must not restart the server, since a new link would make the code already
    // scanned useless.
    EXPECT_EQ(server.url(), link);

    zevrin::test::PhonePenClient phone(std::uint16_t(QUrl(link).port()));
    // The last part of the link is the token, which the WebSocket address has to repeat.
    ASSERT_TRUE(phone.write("GET /ws/" + link.section(u'/', -1).toUtf8() +
                            " HTTP/1.1\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n"));
    // Waiting this way keeps the event loop running, which the server needs to report the phone to
    // the main thread.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.clients() == 1; }, 5000));
    EXPECT_EQ(window.root()->status()->text(), QStringLiteral("✓ Phone connected"));
    clock.advance(1.7);
    EXPECT_FALSE(window.window()->isVisible());

    window.show();
    window.root()->buttons()[2]->press();
    EXPECT_TRUE(server.url().isEmpty());
    EXPECT_FALSE(window.window()->isVisible());
    // Reads until the connection ends, for at most five seconds: Stop must also drop phones
    // already connected.
    EXPECT_TRUE(phone.closedByServer());
}
