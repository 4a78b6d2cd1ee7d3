#include "Foundation/Preferences.h"

#include "Foundation/Brand.h"

namespace zevrin::Preferences {

namespace {

bool boolRule(std::string_view key)
{
    return d().boolean(key).value_or(true);
}

// An array of exactly `count` numbers.
std::optional<nlohmann::json> numbers(std::string_view key, std::size_t count)
{
    auto items = d().array(key);
    if (!items || items->size() != count)
        return std::nullopt;
    for (const auto& item : *items)
        if (!item.is_number())
            return std::nullopt;
    return items;
}

std::optional<Point> point(std::string_view key)
{
    const auto items = numbers(key, 2);
    if (!items)
        return std::nullopt;
    return Point{(*items)[0].get<double>(), (*items)[1].get<double>()};
}

} // namespace

UserDefaults& d()
{
    return UserDefaults::standard();
}

bool usageStats()
{
    return boolRule("usageStats");
}

bool hideToolbarChoice()
{
    return boolRule("hideToolbarInRecordings");
}

bool hideToolbarInRecordings()
{
    return boolRule("hideToolbarInRecordings");
}

bool smartShapes()
{
    return boolRule("smartShapes");
}

bool smartHighlighterChoice()
{
    return boolRule("smartHighlighter");
}

bool smartHighlighter()
{
    return boolRule("smartHighlighter");
}

bool stickyInk()
{
    return boolRule("stickyInk");
}

bool toolbarVisible()
{
    return boolRule("toolbarVisible");
}

bool firstRun()
{
    return boolRule("firstRun");
}

bool autoUpdate()
{
    return boolRule("autoUpdate");
}

bool holdToDraw()
{
    return boolRule("holdToDraw");
}

RGBA penColor()
{
    const auto items = numbers("penColor", 3);
    if (!items)
        return Brand::penPalette.front().color;
    return RGBA((*items)[0].get<double>(), (*items)[1].get<double>(), (*items)[2].get<double>(), 1);
}

void setPenColor(const RGBA& color)
{
    d().setArray("penColor", nlohmann::json::array({color.r, color.g, color.b}));
}

void setToolRawValue(std::string_view rawValue)
{
    // Text grab is a one-shot action, never the tool to come back to.
    if (rawValue == "textGrab")
        return;
    d().setString("tool", std::string(rawValue));
}

void setTool(Tool tool)
{
    setToolRawValue(rawValue(tool));
}

std::optional<Point> toolbarTopLeft()
{
    return point("toolbarTopLeft");
}

std::optional<Point> toolbarOrigin()
{
    return point("toolbarOrigin");
}

RecorderChoice recorderChoice()
{
    using Kind = RecorderChoice::Kind;
    RecorderChoice choice;
    switch (d().integerValue("recKind")) {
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
    choice.microphone = boolRule("recMic");
    choice.systemAudio = boolRule("recSystem");
    choice.webcam = d().boolValue("recWebcam");
    choice.clicks = boolRule("recClicks");
    choice.keys = boolRule("recKeys");
    choice.prompter = d().boolValue("recPrompter");
    return choice;
}

void setRecorderChoice(const RecorderChoice& choice)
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
    d().setInteger("recKind", kind);
    d().setBool("recMic", choice.microphone);
    d().setBool("recSystem", choice.systemAudio);
    d().setBool("recWebcam", choice.webcam);
    d().setBool("recClicks", choice.clicks);
    d().setBool("recKeys", choice.keys);
    d().setBool("recPrompter", choice.prompter);
}

std::optional<double> webcamSize()
{
    return d().number("webcamSize");
}

} // namespace zevrin::Preferences
