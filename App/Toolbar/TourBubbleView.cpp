#include "Toolbar/TourBubbleView.h"

#include "Foundation/Controls/PillButton.h"
#include "Foundation/Localization/L10n.h"
#include "Toolbar/LinkButton.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace zevrin {

// --- TourLabel -----------------------------------------------------------------------------------

TourLabel::TourLabel(QFont font, const Brand::DynamicColor& color, double lineSpacing,
                     QWidget* parent)
    : BrandView(parent), font_(std::move(font)), color_(color), lineSpacing_(lineSpacing)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TourLabel::setText(const QString& text)
{
    text_ = text;
    setAccessibleName(text);
    update();
}

double TourLabel::fittingHeight(double width) const
{
    if (text_.isEmpty())
        return 0;
    return std::ceil(WrappedText(text_, font_, width, lineSpacing_).size().height());
}

void TourLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Wrapped at the width the height was measured at, so the lines are those counted.
    WrappedText(text_, font_, std::min(double(width()), wrapWidth), lineSpacing_)
        .draw(painter, QPointF(0, 0), resolve(color_));
}

// --- TourBubbleView ------------------------------------------------------------------------------

namespace {

constexpr double bodyWidth = 320;
constexpr double cornerRadius = 18;
constexpr double arrowHeight = 18;

} // namespace

TourBubbleView::TourBubbleView(QWidget* parent) : BrandView(parent)
{
    counter_ = new TourLabel(systemFont(11.5, QFont::Medium), Brand::mute, 0, this);
    title_ = new TourLabel(systemFont(18, QFont::DemiBold), Brand::ink, 0, this);
    body_ = new TourLabel(systemFont(13.5), Brand::ink2, 3, this);
    success_ = new TourLabel(systemFont(13, QFont::DemiBold), Brand::good, 0, this);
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
    const double wrap = TourLabel::wrapWidth;
    counter_->setGeometry(QRectF(x, 16, wrap, 15).toRect());
    const double h1 = title_->fittingHeight(wrap);
    title_->setGeometry(QRectF(x, 35, 284, h1).toRect());
    const double h2 = body_->fittingHeight(wrap);
    body_->setGeometry(QRectF(x, 35 + h1 + 6, 284, h2).toRect());
    double y = 35 + h1 + 6 + h2;
    success_->setVisible(showingSuccess);
    if (showingSuccess) {
        const double h3 = success_->fittingHeight(wrap);
        success_->setGeometry(QRectF(x, y + 10, 284, h3).toRect());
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
