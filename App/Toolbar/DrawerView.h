#pragma once
// The content of the "More tools" drawer: a title, a hint, the unpinned item buttons in a grid
// four across (the same button objects the toolbar shows while they are pinned), or a centred
// note when everything is pinned; an optional confirmation note after a pin; and a footer with
// the language button and the "Reset toolbar" link. It sizes itself: 188 points wide, as tall
// as its content.
//
// Main thread only.

#include "Foundation/Controls/BrandControls.h"

#include <QPointer>

#include <functional>
#include <optional>
#include <vector>

namespace zevrin {

class LanguageButton;
class LinkButton;
class ToolButton;

class DrawerView : public BrandView
{
    Q_OBJECT
public:
    static constexpr double viewWidth = 188;
    static constexpr double columnWidth = 156;

    explicit DrawerView(QWidget* parent = nullptr);

    // Takes the buttons out of wherever they are (the toolbar) and shows them in order; buttons
    // of the old list that are not in the new one leave the view.
    void setItems(const std::vector<ToolButton*>& items);
    std::vector<ToolButton*> items() const;

    void setNote(std::optional<QString> note);
    const std::optional<QString>& note() const { return note_; }

    // Places everything and sets the view's size.
    void layout();
    void relabel();

    std::function<void()> onReset;

    // Where the parts went in the last layout.
    QRectF titleFrame() const { return titleFrame_; }
    QRectF hintFrame() const { return hintFrame_; }
    std::optional<QRectF> emptyFrame() const { return emptyFrame_; }
    std::optional<QRectF> noteFrame() const { return noteFrame_; }
    double lineY() const { return lineY_; }
    LinkButton* resetLink() const { return reset_; }
    LanguageButton* languageButton() const { return language_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    static double wrappedHeight(const QString& text);

    std::vector<QPointer<ToolButton>> items_;
    QString title_;
    QString hint_;
    QString empty_;
    std::optional<QString> note_;
    LinkButton* reset_ = nullptr;
    LanguageButton* language_ = nullptr;
    QRectF titleFrame_;
    QRectF hintFrame_;
    std::optional<QRectF> emptyFrame_;
    std::optional<QRectF> noteFrame_;
    double lineY_ = 0;
};

} // namespace zevrin
