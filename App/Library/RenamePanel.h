#pragma once
// The small form in which a recording gets a new name. It does not judge the name: its owner
// answers a refused name through `setNote`, and the note goes as soon as the text changes.
// Return (or the button) hands the text to `onDone`; Escape calls `onCancel`.
//
// Main thread only.

#include "Foundation/Controls/BrandControls.h"

#include <functional>

class QLineEdit;

namespace zevrin {

class InputBox;
class PillButton;

class RenamePanel : public BrandView
{
    Q_OBJECT
public:
    static constexpr int panelWidth = 320;
    static constexpr int panelHeight = 132;

    explicit RenamePanel(const QString& name, QWidget* parent = nullptr);

    std::function<void(const QString& typed)> onDone;
    std::function<void()> onCancel;

    // On the next turn of the event loop: the field takes the keyboard with its text selected.
    void focus();

    void setNote(const QString& note);
    const QString& note() const { return note_; }
    QLineEdit* field() const { return field_; }
    PillButton* button() const { return ok_; }
    QRectF noteFrame() const { return noteFrame_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();
    void done();

    InputBox* box_;
    QLineEdit* field_;
    PillButton* ok_;
    QString note_;
    QRectF noteFrame_;
};

} // namespace zevrin
