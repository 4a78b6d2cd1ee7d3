#pragma once
// The grip at the start of the toolbar, drawn as the logo mark: dragging it moves the toolbar
// window, as dragging the toolbar's background does.
//
// Main thread only.

#include <QPoint>
#include <QWidget>

#include <optional>

namespace zevrin {

class DragHandle : public QWidget
{
    Q_OBJECT
public:
    explicit DragHandle(QWidget* parent = nullptr);
    ~DragHandle() override;

    const std::optional<QString>& hint() const { return hint_; }
    void setHint(std::optional<QString> hint) { hint_ = std::move(hint); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::optional<QString> hint_;
    std::optional<QPoint> grabOffset_;
};

} // namespace zevrin
