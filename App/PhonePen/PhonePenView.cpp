/*
 * Builds the phone-pen window's content and places it by computed coordinates rather than Qt
 * layouts. `render` takes in the state: it renews the code if the link changed, then works
 * downwards, deriving each position from the height of what lies above. It ends in `makeButtons`,
 * which replaces the buttons and fixes the size of the view. Presses go back to the controller
 * through guarded pointers, and what the controller changes shows here at the next `render`.
 */
#include "PhonePen/PhonePenView.h"

#include "Foundation/Controls/InputBox.h"
#include "Foundation/Controls/Lockup.h"
#include "Foundation/Controls/PillButton.h"
#include "Foundation/Localization/L10n.h"
#include "PhonePen/PhonePenWindow.h"
#include "Platform/Graphics/QrCode.h"

#include <QFontDatabase>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

#include <cmath>

namespace zevrin {

namespace {

// Position and size are rounded separately, so a width of 100 stays 100 wherever the item lands;
// rounding the two edges instead could make it a pixel wider or narrower.
QRect penFrame(double x, double y, double width, double height)
{
    return QRect(int(std::lround(x)), int(std::lround(y)), int(std::lround(width)),
                 int(std::lround(height)));
}

// The window's texts are centred and wrap into their width.
PaintedLabel* centredLabel(QFont font, Brand::DynamicColor color, QWidget* parent)
{
    auto* label =
        new PaintedLabel(QString(), std::move(font), color, PaintedLabel::Lines::wrap, parent);
    label->setAlignment(Qt::AlignHCenter);
    return label;
}

} // namespace

// --- LinkLabel --------------------------------------------------------------------------------

LinkLabel::LinkLabel(QWidget* parent) : QLabel(parent)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // The system's fixed font brings its own size, so the point size is taken from `systemFont` to
    // go with the other texts.
    font.setPointSizeF(systemFont(11.5).pointSizeF());
    font.setWeight(QFont::Normal);
    setFont(font);
    setAlignment(Qt::AlignCenter);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    // QLabel otherwise guesses the format and could show a text that looks like markup as rich
    // text.
    setTextFormat(Qt::PlainText);
}

void LinkLabel::setLink(QString link)
{
    // The whole link is kept because the label's own text may have lost its middle; a wider label
    // must be filled from the original.
    link_ = std::move(link);
    elide();
}

void LinkLabel::elide()
{
    setText(fontMetrics().elidedText(link_, Qt::ElideMiddle, std::max(0, width())));
}

void LinkLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    // The cut depends on the width, so it is made again at each new size.
    elide();
}

void LinkLabel::paintEvent(QPaintEvent* event)
{
    // The colour follows the appearance at every paint, like the painted controls; the palette
    // changes only when the appearance did.
    const QColor ink = Brand::ink2.resolved(BrandPaint::isDark(this));
    if (palette().color(QPalette::WindowText) != ink) {
        QPalette colours = palette();
        colours.setColor(QPalette::WindowText, ink);
        colours.setColor(QPalette::Text, ink);
        setPalette(colours);
    }
    QLabel::paintEvent(event);
}

// --- QRView -----------------------------------------------------------------------------------

QRView::QRView(QWidget* parent) : BrandView(parent)
{
    // Presses on the code fall through to the parent view, so the window can be dragged by the
    // code as well.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

std::optional<QImage> QRView::make(const QString& text)
{
    return QrCode::image(text.toUtf8());
}

void QRView::setCode(QString text, std::optional<QImage> image)
{
    // The image is stored as given and is not checked against the text; the caller must pass a
    // pair that belongs together.
    text_ = std::move(text);
    image_ = std::move(image);
    update();
}

QRect QRView::codeRect() const
{
    // Without an image the rectangle is empty, and `paintEvent` stops after drawing the card.
    if (!image_ || image_->width() <= 0)
        return {};
    const int modules = image_->width();
    // A whole factor gives every module the same number of pixels. In a view 236 wide, 208 remain
    // after the margin; a code of 33 modules gets a factor of 6, a side of 198 and a left edge at
    // 19.
    const int factor = int(std::floor((width() - margin) / modules));
    // A code with more modules than there are pixels left is not drawn at all, rather than shrunk.
    if (factor < 1)
        return {};
    const int side = factor * modules;
    return {int(std::lround((width() - side) / 2.0)), int(std::lround((height() - side) / 2.0)),
            side, side};
}

void QRView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The card is white in both appearances: cameras read dark modules on a light ground.
    BrandPaint::drawCard(painter, QRectF(rect()), cornerRadius, Qt::white, resolve(Brand::line));
    const QRect code = codeRect();
    if (code.isEmpty())
        return;
    // The smoothing served the card's round corners; on the enlarged code it would blur the edges
    // between modules.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(code, *image_);
}

