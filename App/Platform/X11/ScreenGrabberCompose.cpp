/*
 * Builds pictures on the X server with XRender and returns the pixels from shared memory or from
 * an xcb reply. The shoot methods make room, send the composition, the reads and the pointer
 * request, and then collect the answers in the same order. Painting works from `stack`, which must
 * be fresh, and goes through a scratch pixmap laid over the shared segment where the server allows
 * it. The segment must therefore be large enough before anything is composed, and must not be
 * replaced until the pixels are collected.
 */
#include "Platform/X11/ScreenGrabberServer.h"

#include <algorithm>

namespace zevrin {

using namespace grabbing;

// A shared scratch pixmap is tied to one segment and one offset, so equal size is not enough to
// reuse it. A 100x100 scratch at offset 0 cannot serve a 100x100 picture at offset 40000, and a
// regrown segment makes the old scratch useless even at the same size.
void ScreenGrabber::Server::ensureScratch(QSize size, std::size_t offset)
{
    const bool shared = sharedPixmaps && hasShm;
    if (scratch && scratchSize == size && scratchShared == shared &&
        (!shared || (scratchSegment == segment.seg() && scratchOffset == offset)))
        return;
    // The picture draws into the old pixmap, so it goes before that pixmap is replaced.
    scratchPicture.reset();
    scratch = Pixmap(c, xcb_generate_id(c));
    const auto w = static_cast<std::uint16_t>(size.width());
    const auto h = static_cast<std::uint16_t>(size.height());
    if (shared)
        xcb_shm_create_pixmap(c, scratch.id(), root, w, h, rootDepth, segment.seg(),
                              static_cast<std::uint32_t>(offset));
    else
        xcb_create_pixmap(c, rootDepth, scratch.id(), root, w, h);
    scratchShared = shared;
    scratchSegment = segment.seg();
    scratchOffset = offset;
    scratchPicture = Picture(c, xcb_generate_id(c));
    xcb_render_create_picture(c, scratchPicture.id(), scratch.id(), rootFormat, 0, nullptr);
    scratchSize = size;
}

// The segment must already hold `offset` plus the area's bytes, because the scratch pixmap is
// created over that range.
void ScreenGrabber::Server::compose(QRect area, const QRegion& hidden,
                                    const std::set<xcb_window_t>& leftOut, std::size_t offset,
                                    Deadline deadline)
{
    ensureScratch(area.size(), offset);
    composeInto(scratchPicture.id(), area, hidden, leftOut, deadline);
}

// Paints three disjoint kinds of region: what may be shown as it is, copied from the root; what no
// opaque window covers, from the wallpaper; and the windows' visible parts. `area` and `hidden`
// are in root coordinates, while in `dst` the area's top left corner is 0,0.
void ScreenGrabber::Server::composeInto(xcb_render_picture_t dst, QRect area, const QRegion& hidden,
                                        const std::set<xcb_window_t>& leftOut, Deadline deadline)
{
    const QPoint origin = area.topLeft();
    const auto w = static_cast<std::uint16_t>(area.width());
    const auto h = static_cast<std::uint16_t>(area.height());
    const auto clipTo = [&](const QRegion& region) { this->clipTo(dst, origin, region); };
    const QRegion need = hidden.intersected(area);
    // The source offset is the area's place on the root and the destination offset is 0,0; the
    // clip picks the pixels. For an area at 100,50 the root pixel 130,70 lands at 30,20.
    if (const QRegion shown = QRegion(area).subtracted(need); !shown.isEmpty()) {
        clipTo(shown);
        xcb_render_composite(c, XCB_RENDER_PICT_OP_SRC, rootPicture.id(), XCB_NONE, dst,
                             static_cast<std::int16_t>(origin.x()),
                             static_cast<std::int16_t>(origin.y()), 0, 0, 0, 0, w, h);
    }

    // From the top down: what each window shows of `need`, and what opaque windows cover.
    struct Paint
    {
        const TopLevel* window;
        QRegion visible;
    };
    std::vector<Paint> paints;
    QRegion covered;
    // If the top window covers columns 0 to 99 of `need` and a lower one spans 50 to 149, the
    // lower one is left with 100 to 149.
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
        // A left-out window adds nothing to `covered`, so what lies beneath it is painted. A
        // window whose visual has no render format cannot be made a picture and is passed over the
        // same way.
        if (leftOut.count(it->id) != 0 || formatOfVisual.count(it->visual) == 0)
            continue;
        const QRegion part = need.intersected(it->shape);
        if (part.isEmpty())
            continue;
        QRegion visible = part.subtracted(covered);
        if (visible.isEmpty())
            continue;
        // A depth-32 window may be see-through, so it does not count as cover: the windows and
        // wallpaper beneath are painted too, for it to blend with.
        if (it->depth != 32)
            covered += part;
        // The pointer goes into `stack`, which must not change until the windows are painted
        // below.
        paints.push_back({&*it, std::move(visible)});
    }
    // Also holds the pixels that lie only under depth-32 windows, since these need something to
    // blend onto.
    if (const QRegion bare = need.subtracted(covered); !bare.isEmpty()) {
        clipTo(bare);
        // This waits for the server the first time after a wallpaper change; otherwise the cached
        // id is used.
        if (const xcb_pixmap_t paper = wallpaperPixmap(deadline)) {
            Picture picture(c, xcb_generate_id(c));
            xcb_render_create_picture(c, picture.id(), paper, rootFormat, 0, nullptr);
            xcb_render_composite(c, XCB_RENDER_PICT_OP_SRC, picture.id(), XCB_NONE, dst,
                                 static_cast<std::int16_t>(origin.x()),
                                 static_cast<std::int16_t>(origin.y()), 0, 0, 0, 0, w, h);
        } else {
            // Without a wallpaper pixmap on the root the bare part becomes opaque black, so
            // nothing of an earlier picture in a reused scratch remains.
            const xcb_render_color_t black{0, 0, 0, 0xffff};
            const xcb_rectangle_t all{0, 0, w, h};
            xcb_render_fill_rectangles(c, XCB_RENDER_PICT_OP_SRC, dst, black, 1, &all);
        }
    }
    // `paints` was filled from the top down, so walking it backwards paints the lowest window
    // first and each blend finds its background ready.
    for (auto it = paints.rbegin(); it != paints.rend(); ++it) {
        clipTo(it->visible);
        paintWindow(*it->window, it->visible.boundingRect(), dst, origin);
    }
    // The scratch picture is reused, and a clip left on it would cut the black fill with which
    // `composeOnly` begins.
    const std::uint32_t noClip = XCB_NONE;
    xcb_render_change_picture(c, dst, XCB_RENDER_CP_CLIP_MASK, &noClip);
}

