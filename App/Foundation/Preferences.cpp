/*
 * Gives each shared setting a named function over its typed key, so callers needn't know the key.
 * Reads through `get` yield a value in every case, while those through `find` yield nothing when
 * there is no usable one. The rules for converting and for falling back belong to the keys, apart
 * from the refusal of text grab, which `setTool` makes before writing.
 */
#include "Foundation/Preferences.h"

namespace zevrin::Preferences {

bool usageStats(const UserDefaults& store)
{
    return store.get(SettingKeys::usageStats);
}

bool hideToolbarChoice(const UserDefaults& store)
{
    return store.get(SettingKeys::hideToolbarInRecordings);
}

bool hideToolbarInRecordings(const UserDefaults& store)
{
    return store.get(SettingKeys::hideToolbarInRecordings);
}

bool smartShapes(const UserDefaults& store)
{
    return store.get(SettingKeys::smartShapes);
}

bool smartHighlighterChoice(const UserDefaults& store)
{
    return store.get(SettingKeys::smartHighlighter);
}

bool smartHighlighter(const UserDefaults& store)
{
    return store.get(SettingKeys::smartHighlighter);
}

bool stickyInk(const UserDefaults& store)
{
    return store.get(SettingKeys::stickyInk);
}

bool toolbarVisible(const UserDefaults& store)
{
    return store.get(SettingKeys::toolbarVisible);
}

bool firstRun(const UserDefaults& store)
{
    return store.get(SettingKeys::firstRun);
}

bool autoUpdate(const UserDefaults& store)
{
    return store.get(SettingKeys::autoUpdate);
}

bool holdToDraw(const UserDefaults& store)
{
    return store.get(SettingKeys::holdToDraw);
}

RGBA penColor(const UserDefaults& store)
{
    return store.get(SettingKeys::penColor);
}

void setPenColor(const RGBA& color, UserDefaults& store)
{
    store.set(SettingKeys::penColor, color);
}

void setTool(Tool tool, UserDefaults& store)
{
    // Text grab is a one-shot action, never the tool to come back to.
    if (tool == Tool::textGrab)
        return;
    store.set(SettingKeys::tool, tool);
}

void setToolRawValue(std::string_view rawValue, UserDefaults& store)
{
    // Goes through `setTool`, so the name of the text-grab tool is dropped here as well as an
    // unknown name.
    if (const auto tool = toolFromRawValue(rawValue))
        setTool(*tool, store);
}

std::optional<Point> toolbarTopLeft(const UserDefaults& store)
{
    return store.find(SettingKeys::toolbarTopLeft);
}

// Neither position falls back to the other; a caller that wants the older key as a substitute has
// to read both.
std::optional<Point> toolbarOrigin(const UserDefaults& store)
{
    return store.find(SettingKeys::toolbarOrigin);
}

RecorderChoice recorderChoice(const UserDefaults& store)
{
    // Each field is read on its own, not as one snapshot, so a write from another thread in
    // between can give a mix of old and new.
    RecorderChoice choice;
    choice.kind = store.get(SettingKeys::recKind);
    choice.microphone = store.get(SettingKeys::recMic);
    choice.systemAudio = store.get(SettingKeys::recSystem);
    choice.webcam = store.get(SettingKeys::recWebcam);
    choice.clicks = store.get(SettingKeys::recClicks);
    choice.keys = store.get(SettingKeys::recKeys);
    choice.prompter = store.get(SettingKeys::recPrompter);
    return choice;
}

// Mirrors `recorderChoice` key for key: a field added to one must be added to the other, or it is
// lost between saving and loading.
void setRecorderChoice(const RecorderChoice& choice, UserDefaults& store)
{
    store.set(SettingKeys::recKind, choice.kind);
    store.set(SettingKeys::recMic, choice.microphone);
    store.set(SettingKeys::recSystem, choice.systemAudio);
    store.set(SettingKeys::recWebcam, choice.webcam);
    store.set(SettingKeys::recClicks, choice.clicks);
    store.set(SettingKeys::recKeys, choice.keys);
    store.set(SettingKeys::recPrompter, choice.prompter);
}

std::optional<double> webcamSize(const UserDefaults& store)
{
    return store.find(SettingKeys::webcamSize);
}

} // namespace zevrin::Preferences
