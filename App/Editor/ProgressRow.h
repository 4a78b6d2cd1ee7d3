#pragma once
// The row under the timeline that shows how far a save (or a caption job) has come: the text
// "Saving… 46 %" above a thin bar. The owner sets `value` and calls update().
//
// Main thread only.

#include "Foundation/Controls/BrandControls.h"

#include <QString>

namespace zevrin {

class ProgressRow : public BrandView
{
    Q_OBJECT
public:
    explicit ProgressRow(QWidget* parent = nullptr);

    // From 0 to 1; anything else is drawn clamped, and a value that is not a number as 0.
    double value = 0;
    // What the row says runs, in place of "Saving…" (a caption job's "Listening to your
    // recording…"); empty for a save.
    QString label;

    // "Saving… 46 %": the whole percent, halves away from zero.
    QString text() const;
    // The bar's width for a row `width` wide: at least 6, so even 0 shows a dot of bar.
    static double barWidth(double fraction, double rowWidth);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace zevrin
