#pragma once
// Where every painted label of the branded controls can be watched: the text primitives
// (`BrandText`, `WrappedText`, the painted labels) report each line they draw with the widget it
// lands in and its box in that widget's coordinates. Nothing is kept unless a `TextAudit` is
// alive, so painting costs one pointer test. The label-fit check renders each window in every
// language under an audit and fails on a line that leaves its control or lies under another
// one.
//
// `LabelSurfaces` is the list of windows that check lays out: each window registers a builder
// next to the code that builds it, so a new window joins the check where it is made.
//
// Main thread only.

#include "Foundation/AppServices.h"

#include <QPointer>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QPainter;

namespace zevrin {

class TextAudit
{
public:
    struct Line
    {
        QPointer<QWidget> widget;
        QString text;
        QRectF box; // in the widget's coordinates
    };

    TextAudit();
    ~TextAudit();
    TextAudit(const TextAudit&) = delete;
    TextAudit& operator=(const TextAudit&) = delete;

    const std::vector<Line>& lines() const { return lines_; }

    static bool active();
    // Called by the text primitives with the line's box in the painter's coordinates. Painting
    // that does not go to a widget (a picture, a ghost image) is not recorded.
    static void drawn(const QPainter& painter, const QString& text, const QRectF& box);

    // What is wrong with `line` inside the window `top`: empty when the whole line shows; else
    // which edge it crosses or which control covers it.
    static QString fault(const Line& line, const QWidget* top);

private:
    std::vector<Line> lines_;
};

// One state of a window to look at: `show` arranges it (opens a step, fills a form) and returns
// the widget to render.
struct LabelShot
{
    QString name;
    std::function<QWidget*()> show;
};

struct LabelSurface
{
    std::shared_ptr<void> owner; // keeps the window and what it was built over alive
    std::vector<LabelShot> shots;
};

namespace LabelSurfaces {

using Builder = std::function<LabelSurface(const AppServices&)>;

// Registers a window under `name`; returns true so that a file can register at load time.
bool add(const QString& name, Builder builder);

struct Entry
{
    QString name;
    Builder build;
};
const std::vector<Entry>& all();

} // namespace LabelSurfaces

} // namespace zevrin
