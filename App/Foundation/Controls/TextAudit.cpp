#include "Foundation/Controls/TextAudit.h"

#include <QAbstractScrollArea>
#include <QFontMetricsF>
#include <QPainter>

namespace zevrin {

namespace {

TextAudit* current = nullptr;

// Text advances are fractional and antialiasing reaches a little past them: a line may pass
// its control's edge by this much before it counts as cut. Glyph bounds come rounded out to
// whole pixels, hence the pixel across.
constexpr double tolerance = 0.75;
constexpr double inkTolerance = 1.0;

bool inside(const QRectF& box, const QRectF& area)
{
    return box.left() >= area.left() - tolerance && box.top() >= area.top() - inkTolerance &&
           box.right() <= area.right() + tolerance && box.bottom() <= area.bottom() + inkTolerance;
}

QString describe(const QWidget* widget)
{
    QString name = QString::fromLatin1(widget->metaObject()->className());
    if (!widget->objectName().isEmpty())
        name += QStringLiteral(" \"%1\"").arg(widget->objectName());
    return name;
}

QString rectText(const QRectF& r)
{
    return QStringLiteral("(%1, %2, %3 x %4)")
        .arg(r.x(), 0, 'f', 1)
        .arg(r.y(), 0, 'f', 1)
        .arg(r.width(), 0, 'f', 1)
        .arg(r.height(), 0, 'f', 1);
}

std::vector<LabelSurfaces::Entry>& registry()
{
    static std::vector<LabelSurfaces::Entry> entries;
    return entries;
}

} // namespace

TextAudit::TextAudit()
{
    current = this;
}

TextAudit::~TextAudit()
{
    if (current == this)
        current = nullptr;
}

bool TextAudit::active()
{
    return current != nullptr;
}

void TextAudit::drawn(const QPainter& painter, const QString& text, const QRectF& box)
{
    if (current == nullptr || text.isEmpty())
        return;
    auto* widget = dynamic_cast<QWidget*>(painter.device());
    if (widget == nullptr)
        return;
    // The painter still has the line's font. What is kept is what can be cut: the advance
    // without trailing spaces, and from the top of the highest glyph to the bottom of the
    // lowest (a font's line box reaches well beyond its glyphs).
    QString shown = text;
    while (!shown.isEmpty() && shown.back().isSpace())
        shown.chop(1);
    const QFontMetricsF metrics(painter.font());
    const QRectF ink = metrics.tightBoundingRect(shown);
    const double baseline = box.top() + metrics.ascent();
    const QRectF kept(box.left(), baseline + ink.top(), metrics.horizontalAdvance(shown),
                      ink.height());
    current->lines_.push_back({widget, text, painter.worldTransform().mapRect(kept)});
}

QString TextAudit::fault(const Line& line, const QWidget* top)
{
    const QWidget* widget = line.widget;
    if (widget == nullptr)
        return QStringLiteral("its control is gone");
    QRectF box = line.box;
    if (!inside(box, QRectF(widget->rect())))
        return QStringLiteral("leaves %1 %2: drawn at %3")
            .arg(describe(widget), rectText(QRectF(widget->rect())), rectText(box));
    // Every container up to the window clips it, and a control stacked above it hides it.
    for (const QWidget* child = widget; child != top && child->parentWidget() != nullptr;
         child = child->parentWidget()) {
        const QWidget* parent = child->parentWidget();
        // What a scroll area shows moves; its content is checked on its own.
        if (auto* area = qobject_cast<const QAbstractScrollArea*>(parent->parentWidget());
            area != nullptr && area->viewport() == parent)
            break;
        box.translate(child->pos());
        if (!inside(box, QRectF(parent->rect())))
            return QStringLiteral("%1 leaves %2 %3: drawn at %4")
                .arg(describe(widget), describe(parent), rectText(QRectF(parent->rect())),
                     rectText(box));
        const QObjectList& siblings = parent->children();
        for (qsizetype i = siblings.indexOf(const_cast<QWidget*>(child)) + 1; i < siblings.size();
             ++i) {
            const auto* sibling = qobject_cast<const QWidget*>(siblings[i]);
            if (sibling == nullptr || sibling->isHidden() || sibling->isWindow())
                continue;
            const QRectF covered = QRectF(sibling->geometry()).intersected(box);
            if (covered.width() > tolerance && covered.height() > tolerance)
                return QStringLiteral("%1 is covered by %2 %3: drawn at %4")
                    .arg(describe(widget), describe(sibling), rectText(sibling->geometry()),
                         rectText(box));
        }
    }
    return {};
}

namespace LabelSurfaces {

bool add(const QString& name, Builder builder)
{
    registry().push_back({name, std::move(builder)});
    return true;
}

const std::vector<Entry>& all()
{
    return registry();
}

} // namespace LabelSurfaces

} // namespace zevrin
