/*
 * Turns one fixed table into the specs the toolbar works with, and reads and writes the list of
 * pinned ids. The table holds untranslated UTF-8 text; all() converts it and translates the help
 * on each call, and find() searches a fresh copy of that result. readPinned() checks stored ids
 * against the same table, so the table alone decides which ids exist.
 */
#include "Toolbar/ToolbarItems.h"

#include "Foundation/Localization/L10n.h"
#include "Platform/Settings/UserDefaults.h"
#include "Toolbar/ToolbarSettingKeys.h"

namespace zevrin::ToolbarItems {

namespace {

struct Row
{
    // Also the stored form of a pinned item: if an id is renamed here, readPinned drops the old
    // one from a user's list.
    const char* id;
    ToolbarItemSpec::Kind kind;
    const char* symbol;
    // The English text, which all() passes to L10n::text.
    const char* help;
    // Unset for rows that select no tool, such as board or undo.
    std::optional<Tool> tool;
};

using K = ToolbarItemSpec::Kind;

// Built on the first call and then shared. It keeps no translated text, so a change of language
// does not make it stale.
const std::vector<Row>& rows()
{
    static const std::vector<Row> table{
        {"pen", K::tool, "pencil.tip", "Pen (P)", Tool::pen},
        {"highlighter", K::tool, "highlighter", "Highlighter (H)", Tool::highlighter},
        {"eraser", K::tool, "eraser", "Eraser (E)", Tool::eraser},
        {"strokeeraser", K::tool, "eraser.line.dashed", "Stroke eraser – erase whole lines (X)",
         Tool::strokeEraser},
        {"select", K::tool, "cursorarrow.and.square.on.square.dashed",
         "Select & edit (V) – drag to move, corner handles to resize, Delete removes it. Tip: "
         "right-click any drawing to grab it",
         Tool::select},
        {"line", K::tool, "line.diagonal", "Line (L) – hold Shift to snap", Tool::line},
        {"arrow", K::tool, "arrow.up.right", "Arrow (A) – hold Shift to snap", Tool::arrow},
        {"rectangle", K::tool, "rectangle", "Rectangle (R) – hold Shift for a square",
         Tool::rectangle},
        {"ellipse", K::tool, "circle", "Ellipse (O) – hold Shift for a circle", Tool::ellipse},
        {"text", K::tool, "textformat",
         "Text (T) – click to type; drag text to move it, click it to change it", Tool::text},
        {"laser", K::tool, "cursorarrow.rays", "Laser pointer (K, Ctrl+Alt+L)", Tool::laser},
        {"spotlight", K::tool, "circle.circle", "Spotlight (F) – mouse wheel = size",
         Tool::spotlight},
        {"magnifier", K::tool, "plus.magnifyingglass",
         "Magnifier (M) – wheel = zoom, Ctrl + wheel = size, click = refresh", Tool::magnifier},
        {"board", K::tool, "rectangle.inset.filled",
         "Whiteboard / Blackboard / Off (B) – G changes the background", std::nullopt},
        {"step", K::tool, "1.circle", "Step numbers (N) – click to add 1, 2, 3 …", Tool::step},
        {"fade", K::tool, "timer", "Disappearing ink (I) – drawings fade away after a few seconds",
         std::nullopt},
        {"sticky", K::tool, "pin",
         "Stick drawings to windows – they move, scroll and hide with the window they're on",
         std::nullopt},
        {"undo", K::action, "arrow.uturn.backward", "Undo (Ctrl+Z, Ctrl+Alt+Z)", std::nullopt},
        {"redo", K::action, "arrow.uturn.forward", "Redo (Ctrl+Shift+Z)", std::nullopt},
        {"clear", K::action, "trash", "Clear everything (Delete, Ctrl+Alt+C)", std::nullopt},
        {"screenshot", K::action, "camera",
         "Screenshot to Pictures › Zevrin and the clipboard (Ctrl+Alt+S)", std::nullopt},
        {"record", K::action, "record.circle",
         "Record the screen with your drawings (Ctrl+Alt+R) – screen, window or region, with "
         "mic, sound and webcam",
         std::nullopt},
        {"hide", K::action, "eye", "Hide / show drawings (Ctrl+Alt+H)", std::nullopt},
        {"phone", K::action, "iphone",
         "Use your phone as a pen – scan a code and draw from your phone or tablet", std::nullopt},
        {"copytext", K::action, "text.viewfinder",
         "Copy text from the screen (Ctrl+Alt+O) – drag a box around any text", Tool::textGrab},
    };
    return table;
}

} // namespace

std::vector<ToolbarItemSpec> all()
{
    std::vector<ToolbarItemSpec> out;
    out.reserve(rows().size());
    for (const Row& row : rows())
        out.push_back(ToolbarItemSpec{QString::fromUtf8(row.id), row.kind,
                                      QString::fromUtf8(row.symbol),
                                      L10n::text(QString::fromUtf8(row.help)), row.tool});
    return out;
}

// Copies and translates the whole table to look up one id, so a caller with many ids does better
// with a single call of all(). The match is exact, including case.
std::optional<ToolbarItemSpec> find(const QString& id)
{
    for (ToolbarItemSpec& spec : all())
        if (spec.id == id)
            return std::move(spec);
    return std::nullopt;
}

// The order counts within each block of the toolbar: sticky is last here, yet being of kind tool
// it lands after laser in the tools block. The list gives 9 tools and 5 actions.
QStringList defaultPinned()
{
    return {"pen",   "highlighter", "eraser", "arrow", "rectangle",  "ellipse", "text",
            "laser", "undo",        "redo",   "clear", "screenshot", "record",  "sticky"};
}

QStringList readPinned(const UserDefaults& store)
{
    const auto stored = store.find(ToolbarSettingKeys::items);
    if (!stored)
        return defaultPinned();
    QStringList pinned;
    for (const std::string& entry : *stored) {
        const QString id = QString::fromStdString(entry);
        // Stored order and repeats are kept: pen, foo, pen comes back as pen, pen, because foo
        // matches no row.
        for (const Row& row : rows())
            if (id == QLatin1String(row.id)) {
                pinned << id;
                break;
            }
    }
    return pinned;
}

// Writes the list as given, with no check against the table. An empty list is a value of its own
// and means nothing pinned, not the defaults.
void writePinned(const QStringList& pinned, UserDefaults& store)
{
    std::vector<std::string> list;
    for (const QString& id : pinned)
        list.push_back(id.toStdString());
    store.set(ToolbarSettingKeys::items, list);
}

} // namespace zevrin::ToolbarItems