// --- HintCard ---------------------------------------------------------------------------------

HintCard::HintCard(QWidget* parent)
    : BrandView(parent), title_(centredLabel(systemFont(13.5, QFont::DemiBold), Brand::ink, this)),
      body_(centredLabel(systemFont(12), Brand::mute, this)),
      fix_(new PillButton(L10n::text(QStringLiteral("Firewall settings")),
                          PillButton::Style::secondary, {}, this))
{
    body_->setText(L10n::text(
        QStringLiteral("If a firewall is on, check that it lets devices on your network connect to "
                       "Zevrin.")));
    // The controller is looked up at the press, not when the card is made. Both the function and
    // its answer may be empty, and then the press does nothing.
    fix_->action = [this] {
        if (!controller)
            return;
        if (PhonePenWindowController* owner = controller())
            owner->openFirewall();
    };
}

double HintCard::titleHeight(double width) const
{
    // The 24 is the margin of 12 on either side that `layoutCard` gives the title; the body's 36
    // is likewise 18 on either side. Measuring at another width than the one used for placing
    // would give the wrong number of lines.
    return title_->wrappedHeight(width - 24, 200);
}

double HintCard::bodyHeight(double width) const
{
    return body_->wrappedHeight(width - 36);
}

void HintCard::layoutCard()
{
    // The text is set before anything is measured, because `titleHeight` measures what the label
    // holds at that moment, and the body and button are placed below the result.
    title_->setText(
        stuck_ ? L10n::text(QStringLiteral("Scanned the code but the phone can't connect?"))
               : L10n::text(QStringLiteral("Phone not connecting?")));
    title_->setColor(stuck_ ? Brand::bad : Brand::ink);
    const double w = width();
    const double titleH = titleHeight(w);
    title_->setGeometry(penFrame(12, 16, w - 24, titleH));
    const double bodyTop = 16 + titleH + 6;
    const double bodyH = bodyHeight(w);
    body_->setGeometry(penFrame(18, bodyTop, w - 36, bodyH));
    const int buttonWidth = fix_->sizeHint().width();
    fix_->setGeometry(penFrame((w - buttonWidth) / 2, bodyTop + bodyH + 12, buttonWidth,
                               PillButton::buttonHeight));
}

double HintCard::heightFor(double width) const
{
    // The title's text depends on `stuck`, which may have changed since the last layout.
    const QString title =
        stuck_ ? L10n::text(QStringLiteral("Scanned the code but the phone can't connect?"))
               : L10n::text(QStringLiteral("Phone not connecting?"));
    // Adds up the same distances as `layoutCard`: 16 above the title, 6 below it, 12 above the
    // button and 16 at the bottom. A change to one of the two methods must be made in the other,
    // or the card no longer fits its content.
    return PaintedLabel::wrappedHeight(title, title_->font(), width - 24, 200) + 16 + 6 +
           bodyHeight(width) + 12 + PillButton::buttonHeight + 16;
}

void HintCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    BrandPaint::fillRounded(painter, QRectF(rect()), cornerRadius, resolve(Brand::soft));
}

void HintCard::resizeEvent(QResizeEvent* event)
{
    BrandView::resizeEvent(event);
    layoutCard();
}

// --- PhonePenView -----------------------------------------------------------------------------

