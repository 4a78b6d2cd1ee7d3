#include "Toolbar/TourBubbleView.h"

#include "Foundation/Controls/PaintedLabel.h"
#include "Foundation/Controls/PillButton.h"
#include "Foundation/Localization/L10n.h"
#include "Toolbar/LinkButton.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace zevrin {

namespace {

constexpr double bodyWidth = 320;
constexpr double cornerRadius = 18;
constexpr double arrowHeight = 18;

// The card sizes each text to its wrapped height, so every line is drawn. Wider than the wrap,
// a label keeps the difference free on its right.
PaintedLabel* tourLabel(QFont font, Brand::DynamicColor color, QWidget* parent)
{
    auto* label =
        new PaintedLabel(QString(), std::move(font), color, PaintedLabel::Lines::wrap, parent);
    label->setCutAtHeight(false);
    return label;
}

// The label at `frame`, its text kept within the wrap width.
void placeTourText(PaintedLabel* label, const QRectF& frame)
{
    label->setGeometry(frame.toRect());
    label->setContentsMargins(0, 0, std::max(0, label->width() - int(TourBubbleView::wrapWidth)),
                              0);
}

} // namespace

TourBubbleView::TourBubbleView(QWidget* parent) : BrandView(parent)
{
    counter_ = tourLabel(systemFont(11.5, QFont::Medium), Brand::mute, this);
    title_ = tourLabel(systemFont(18, QFont::DemiBold), Brand::ink, this);
    body_ = tourLabel(systemFont(13.5), Brand::ink2, this);
    body_->setLineSpacing(3);
    success_ = tourLabel(systemFont(13, QFont::DemiBold), Brand::good, this);
    success_->setText(L10n::text(QStringLiteral(
        "✓ Nice! It stays on your toolbar, even after a restart. Drag it back into More tools any "
        "time.")));
    skip_ = new LinkButton(L10n::text(QStringLiteral("Skip tour")), this);
    skip_->action = [this] {
        if (onSkip)
            onSkip();
    };
    relayout();
}

QString TourBubbleView::keepKeysTogether(QString body)
{
    const QString nbsp(QChar(0x00A0));
    return body.replace(QStringLiteral(" + "), nbsp + QLatin1Char('+') + nbsp);
}

void TourBubbleView::set(const QString& counter, const QString& title, const QString& body,
                         bool back, const QString& next)
{
    counter_->setText(counter);
    title_->setText(title);
    body_->setText(keepKeysTogether(body));

    // The buttons may be the ones whose click led here: they go once the click is over.
    for (QPointer<PillButton>* old : {&back_, &next_}) {
        if (*old) {
            (*old)->hide();
            (*old)->deleteLater();
        }
        *old = nullptr;
    }
    if (back) {
        back_ = new PillButton(
            L10n::text(QStringLiteral("Back")), PillButton::Style::secondary,
            [this] {
                if (onBack)
                    onBack();
            },
            this);
        back_->show();
    }
    next_ = new PillButton(
        next, PillButton::Style::primary,
        [this] {
            if (onNext)
                onNext();
        },
        this);
    next_->show();
    relayout();
}

void TourBubbleView::relayout()
{
    const double a = arrowOnLeft ? 30 : 20;
    const double x = a - 2;
    const double wrap = wrapWidth;
    placeTourText(counter_, QRectF(x, 16, wrap, 15));
    const double h1 = title_->wrappedHeight(wrap);
    placeTourText(title_, QRectF(x, 35, 284, h1));
    const double h2 = body_->wrappedHeight(wrap);
    placeTourText(body_, QRectF(x, 35 + h1 + 6, 284, h2));
    double y = 35 + h1 + 6 + h2;
    success_->setVisible(showingSuccess);
    if (showingSuccess) {
        const double h3 = success_->wrappedHeight(wrap);
        placeTourText(success_, QRectF(x, y + 10, 284, h3));
        y += h3 + 10;
    }
    y += 16;
    const double rowHeight = PillButton::buttonHeight;
    double right = 280 + a;
    if (next_) {
        const double w = next_->sizeHint().width();
        next_->setGeometry(QRectF(right - w, y, w, rowHeight).toRect());
        right -= w + 8;
    }
    if (back_) {
        const double w = back_->sizeHint().width();
        back_->setGeometry(QRectF(right - w, y, w, rowHeight).toRect());
        right -= w + 8;
    }
    // The card is as wide as it is in every language: a link that would run under the buttons
    // gets the room left of them (it then shrinks, or at last ends with an ellipsis).
    const QSize link = skip_->sizeHint();
    const double linkWidth = std::min(double(link.width()), right - a);
    skip_->setGeometry(
        QRectF(a, y + (rowHeight - link.height()) / 2, linkWidth, link.height()).toRect());
    resize(int(cardWidth), int(std::ceil(y + 52)));
    update();
}

void TourBubbleView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double h = height();
    const double bx = arrowOnLeft ? 10 : 0;
    const QRectF body = QRectF(bx, 0, bodyWidth, h).adjusted(0.5, 0.5, -0.5, -0.5);
    const double ay = std::min(std::max(arrowY, 14.0), h - 32);

    // The arrow's two outer edges; filled, the path closes along the card's side.
    QPainterPath arrow;
    const double side = arrowOnLeft ? body.left() + 1 : body.right() - 1;
    const double tip = arrowOnLeft ? 0.5 : width() - 0.5;
    arrow.moveTo(side, ay);
    arrow.lineTo(tip, ay + arrowHeight / 2);
    arrow.lineTo(side, ay + arrowHeight);

    const QColor paper = resolve(Brand::paper);
    const QColor edge = resolve(Brand::edge);
    BrandPaint::fillRounded(painter, body, cornerRadius, paper);
    painter.fillPath(arrow, paper);
    BrandPaint::strokeRounded(painter, body, cornerRadius, edge, 1);

    // The outline opens where the arrow joins the card, so bubble and arrow read as one shape.
    const QRectF gap = arrowOnLeft ? QRectF(body.left() - 0.5, ay + 0.5, 1.5, 17)
                                   : QRectF(body.right() - 1, ay + 0.5, 1.5, 17);
    painter.fillRect(gap, paper);
    painter.strokePath(arrow, QPen(edge, 1));
}

void TourBubbleView::mousePressEvent(QMouseEvent* event)
{
    // A press on the card itself never reaches what lies beneath.
    event->accept();
}

} // namespace zevrin
