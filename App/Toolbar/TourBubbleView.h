#pragma once
// The card of the first-run tour: a speech bubble with a counter ("STEP 2 OF 8"), a title, a
// body text, an optional success line, a "Skip tour" link and the Back and Next buttons. Its
// arrow sits on the left side (the card is to the right of what it points at) or on the right,
// at `arrowY` points below the card's top, and slides along that side as the tour places it.
//
// The card sizes itself in `relayout`: always 330 points wide (320 for the bubble, 10 for the
// arrow), as tall as its texts. Labels wrap at 280 points.
//
// Main thread only.

#include "Foundation/Controls/BrandControls.h"
#include "Foundation/Controls/PaintedLabel.h"
#include "Foundation/Controls/PillButton.h"

#include <QPointer>

#include <functional>

namespace zevrin {

class LinkButton;

class TourBubbleView : public BrandView
{
    Q_OBJECT
public:
    static constexpr double cardWidth = 330;
    // Where the texts wrap.
    static constexpr double wrapWidth = 280;

    explicit TourBubbleView(QWidget* parent = nullptr);

    std::function<void()> onSkip;
    std::function<void()> onBack;
    std::function<void()> onNext;

    // Fills the card: counter, title, body, whether Back shows, and the Next button's title.
    // Lays the card out.
    void set(const QString& counter, const QString& title, const QString& body, bool back,
             const QString& next);
    // Places the parts and sizes the card.
    void relayout();

    bool arrowOnLeft = true;
    double arrowY = 20;
    bool showingSuccess = false;

    // The body as shown: key combinations ("Ctrl + Alt + D") never break across lines.
    static QString keepKeysTogether(QString body);

    PaintedLabel* counterLabel() const { return counter_; }
    PaintedLabel* titleLabel() const { return title_; }
    PaintedLabel* bodyLabel() const { return body_; }
    PaintedLabel* successLabel() const { return success_; }
    LinkButton* skipLink() const { return skip_; }
    PillButton* backButton() const { return back_; }
    PillButton* nextButton() const { return next_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    PaintedLabel* counter_ = nullptr;
    PaintedLabel* title_ = nullptr;
    PaintedLabel* body_ = nullptr;
    PaintedLabel* success_ = nullptr;
    LinkButton* skip_ = nullptr;
    QPointer<PillButton> back_;
    QPointer<PillButton> next_;
};

} // namespace zevrin