// `part` is in root coordinates and is shifted twice, once into the window's pixmap and once into
// `dst`. With the window's outer corner at 300,200, the part at 350,220 and the origin at 100,100,
// it reads from 50,20 and writes to 250,120. The caller sets the clip first, as a bounding
// rectangle may reach beyond the visible region.
void ScreenGrabber::Server::paintWindow(const TopLevel& win, QRect part, xcb_render_picture_t dst,
                                        QPoint origin)
{
    // Named anew for each paint, because the server gives a window another pixmap when it is
    // resized or mapped again.
    Pixmap pixmap(c, xcb_generate_id(c));
    xcb_composite_name_window_pixmap(c, win.id, pixmap.id());
    Picture picture(c, xcb_generate_id(c));
    xcb_render_create_picture(c, picture.id(), pixmap.id(), formatOfVisual[win.visual], 0, nullptr);
    // Depth-32 windows are blended by their alpha; others replace what is there.
    xcb_render_composite(
        c, win.depth == 32 ? XCB_RENDER_PICT_OP_OVER : XCB_RENDER_PICT_OP_SRC, picture.id(),
        XCB_NONE, dst, static_cast<std::int16_t>(part.x() - win.outer.x()),
        static_cast<std::int16_t>(part.y() - win.outer.y()), 0, 0,
        static_cast<std::int16_t>(part.x() - origin.x()),
        static_cast<std::int16_t>(part.y() - origin.y()), static_cast<std::uint16_t>(part.width()),
        static_cast<std::uint16_t>(part.height()));
}

