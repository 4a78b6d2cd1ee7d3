#pragma once
// The picture of a toolbar button that follows the pointer while the button is dragged between
// the toolbar and the drawer: above the toolbar, slightly transparent, letting every click
// through, and never in our own captures.
//
// Main thread only.

#include <QImage>
#include <QWidget>

namespace zevrin {

class DragGhost : public QWidget
{
    Q_OBJECT
public:
    DragGhost(QImage image, int level);

    // Puts the ghost's bottom-left corner 18 points left of and below the pointer.
    void follow(QPoint pointer);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage image_;
};

} // namespace zevrin
