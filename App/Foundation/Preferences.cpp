#include "Foundation/Preferences.h"

#include "Foundation/Brand.h"

namespace zevrin::Preferences {

namespace {

bool boolRule(const UserDefaults& store, std::string_view key)
{
    return store.boolean(key).value_or(true);
}

// An array of exactly `count` numbers.
std::optional<nlohmann::json> numbers(const UserDefaults& store, std::string_view key,
                                      std::size_t count)
{
    auto items = store.array(key);
    if (!items || items->size() != count)
        return std::nullopt;
    for (const auto& item : *items)
        if (!item.is_number())
            return std::nullopt;
    return items;
}

std::optional<Point> point(const UserDefaults& store, std::string_view key)
{
    const auto items = numbers(store, key, 2);
    if (!items)
        return std::nullopt;
    return Point{(*items)[0].get<double>(), (*items)[1].get<double>()};
}

} // namespace

UserDefaults& d()
{
    return UserDefaults::standard();
}

bool usageStats(const UserDefaults& store)
{
    return boolRule(store, "usageStats");
}

bool hideToolbarChoice(const UserDefaults& store)
{
    return boolRule(store, "hideToolbarInRecordings");
}

bool hideToolbarInRecordings(const UserDefaults& store)
{
    return boolRule(store, "hideToolbarInRecordings");
}

bool smartShapes(const UserDefaults& store)
{
    return boolRule(store, "smartShapes");
}

bool smartHighlighterChoice(const UserDefaults& store)
{
    return boolRule(store, "smartHighlighter");
}

bool smartHighlighter(const UserDefaults& store)
{
    return boolRule(store, "smartHighlighter");
}

bool stickyInk(const UserDefaults& store)
{
    return boolRule(store, "stickyInk");
}

bool toolbarVisible(const UserDefaults& store)
{
    return boolRule(store, "toolbarVisible");
}

bool firstRun(const UserDefaults& store)
{
    return boolRule(store, "firstRun");
}

bool autoUpdate(const UserDefaults& store)
{
    return boolRule(store, "autoUpdate");
}

bool holdToDraw(const UserDefaults& store)
{
    return boolRule(store, "holdToDraw");
}

RGBA penColor(const UserDefaults& store)
{
    const auto items = numbers(store, "penColor", 3);
    if (!items)
        return Brand::penPalette.front().color;
    return RGBA((*items)[0].get<double>(), (*items)[1].get<double>(), (*items)[2].get<double>(), 1);
}

void setPenColor(const RGBA& color, UserDefaults& store)
{
    store.setArray("penColor", nlohmann::json::array({color.r, color.g, color.b}));
}

void setToolRawValue(std::string_view rawValue, UserDefaults& store)
{
    // Text grab is a one-shot action, never the tool to come back to.
    if (rawValue == "textGrab")
        return;
    store.setString("tool", std::string(rawValue));
}

void setTool(Tool tool, UserDefaults& store)
{
    setToolRawValue(rawValue(tool), store);
}

std::optional<Point> toolbarTopLeft(const UserDefaults& store)
{
    return point(store, "toolbarTopLeft");
}

std::optional<Point> toolbarOrigin(const UserDefaults& store)
{
    return point(store, "toolbarOrigin");
}

RecorderChoice recorderChoice(const UserDefaults& store)
{
    using Kind = RecorderChoice::Kind;
    RecorderChoice choice;
    switch (store.integerValue("recKind")) {
    case 1:
        choice.kind = Kind::window;
        break;
    case 2:
        choice.kind = Kind::region;
        break;
    default:
        choice.kind = Kind::screen;
        break;
    }
    choice.microphone = boolRule(store, "recMic");
    choice.systemAudio = boolRule(store, "recSystem");
    choice.webcam = store.boolValue("recWebcam");
    choice.clicks = boolRule(store, "recClicks");
    choice.keys = boolRule(store, "recKeys");
    choice.prompter = store.boolValue("recPrompter");
    return choice;
}

void setRecorderChoice(const RecorderChoice& choice, UserDefaults& store)
{
    using Kind = RecorderChoice::Kind;
    std::int64_t kind = 0;
    switch (choice.kind) {
    case Kind::screen:
        kind = 0;
        break;
    case Kind::window:
        kind = 1;
        break;
    case Kind::region:
        kind = 2;
        break;
    }
    store.setInteger("recKind", kind);
    store.setBool("recMic", choice.microphone);
    store.setBool("recSystem", choice.systemAudio);
    store.setBool("recWebcam", choice.webcam);
    store.setBool("recClicks", choice.clicks);
    store.setBool("recKeys", choice.keys);
    store.setBool("recPrompter", choice.prompter);
}

std::optional<double> webcamSize(const UserDefaults& store)
{
    return store.number("webcamSize");
}

} // namespace zevrin::Preferences