// Paints from the bottom up without working out what is covered: where kept windows overlap, the
// upper one is simply painted later. The segment must be large enough before the call.
void ScreenGrabber::Server::composeOnly(QRect area, const std::set<xcb_window_t>& shown,
                                        std::size_t offset)
{
    ensureScratch(area.size(), offset);
    const xcb_render_picture_t dst = scratchPicture.id();
    const xcb_render_color_t black{0, 0, 0, 0xffff};
    const xcb_rectangle_t all{0, 0, static_cast<std::uint16_t>(area.width()),
                              static_cast<std::uint16_t>(area.height())};
    // The scratch may still hold the last picture, so it is wiped before the windows go in; places
    // no kept window reaches stay black.
    xcb_render_fill_rectangles(c, XCB_RENDER_PICT_OP_SRC, dst, black, 1, &all);
    for (const TopLevel& win : stack) {
        if (shown.count(win.id) == 0 || formatOfVisual.count(win.visual) == 0)
            continue;
        const QRegion part = win.shape.intersected(area);
        if (part.isEmpty())
            continue;
        clipTo(dst, area.topLeft(), part);
        paintWindow(win, part.boundingRect(), dst, area.topLeft());
    }
    const std::uint32_t noClip = XCB_NONE;
    xcb_render_change_picture(c, dst, XCB_RENDER_CP_CLIP_MASK, &noClip);
}

// Moves the region from root to `dst` coordinates and replaces the clip set before, so callers
// need not clear it between two paints.
void ScreenGrabber::Server::clipTo(xcb_render_picture_t dst, QPoint origin, const QRegion& region)
{
    std::vector<xcb_rectangle_t> rects;
    for (const QRect& r : region)
        rects.push_back({static_cast<std::int16_t>(r.x() - origin.x()),
                         static_cast<std::int16_t>(r.y() - origin.y()),
                         static_cast<std::uint16_t>(r.width()),
                         static_cast<std::uint16_t>(r.height())});
    xcb_render_set_picture_clip_rectangles(c, dst, 0, 0, static_cast<std::uint32_t>(rects.size()),
                                           rects.data());
}

// With a shared scratch the pixels are already being painted into the segment, so a cheap request
// serves as a marker: the server handles a connection's requests in order, and its answer means
// the painting is done. Otherwise the scratch is read out like any other drawable.
unsigned int ScreenGrabber::Server::requestComposed(QSize size, std::size_t offset)
{
    return scratchShared ? xcb_get_input_focus(c).sequence
                         : requestImage(scratch.id(), QRect(QPoint(0, 0), size), offset);
}

// Takes the same branch as `requestComposed`, so the scratch must not be made again between the
// two calls.
std::uint8_t* ScreenGrabber::Server::collectComposed(unsigned int sequence, std::size_t offset,
                                                     std::size_t bytes, Deadline deadline,
                                                     Reply<xcb_get_image_reply_t>& plain)
{
    if (!scratchShared)
        return collectImage(sequence, offset, bytes, deadline, plain);
    if (!await<xcb_get_input_focus_reply_t>(c, sequence, deadline))
        throw Refused();
    return segment.data() + offset;
}

// The segment comes first, as the scratch is laid over it. The sequence number 0 stands for a
// pointer that was not asked for.
void ScreenGrabber::Server::shootOnly(Shot& shot, QRect area, const std::set<xcb_window_t>& shown,
                                      bool withCursor, Deadline deadline)
{
    shot.cover(area, rootDepth);
    const std::size_t bytes = bytesOf(area.size());
    ensureSegment(bytes, deadline);
    composeOnly(area, shown, 0);
    const unsigned int composed = requestComposed(area.size(), 0);
    const unsigned int cursor =
        withCursor && hasXfixes ? xcb_xfixes_get_cursor_image(c).sequence : 0;
    shot.bits = collectComposed(composed, 0, bytes, deadline, shot.plain);
    if (cursor != 0)
        shot.cursor = await<xcb_xfixes_get_cursor_image_reply_t>(c, cursor, deadline);
}

