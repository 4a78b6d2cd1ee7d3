// A program of its own for the X11 tests: a window that shows lines of text, as a page does,
// and scrolls them when told. Sticky ink leaves out windows of its own process,
// so ink that follows scrolled content needs a window that belongs to someone else.
//
//   zevrin_scroll_client X Y WIDTH HEIGHT
// prints the window's id once it is mapped, then reads commands from standard input:
//   scroll N   moves the content up by N pixels and redraws
//   away       asks the window manager to move the window to the second desktop
//   back       asks it to bring the window back to the first desktop, where the tests run
//   hold       from now on leaves the window as the server shows it, unpainted, after a map or
//              an exposure, as a slow program does
//   paint      paints the window now and ends the hold
//   quit       ends the program (so does the end of input)

#include <xcb/xcb.h>

#include <poll.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int lineHeight = 20;
constexpr int margin = 12;

// The text of one line: a different, fixed run of words for every line, so that no two lines
// look alike and content found again is found in the right place.
std::string lineText(int line)
{
    static const char* const words[] = {"scroll",  "ink",    "page",  "window", "follows", "the",
                                        "content", "line",   "of",    "text",   "moves",   "with",
                                        "every",   "stroke", "drawn", "here",   "and",     "there"};
    std::uint32_t state = static_cast<std::uint32_t>(line) * 2654435761U + 12345U;
    std::string text = std::to_string(line) + ":";
    for (int word = 0; word < 12; ++word) {
        state = state * 1664525U + 1013904223U;
        text += ' ';
        text += words[(state >> 16) % (sizeof words / sizeof *words)];
    }
    return text;
}

void draw(xcb_connection_t* c, xcb_window_t window, xcb_gcontext_t ink, xcb_gcontext_t paper,
          int width, int height, int scroll)
{
    const xcb_rectangle_t all{0, 0, static_cast<std::uint16_t>(width),
                              static_cast<std::uint16_t>(height)};
    xcb_poly_fill_rectangle(c, window, paper, 1, &all);
    const int first = scroll / lineHeight;
    for (int line = first; (line - first) * lineHeight < height + lineHeight; ++line) {
        const std::string text = lineText(line).substr(0, 255);
        // The baseline sits 5 pixels above the line's bottom.
        const int baseline = line * lineHeight - scroll + lineHeight - 5;
        xcb_image_text_8(c, static_cast<std::uint8_t>(text.size()), window, ink,
                         static_cast<std::int16_t>(margin), static_cast<std::int16_t>(baseline),
                         text.c_str());
    }
    xcb_flush(c);
}

xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    xcb_atom_t found = XCB_ATOM_NONE;
    if (auto* reply = xcb_intern_atom_reply(
            c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
            nullptr)) {
        found = reply->atom;
        std::free(reply);
    }
    return found;
}

// A message to the window manager about `window`, as pagers and taskbars send them.
void tellWindowManager(xcb_connection_t* c, xcb_window_t root, xcb_window_t window, xcb_atom_t type,
                       std::uint32_t value)
{
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = type;
    message.data.data32[0] = value;
    message.data.data32[1] = 2; // from a pager: the user's own wish
    xcb_send_event(c, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(c);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s X Y WIDTH HEIGHT\n", argv[0]);
        return 2;
    }
    const int x = std::atoi(argv[1]);
    const int y = std::atoi(argv[2]);
    const int width = std::atoi(argv[3]);
    const int height = std::atoi(argv[4]);

    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c) != 0)
        return 1;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;

    const xcb_window_t window = xcb_generate_id(c);
    const std::uint32_t mask = XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK;
    const std::uint32_t values[] = {screen->white_pixel,
                                    XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, static_cast<std::int16_t>(x),
                      static_cast<std::int16_t>(y), static_cast<std::uint16_t>(width),
                      static_cast<std::uint16_t>(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, mask, values);
    const char title[] = "Scrolling page";
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        sizeof title - 1, title);
    const char wmClass[] = "scrollpage\0ScrollPage";
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                        sizeof wmClass - 1, wmClass);
    // Where the test asked for it, whatever the window manager would choose.
    std::uint32_t hints[18] = {};
    hints[0] = 1U | 2U; // user-specified position and size
    hints[1] = static_cast<std::uint32_t>(x);
    hints[2] = static_cast<std::uint32_t>(y);
    hints[3] = static_cast<std::uint32_t>(width);
    hints[4] = static_cast<std::uint32_t>(height);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NORMAL_HINTS,
                        XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);

    // The server's own "fixed" font, which every X server has.
    const xcb_font_t font = xcb_generate_id(c);
    xcb_open_font(c, font, 5, "fixed");
    const xcb_gcontext_t ink = xcb_generate_id(c);
    const std::uint32_t inkValues[] = {screen->black_pixel, screen->white_pixel, font};
    xcb_create_gc(c, ink, window, XCB_GC_FOREGROUND | XCB_GC_BACKGROUND | XCB_GC_FONT, inkValues);
    const xcb_gcontext_t paper = xcb_generate_id(c);
    const std::uint32_t paperValues[] = {screen->white_pixel};
    xcb_create_gc(c, paper, window, XCB_GC_FOREGROUND, paperValues);
    xcb_map_window(c, window);
    xcb_flush(c);

    const xcb_atom_t desktop = atom(c, "_NET_WM_DESKTOP");
    int scroll = 0;
    bool announced = false;
    bool hold = false;
    std::string input;
    pollfd fds[2] = {{xcb_get_file_descriptor(c), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    while (true) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
            const auto type = event->response_type & 0x7f;
            if (type == XCB_EXPOSE || type == XCB_MAP_NOTIFY) {
                if (!hold)
                    draw(c, window, ink, paper, width, height, scroll);
                if (type == XCB_MAP_NOTIFY && !announced) {
                    std::printf("%u\n", window);
                    std::fflush(stdout);
                    announced = true;
                }
            }
            std::free(event);
        }
        if (xcb_connection_has_error(c) != 0)
            return 1;
        if (::poll(fds, 2, -1) < 0)
            return 1;
        if ((fds[1].revents & (POLLIN | POLLHUP)) != 0) {
            char buffer[256];
            const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (n <= 0)
                break;
            input.append(buffer, static_cast<std::size_t>(n));
            std::size_t end;
            while ((end = input.find('\n')) != std::string::npos) {
                const std::string command = input.substr(0, end);
                input.erase(0, end + 1);
                if (command.rfind("scroll ", 0) == 0) {
                    scroll += std::atoi(command.c_str() + 7);
                    draw(c, window, ink, paper, width, height, scroll);
                } else if (command == "away") {
                    tellWindowManager(c, screen->root, window, desktop, 1);
                } else if (command == "back") {
                    tellWindowManager(c, screen->root, window, desktop, 0);
                } else if (command == "hold") {
                    hold = true;
                } else if (command == "paint") {
                    hold = false;
                    draw(c, window, ink, paper, width, height, scroll);
                } else if (command == "quit") {
                    xcb_disconnect(c);
                    return 0;
                }
            }
        }
    }
    xcb_disconnect(c);
    return 0;
}