PhonePenView::PhonePenView(PhonePenWindowController* controller, QWidget* parent)
    : BrandView(parent), controller_(controller), lockup_(new Lockup(24, 18, this)),
      heading_(centredLabel(systemFont(20, QFont::DemiBold), Brand::ink, this)),
      info_(centredLabel(systemFont(13), Brand::mute, this)), qr_(new QRView(this)),
      status_(centredLabel(systemFont(14.5, QFont::DemiBold), Brand::mute, this)), link_(nullptr),
      linkBox_(new InputBox(this)), wifi_(centredLabel(systemFont(12), Brand::mute, this)),
      privacy_(centredLabel(systemFont(11.5), Brand::mute, this)), hint_(new HintCard(this))
{
    // `link_` is declared before `linkBox_` and so is initialised before it; the label can be made
    // only here, once the box that is its parent exists.
    link_ = new LinkLabel(linkBox_);
    heading_->setText(L10n::text(QStringLiteral("Scan with your phone's camera")));
    info_->setText(
        L10n::text(QStringLiteral("Draw on your phone or tablet and it appears on this computer's "
                                  "screen. Works with a finger or a stylus.")));
    wifi_->setText(
        L10n::text(QStringLiteral("The phone must be on the same Wi-Fi as this computer.")));
    privacy_->setText(
        L10n::text(QStringLiteral("Use it on a Wi-Fi you trust: anyone on the same network who has "
                                  "the link can see this screen.")));
    // The guarded pointer is copied into the function and turns null when the controller is
    // destroyed, so the card gets none instead of a dangling pointer.
    QPointer<PhonePenWindowController> owner(controller);
    hint_->controller = [owner] { return owner.data(); };
    setWindowTitle(L10n::text(QStringLiteral("Zevrin – Use your phone as a pen")));
    // A provisional size; `makeButtons` fixes the real one at each render.
    resize(int(viewWidth), PhonePenWindowController::contentHeight);
}

void PhonePenView::render(const QString& url, int clients, bool stuck)
{
    // A change in the number of phones also comes through here, so the code is made again only for
    // a new link. `shownURL_` starts empty, so a first render with an empty link leaves the card
    // without a code.
    if (url != shownURL_) {
        shownURL_ = url;
        qr_->setCode(url, QRView::make(url));
    }
    link_->setLink(url);
    if (clients < 1) {
        status_->setText(L10n::text(QStringLiteral("Waiting for your phone…")));
        status_->setColor(Brand::mute);
    } else {
        status_->setText(L10n::text(QStringLiteral("✓ Phone connected")));
        status_->setColor(Brand::good);
    }

    const QSizeF lockupSize = lockup_->intrinsicSize();
    // Rounded up so that a fraction of a pixel does not cut the logo's edge.
    const double lockupWidth = std::ceil(lockupSize.width());
    const double lockupHeight = std::ceil(lockupSize.height());
    lockup_->setGeometry(penFrame((viewWidth - lockupWidth) / 2, 34, lockupWidth, lockupHeight));
    const double headingTop = 34 + lockupHeight + 16;
    // Heights are measured at the width the label is then given. The left edges centre these
    // widths in the 420 of the view: 30 for 360, 40 for 340, and 92 for the code's 236.
    const double headingHeight = std::max(26.0, heading_->wrappedHeight(360));
    heading_->setGeometry(penFrame(30, headingTop, 360, headingHeight));
    const double infoTop = headingTop + headingHeight + 6;
    const double infoHeight = info_->wrappedHeight(340);
    info_->setGeometry(penFrame(40, infoTop, 340, infoHeight));
    const double qrTop = infoTop + infoHeight + 16;
    qr_->setGeometry(penFrame(92, qrTop, 236, 236));
    // The code's 236 plus a gap of 14.
    const double statusTop = qrTop + 250;
    status_->setGeometry(penFrame(30, statusTop, 360, 20));
    const double boxTop = statusTop + 32;
    linkBox_->setGeometry(penFrame(30, boxTop, 360, 36));
    // These coordinates are relative to the box, the label's parent: 12 on either side of 336 make
    // its width of 360, and 10 above and below 16 make its height of 36.
    link_->setGeometry(12, 10, 336, 16);
    const double wifiTop = boxTop + 44;
    const double wifiHeight = std::max(16.0, wifi_->wrappedHeight(360));
    wifi_->setGeometry(penFrame(30, wifiTop, 360, wifiHeight));
    const double privacyTop = wifiTop + wifiHeight + 4;
    const double privacyHeight = privacy_->wrappedHeight(340);
    privacy_->setGeometry(penFrame(40, privacyTop, 340, privacyHeight));
    double bottom = privacyTop + privacyHeight;

    // A hidden card leaves `bottom` as it was, so the buttons move up into its place.
    if (clients > 0) {
        hint_->hide();
    } else {
        // Must come before `heightFor`, because the state chooses the title and a longer title may
        // wrap onto more lines.
        hint_->setStuck(stuck);
        const double hintTop = bottom + 16;
        const double hintHeight = hint_->heightFor(360);
        hint_->setGeometry(penFrame(30, hintTop, 360, hintHeight));
        // Called directly because setting an unchanged size sends no resize event, and the title
        // may have changed all the same.
        hint_->layoutCard();
        hint_->show();
        bottom = hintTop + hintHeight;
    }

    makeButtons(bottom + 22);
}

