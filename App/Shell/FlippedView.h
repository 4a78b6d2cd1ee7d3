#pragma once
// The document view of the Settings and keyboard-shortcuts windows: a plain view whose children
// are placed from its top-left corner, which is how every Qt widget lays out already. It adds
// nothing but the name the windows share.

#include <QWidget>

namespace zevrin {

class FlippedView : public QWidget
{
    Q_OBJECT
public:
    explicit FlippedView(QWidget* parent = nullptr) : QWidget(parent) {}
};

} // namespace zevrin