// Takes one of three ways: a plain read when nothing is hidden, one full composition when much is,
// or a plain read plus a small composed part that is kept apart in `shot` until it is put in.
void ScreenGrabber::Server::shoot(Shot& shot, QRect area, const QRegion& hidden,
                                  const std::set<xcb_window_t>& leftOut, bool withCursor,
                                  Deadline deadline)
{
    shot.cover(area, rootDepth);
    const std::size_t bytes = bytesOf(area.size());
    // The bounding rectangle decides, not the region's own area. In a 1920x1080 picture of 2073600
    // pixels, a 400x100 bound doubles to 80000 and is composed apart; a 1920x600 bound doubles to
    // 2304000, so the whole is composed.
    const QRect bounds = hidden.boundingRect();
    // A small part hidden (the toolbar, a panel): the screen as shown, with that part
    // composed again and put in; else everything composed.
    const bool whole =
        !hidden.isEmpty() &&
        static_cast<double>(bounds.width()) * bounds.height() * 2 >= static_cast<double>(bytes / 4);
    const bool part = !hidden.isEmpty() && !whole;
    const std::size_t partBytes = part ? bytesOf(bounds.size()) : 0;
    // Room for both pictures is made at once, the part lying behind the screen at offset `bytes`.
    // Growing the segment later would replace the one the first read is writing to.
    ensureSegment(bytes + partBytes, deadline);

    unsigned int screen = 0;
    unsigned int composed = 0;
    if (whole) {
        compose(area, hidden, leftOut, 0, deadline);
        screen = requestComposed(area.size(), 0);
    } else {
        screen = requestImage(root, area, 0);
    }
    if (part) {
        compose(bounds, hidden, leftOut, bytes, deadline);
        composed = requestComposed(bounds.size(), bytes);
    }
    const unsigned int cursor =
        withCursor && hasXfixes ? xcb_xfixes_get_cursor_image(c).sequence : 0;

    shot.bits = whole ? collectComposed(screen, 0, bytes, deadline, shot.plain)
                      : collectImage(screen, 0, bytes, deadline, shot.plain);
    if (part) {
        // The part's place is relative to the picture: an area at 100,100 and bounds at 340,160
        // give 240,60.
        shot.partSize = bounds.size();
        shot.partAt = bounds.topLeft() - area.topLeft();
        shot.partBits = collectComposed(composed, bytes, partBytes, deadline, shot.partPlain);
    }
    if (cursor != 0)
        shot.cursor = await<xcb_xfixes_get_cursor_image_reply_t>(c, cursor, deadline);
}

// The root must have depth 24: its format has no alpha, which XRender reads as fully opaque when
// it copies into the 32-bit format. A depth-32 root would bring its own alpha along.
bool ScreenGrabber::Server::canShootToKeep() const
{
    return hasShm && sharedPixmaps && rootPicture && opaqueFormat != 0 && rootDepth == 24;
}

// Composes into a segment from the pool instead of the grabber's own, since the picture outlives
// the grab. The scratch and `segment` are left untouched.
void ScreenGrabber::Server::shootToKeep(Shot& shot, QRect area, const QRegion& hidden,
                                        const std::set<xcb_window_t>& leftOut, bool withCursor,
                                        Deadline deadline)
{
    shot.cover(area, rootDepth);
    ShmSegment into = images->take(bytesOf(area.size()), deadline);
    if (!into)
        throw Refused();
    {
        // Composed from the screen, and where `hidden` says from the windows beneath: the
        // server's one copy of the pixels, which leaves every pad byte opaque.
        Pixmap pixmap(c, xcb_generate_id(c));
        xcb_shm_create_pixmap(c, pixmap.id(), root, static_cast<std::uint16_t>(area.width()),
                              static_cast<std::uint16_t>(area.height()), 32, into.seg(), 0);
        Picture picture(c, xcb_generate_id(c));
        xcb_render_create_picture(c, picture.id(), pixmap.id(), opaqueFormat, 0, nullptr);
        composeInto(picture.id(), area, hidden, leftOut, deadline);
    }
    // The answer to this marker shows that the composition is finished; without the wait the image
    // could be handed on half painted.
    const unsigned int composed = xcb_get_input_focus(c).sequence;
    const unsigned int cursor =
        withCursor && hasXfixes ? xcb_xfixes_get_cursor_image(c).sequence : 0;
    if (!await<xcb_get_input_focus_reply_t>(c, composed, deadline))
        throw Refused();
    // The address is taken before the segment moves into the image, which from then on decides how
    // long the pixels last.
    shot.bits = into.data();
    shot.kept = images->wrap(std::move(into), area.size());
    if (cursor != 0)
        shot.cursor = await<xcb_xfixes_get_cursor_image_reply_t>(c, cursor, deadline);
}

} // namespace zevrin