void PhonePenView::makeButtons(double top)
{
    // A button may be what started this render; it goes once the event loop is back.
    for (PillButton* old : buttons_) {
        // Deletion waits for the event loop, so the old button is hidden at once; otherwise it
        // would stay visible along with the new ones until then.
        old->hide();
        old->deleteLater();
    }
    buttons_.clear();
    QPointer<PhonePenWindowController> owner = controller_;
    // Makes a press handler from a controller method. The pointer is tested at the press, so a
    // button that outlives the controller does nothing.
    auto call = [owner](void (PhonePenWindowController::*action)()) {
        return [owner, action] {
            if (owner)
                (owner.data()->*action)();
        };
    };
    // The layout below relies on there being exactly three buttons in this order: the first is the
    // one that gets a row to itself when they do not fit side by side.
    buttons_ = {
        new PillButton(L10n::text(QStringLiteral("Hide (stay connected)")),
                       PillButton::Style::primary, call(&PhonePenWindowController::hideWindow),
                       this),
        new PillButton(L10n::text(QStringLiteral("Copy link")), PillButton::Style::secondary,
                       call(&PhonePenWindowController::copyLink), this),
        new PillButton(L10n::text(QStringLiteral("Stop")), PillButton::Style::secondary,
                       call(&PhonePenWindowController::stop), this),
    };
    constexpr double gap = 8;
    constexpr double rowStep = 42;
    std::vector<int> widths;
    for (PillButton* button : buttons_)
        widths.push_back(button->sizeHint().width());
    const double together = widths[0] + widths[1] + widths[2] + 2 * gap;
    // Each row is centred in the view.
    auto placeRow = [&](std::size_t first, std::size_t count, double rowTop) {
        // There is one gap fewer than there are buttons. For widths of 100 and 60 the row is 168
        // wide, so it starts at 126 and the second button stands at 234.
        double rowWidth = gap * double(count - 1);
        for (std::size_t i = first; i < first + count; ++i)
            rowWidth += widths[i];
        double x = (viewWidth - rowWidth) / 2;
        for (std::size_t i = first; i < first + count; ++i) {
            buttons_[i]->setGeometry(penFrame(x, rowTop, widths[i], PillButton::buttonHeight));
            // A child added to a parent that is already visible stays hidden until it is shown
            // explicitly.
            buttons_[i]->show();
            x += widths[i] + gap;
        }
    };
    double lastRow = top;
    // Widths of 180, 90 and 80 with two gaps come to 366, which is over 360, so the first button
    // stands alone and the other two go 42 below it.
    if (together <= 360) {
        placeRow(0, 3, top);
    } else {
        placeRow(0, 1, top);
        lastRow = top + rowStep;
        placeRow(1, 2, lastRow);
    }
    // The height follows the last row: with `top` at 600, one row gives 664 and two give 706. The
    // fixed size also keeps the user from resizing the window.
    setFixedSize(int(viewWidth), int(std::lround(lastRow + rowStep + 22)));
}

void PhonePenView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), resolve(Brand::paper));
}

void PhonePenView::mousePressEvent(QMouseEvent* event)
{
    // The window moves by its background, as it has no title of its own to drag.
    if (event->button() == Qt::LeftButton && isWindow() && windowHandle() != nullptr) {
        windowHandle()->startSystemMove();
        event->accept();
        return;
    }
    BrandView::mousePressEvent(event);
}

} // namespace zevrin
