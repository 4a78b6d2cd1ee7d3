#pragma once
// The rounded box behind the editor's caption field: its outline turns dark while the field is
// being edited, so the user sees where the typing goes. The owner places the field inside it and
// sets `focused`. Main thread only.

#include "Foundation/Controls/BrandControls.h"

namespace zevrin {

class SoftFieldBox : public BrandView
{
    Q_OBJECT
public:
    static constexpr double cornerRadius = 9;

    explicit SoftFieldBox(QWidget* parent = nullptr);

    bool focused() const { return focused_; }
    void setFocused(bool focused);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool focused_ = false;
};

} // namespace zevrin
