#pragma once
// The rounded background of a text field: `soft` with an `edge` outline, corner radius 12. The
// owner places the text field inside it.

#include "Foundation/Controls/BrandControls.h"

namespace zevrin {

class InputBox : public BrandView
{
    Q_OBJECT
public:
    static constexpr double cornerRadius = 12;

    explicit InputBox(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace zevrin
