#pragma once
// How a caption looks, decided in one place for the live caption over the editor's picture and
// for the captions burnt into a saved video: the text in one or two lines, type sized to the
// picture's height and shrunk to fit 86 % of its width, on a near-black rounded plate centred
// a little above the bottom edge. Both use the same layout, so a saved caption sits where the
// editor showed it, scaled with the picture.
//
// Lengths are the picture's units: points in the editor, pixels in an export. Pictures have
// their origin at the top-left corner. The font is the system font's family at a size in
// pixels of the device drawn on; a burn captures the family when the save starts, since the
// application font may only be read on the main thread.
//
// A picture so narrow that the side padding alone would not fit (the fitted size would be zero
// or below) gets no caption at all rather than a plate with a negative font.

#include "Core/Edit/Captions.h"
#include "Export/FrameRecipe.h"
#include "Platform/Runtime/ThreadAnnotations.h"

#include <QFont>
#include <QImage>
#include <QPoint>
#include <QRectF>
#include <QSizeF>
#include <QStringList>

#include <optional>
#include <string>
#include <vector>

class QPainter;
class QPaintDevice;

namespace zevrin::CaptionArt {

// Characters a line holds before the text is broken in two.
inline constexpr int lineChars = 42;

struct Layout
{
    QStringList lines;
    QFont font;
    double fontSize = 0;
    double lineH = 0;
    double padY = 0;
    QRectF box;
};

// The system font's family; main thread only.
QFont baseFont();

// The caption `text` laid out in a picture of `picture` units drawn on `device` (whose
// resolution turns the pixel size into the font's size); nothing for blank text, a picture 10
// units wide or high or less, or one too narrow for any type.
std::optional<Layout> layout(const QString& text, QSizeF picture, const QFont& base,
                             const QPaintDevice& device);

// Draws the caption with the painter's origin at the picture's top-left corner.
void draw(QPainter& painter, const QString& text, QSizeF picture, const QFont& base);

// A transparent picture of `size` pixels holding only the caption; null when there is nothing
// to draw. Only the plate's area (plus 2 pixels) is drawn; the rest is left clear. Any thread.
QImage image(const QString& text, QSize size, const QFont& base);

// The caption's drawn part alone: the plate's area (plus 2 pixels, cut to the picture) and
// where its top-left corner lies in a picture of the size it was made for.
struct Plate
{
    QImage image;
    QPoint at;
};

// The plate of `text` in a picture of `size` pixels; nothing when there is nothing to draw.
// Laid at `at`, it gives the same pixels as `image` laid over the whole picture. Any thread.
std::optional<Plate> plate(const QString& text, QSize size, const QFont& base);

// The whole-picture caption built from a plate: `size` transparent pixels with the plate at
// its place.
QImage wholePicture(const Plate& plate, QSize size);

// A caption source that also hands out only its plate, so that a frame is blended over the
// plate's area instead of over a picture that is clear nearly everywhere.
class PlateSource : public CaptionSource
{
public:
    // The size of picture the plates are placed in; frames of another size get them stretched.
    virtual QSize pictureSize() const = 0;
    // The plate at `t`, nothing between captions.
    virtual std::optional<Plate> plate(double t) const = 0;
    // The plate over the whole picture, for callers that lay captions that way.
    std::optional<QImage> image(double t) const override;
};

// `plate`, made for a picture of `made` pixels, laid over `image` stretched the way a
// whole-picture caption is stretched over it (1:1 when the sizes match).
void layPlate(QImage& image, const Plate& plate, QSize made);

// The burnt-in captions of one export, asked for from the compositing threads. The caption
// under way is drawn once and reused while frames stay inside it; the cache holds one plate,
// so going back to an earlier caption draws it again.
class Burn : public PlateSource
{
public:
    // `size` is the picture the images cover, in pixels; main thread (reads the font).
    Burn(const std::vector<Caption>& captions, QSize size);

    QSize pictureSize() const override { return size_; }
    // The caption starting at or before `t` and ending after it, the first in the list when
    // captions overlap; nothing between captions.
    std::optional<Plate> plate(double t) const override;
    // The same over the whole picture, kept beside the plate while frames stay inside it.
    std::optional<QImage> image(double t) const override;

    // How many images were drawn so far.
    int renders() const;

private:
    struct Item
    {
        double start = 0;
        double end = 0;
        QString text;
    };
    struct Cached
    {
        size_t index = 0;
        std::optional<Plate> plate;
        QImage whole; // made when first asked for
    };

    // The cache holding the caption under way at `t`; null between captions.
    Cached* cachedAt(double t) const ZEVRIN_REQUIRES(lock_);

    // Fixed at creation, read without the lock.
    std::vector<Item> items_;
    QSize size_;
    QFont base_;
    mutable Mutex lock_;
    mutable std::optional<Cached> cached_ ZEVRIN_GUARDED_BY(lock_);
    mutable int renders_ ZEVRIN_GUARDED_BY(lock_) = 0;
};

} // namespace zevrin::CaptionArt
