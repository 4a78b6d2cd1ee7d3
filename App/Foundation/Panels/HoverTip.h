#pragma once
// The delayed tip of the toolbar's controls: a small card beside the toolbar with a title, the
// control's shortcut keys as key caps and an optional grey detail. It shows after the pointer
// rests on a control for 0.55 seconds, and at once within 0.6 seconds after a shown tip was
// hidden, so that sweeping along the toolbar reads every tip without waiting. It never takes
// the focus or the mouse.
//
// Tip texts read "Title (K, Ctrl+Z) – detail": the first " – " (spaces around an en dash)
// starts the detail; a parenthesised list at the end of the head holds the keys.

#include "Foundation/Controls/BrandControls.h"
#include "Platform/Runtime/Clock.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <optional>

namespace zevrin {

class KeyCaps;

struct HoverTipText
{
    QString title;
    QStringList keys;
    QString detail;

    bool operator==(const HoverTipText&) const = default;

    // Keys of 9 or more characters (a chord's modifiers counting one each) and empty keys are
    // dropped; the parenthesised part is cut from the title all the same. The detail is shown
    // with its first character upper-cased.
    static HoverTipText parse(const QString& text);
};

class HoverTipView : public BrandView
{
    Q_OBJECT
public:
    static constexpr double maxDetailWidth = 280;

    explicit HoverTipView(QWidget* parent = nullptr);

    // Parses and lays out the text; the view's size is then the tip's size.
    void set(const QString& text);

    const QString& title() const { return title_; }
    const QString& detail() const { return detail_; }
    const QStringList& keys() const { return keys_; }
    KeyCaps* capsView() const { return capsView_; }
    double titleRowHeight() const { return titleRowH_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString title_;
    QString detail_;
    QStringList keys_;
    KeyCaps* capsView_ = nullptr;
    QFont titleFont_;
    QFont detailFont_;
    double titleRowH_ = 16;
};

class HoverTip : public QObject
{
    Q_OBJECT
public:
    static constexpr int level = 28;
    static constexpr double delaySeconds = 0.55;
    static constexpr double warmSeconds = 0.6;

    // The tip of the running application.
    static HoverTip& shared();

    explicit HoverTip(Clock& clock, QObject* parent = nullptr);
    ~HoverTip() override;

    // The pointer entered `view`, whose tip text is `text`.
    void hoverBegan(QWidget* view, const QString& text);
    // The pointer left `view` (or `view` left its window); ignored unless `view` owns the tip.
    void hoverEnded(QWidget* view);
    // Hides the tip at once, whoever owns it, and starts no warm period.
    void dismiss();

    QWidget* panel() const { return panel_; }
    HoverTipView* view() const { return view_; }
    QWidget* owner() const { return owner_; }
    bool isPending() const { return pending_.has_value(); }
    bool isShowing() const;

    // Where a tip of `size` goes, in Qt's top-left global coordinates: `anchor` is the control,
    // `window` the toolbar's frame and `screenArea` the visible area of the toolbar's screen.
    // Above a horizontal toolbar (below when there is no room), beside a vertical one on the
    // roomier side, and always 4 points inside the screen area.
    static QRectF place(QSizeF size, const QRectF& anchor, const QRectF& window,
                        const QRectF& screenArea);
    // The visible area of the first screen meeting `window`, else of the primary screen, else
    // `window` itself.
    static QRectF screenAreaFor(const QRectF& window);

private:
    void showFor(const QString& text, QWidget* view);
    void cancelPending();

    Clock& clock_;
    QPointer<QWidget> panel_;
    HoverTipView* view_ = nullptr;
    std::optional<Clock::Handle> pending_;
    QPointer<QWidget> owner_;
    double warmUntil_ = -1e300;
};

} // namespace zevrin
