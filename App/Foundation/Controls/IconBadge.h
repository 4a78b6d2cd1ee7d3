#pragma once
// A filled `ink` disc with a system symbol in `paper` at its centre, the symbol 0.4 of the
// diameter high. A name without a symbol shows only the disc.

#include "Foundation/Controls/BrandControls.h"

namespace zevrin {

class IconBadge : public BrandView
{
    Q_OBJECT
public:
    IconBadge(QString symbol, double diameter, QWidget* parent = nullptr);

    const QString& symbol() const { return symbol_; }
    void setSymbol(QString symbol);
    double diameter() const { return diameter_; }
    // The symbol's size in points.
    double symbolSize() const { return diameter_ * 0.4; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString symbol_;
    double diameter_;
};

} // namespace zevrin
