#pragma once
// Window pages: which windows show one of several pages (browser tabs, open documents, folders)
// and which page they show. Sticky ink anchored on one page of such a window hides while the
// window shows another, so a drawing made on one tab does not float over the next.
//
// A window's page is read from its title. Programs that show pages put the page's name in the
// title, often behind noise that changes while the page stays the same: unread counters such as
// "(3) " or "(12+) " and "modified" markers such as "● ", "• " or "* ". That noise is removed from
// the start of the title; what is left, trimmed of spaces and tabs, is the page key. A title that
// is nothing but noise gives the empty key, which is still a key.
//
// Applications are recognised by their X11 class hint (WM_CLASS: instance and class name),
// compared without regard to ASCII case. Only the programs listed in WindowPages.cpp have pages;
// every other window has none and its ink never hides for page reasons.
//
// Titles come from other programs and may hold any bytes: text that is not valid UTF-8 is never
// rejected, its broken bytes simply count as ordinary title characters.

#include <optional>
#include <string>
#include <string_view>

namespace zevrin {

// The X11 class hint of a window: the instance name (often the program's name as started) and
// the class name (the application's name). Either may be empty.
struct ApplicationIdentity
{
    std::string instance;
    std::string className;

    friend bool operator==(const ApplicationIdentity&, const ApplicationIdentity&) = default;
};

namespace WindowPages {

// Whether windows of this application show pages that are told apart by their titles.
bool hasPages(const ApplicationIdentity& application);

// The title with the counters and markers at its start removed and spaces and tabs trimmed at
// both ends.
std::string withoutTitleNoise(std::string_view title);

// The page key of a window: none for applications without pages and for a missing or empty
// title; otherwise the title without its noise (possibly empty).
std::optional<std::string> pageKey(const ApplicationIdentity& application,
                                   const std::optional<std::string>& title);

} // namespace WindowPages
} // namespace zevrin
