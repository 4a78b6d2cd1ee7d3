#pragma once
// An underlined text button (the drawer's "Reset toolbar"): no hover or press look, the
// pointing-hand cursor over it, and its action on a release inside.
//
// Main thread only.

#include "Foundation/Controls/BrandControls.h"

#include <functional>

namespace zevrin {

class LinkButton : public BrandView
{
    Q_OBJECT
public:
    explicit LinkButton(const QString& title, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    const QString& title() const { return title_; }
    // The label's size rounded up.
    QSize sizeHint() const override;
    static QFont font();

    std::function<void()> action;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString title_;
};

} // namespace zevrin
