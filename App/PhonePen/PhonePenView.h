#pragma once
// The content of the phone-pen window: the logo, a heading, the QR code of the link, whether a
// phone is connected, the link itself, two notes about the network, a card for when the phone
// cannot connect, and the buttons Hide (stay connected), Copy link and Stop.
//
// `render` fills and lays out everything from three values (the link, the number of phones,
// whether the phone seems stuck), so the window can be redrawn from the server's state at any
// time; the view's height follows from its content and the owner sizes the window to it. The
// buttons are made anew at each render, since their titles decide whether they share a row.
// They reach the window controller through a weak pointer: a button pressed while the
// controller is going does nothing.
//
// Main thread only.

#include "Foundation/Controls/BrandControls.h"
#include "Foundation/Controls/PaintedLabel.h"

#include <QImage>
#include <QLabel>
#include <QPointer>

#include <functional>
#include <optional>
#include <vector>

namespace zevrin {

class InputBox;
class Lockup;
class PhonePenWindowController;
class PillButton;

// The link: one line in a monospaced font, cut in the middle when it is too long, selectable.
class LinkLabel : public QLabel
{
    Q_OBJECT
public:
    explicit LinkLabel(QWidget* parent = nullptr);

    const QString& link() const { return link_; }
    void setLink(QString link);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void elide();

    QString link_;
};

// The white card with the code; stays empty when there is no code.
class QRView : public BrandView
{
    Q_OBJECT
public:
    static constexpr double cornerRadius = 20;
    static constexpr double margin = 28;

    explicit QRView(QWidget* parent = nullptr);

    // The code of `text`, one pixel per module; none for an empty text or when it cannot be made.
    static std::optional<QImage> make(const QString& text);

    const QString& text() const { return text_; }
    const std::optional<QImage>& image() const { return image_; }
    void setCode(QString text, std::optional<QImage> image);

    // Where the code is drawn: the largest whole multiple of its size that fits, centred.
    QRect codeRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    std::optional<QImage> image_;
};

// What to do when the phone does not connect, with a button about the firewall.
class HintCard : public BrandView
{
    Q_OBJECT
public:
    static constexpr double cornerRadius = 18;

    explicit HintCard(QWidget* parent = nullptr);

    // Answers the window controller, or none; asked when the button is pressed.
    std::function<PhonePenWindowController*()> controller;

    bool stuck() const { return stuck_; }
    void setStuck(bool stuck) { stuck_ = stuck; }
    PaintedLabel* title() const { return title_; }
    PaintedLabel* body() const { return body_; }
    PillButton* fix() const { return fix_; }

    // Places the title, body and button for the card's width.
    void layoutCard();
    // The card's height at `width`.
    double heightFor(double width) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    double titleHeight(double width) const;
    double bodyHeight(double width) const;

    bool stuck_ = false;
    PaintedLabel* title_;
    PaintedLabel* body_;
    PillButton* fix_;
};

class PhonePenView : public BrandView
{
    Q_OBJECT
public:
    static constexpr double viewWidth = 420;

    explicit PhonePenView(PhonePenWindowController* controller, QWidget* parent = nullptr);

    // Fills the view for this link and number of phones and lays it out; its height follows.
    void render(const QString& url, int clients, bool stuck);

    Lockup* lockup() const { return lockup_; }
    PaintedLabel* heading() const { return heading_; }
    PaintedLabel* info() const { return info_; }
    QRView* qr() const { return qr_; }
    PaintedLabel* status() const { return status_; }
    LinkLabel* link() const { return link_; }
    InputBox* linkBox() const { return linkBox_; }
    PaintedLabel* wifi() const { return wifi_; }
    PaintedLabel* privacy() const { return privacy_; }
    HintCard* hint() const { return hint_; }
    const std::vector<PillButton*>& buttons() const { return buttons_; }
    const QString& shownURL() const { return shownURL_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void makeButtons(double top);

    QPointer<PhonePenWindowController> controller_;
    Lockup* lockup_;
    PaintedLabel* heading_;
    PaintedLabel* info_;
    QRView* qr_;
    PaintedLabel* status_;
    LinkLabel* link_;
    InputBox* linkBox_;
    PaintedLabel* wifi_;
    PaintedLabel* privacy_;
    HintCard* hint_;
    std::vector<PillButton*> buttons_;
    QString shownURL_;
};

} // namespace zevrin
