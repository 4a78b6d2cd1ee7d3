#pragma once
// The drawer's language button: a globe, the interface language's own name and a chevron;
// a click opens the language menu just below it.
//
// Main thread only.

#include "Foundation/Controls/BrandControls.h"

#include <functional>

namespace zevrin {

class LanguageButton : public BrandView
{
    Q_OBJECT
public:
    explicit LanguageButton(QWidget* parent = nullptr);

    // Re-reads the language's name and the tip.
    void refreshName();
    const QString& name() const { return name_; }
    bool isHovered() const { return hover_; }
    // Width of the name plus the globe, chevron and padding, by 22.
    QSize sizeHint() const override;
    static QFont font();

    std::function<void()> action;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString name_;
    bool hover_ = false;
};

} // namespace zevrin
