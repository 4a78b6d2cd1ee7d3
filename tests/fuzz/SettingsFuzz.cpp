// The settings file: the user's settings.json and the administrator's managed file, which share
// one encoding. Each input becomes the file that both stores read (the file is the test user's
// and private to them, so the managed store trusts it when told to require that owner). Every
// member reads as a value or as nothing; every typed key of every table reads as its value or
// as nothing, and the value it reads writes back to a stored form that reads as the same value
// again, also after a trip through the file's text.
//
// One pair of stores serves every input: the user's store starts a writer thread, and starting
// and joining it took longer than all the reading of an input. Each input is written to a new
// file that then replaces the old one, as an editor saving it does. The new file is made while
// the old one still exists, so it is another file to the stores whatever its size and times,
// and they read it afresh.

#include "Editor/EditorPreferences.h"
#include "Foundation/Policy.h"
#include "Foundation/SettingKeys.h"
#include "FuzzFile.h"
#include "Library/LibraryWindow.h"
#include "Overlay/OverlaySettings.h"
#include "Platform/Graphics/Appearance.h"
#include "Platform/Runtime/Clock.h"
#include "Platform/Settings/ManagedStore.h"
#include "Platform/Settings/SettingKey.h"
#include "Platform/Settings/SettingsValue.h"
#include "Platform/Settings/UserDefaults.h"
#include "Recorder/RecorderSettingKeys.h"
#include "Shell/ShellSettingKeys.h"
#include "StickyInk/StickyInk.h"
#include "Toolbar/ToolbarSettingKeys.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <string_view>
#include <unistd.h>

using namespace zevrin;
using zevrin::fuzz::require;

namespace {

// A value as the file stores it, written out as text and parsed again as a load does.
std::optional<SettingsValue> throughText(const SettingsValue& value)
{
    const std::optional<nlohmann::json> stored = SettingsValues::encode(value);
    if (!stored)
        return std::nullopt;
    const auto parsed = nlohmann::json::parse(stored->dump(), nullptr, false);
    require(!parsed.is_discarded(), "a stored value is written as JSON");
    return SettingsValues::decode(parsed);
}

// A value the store read is one it can store again, unchanged.
void requireStorable(const SettingsValue& value)
{
    const std::optional<SettingsValue> again = throughText(value);
    require(again.has_value(), "a value read from the file can be stored");
    require(*again == value, "a stored value reads back the same");
}

template <class T>
void check(const SettingKey<T>& key, const UserDefaults& user, const ManagedStore& managed)
{
    const std::optional<SettingsValue> forced = managed.value(key.name);
    std::optional<T> values[] = {user.find(key), forced ? key.read(*forced) : std::nullopt};
    (void)user.get(key);
    for (const std::optional<T>& value : values) {
        if (!value)
            continue;
        const std::optional<SettingsValue> stored = key.write(*value);
        if (!stored)
            continue; // the key is removed: a later read answers the fallback
        const std::optional<T> reread = key.read(*stored);
        require(reread.has_value(), "what a key writes it reads");
        require(*reread == *value, "what a key writes reads back as the value it wrote");
        const std::optional<SettingsValue> fromText = throughText(*stored);
        require(fromText.has_value(), "what a key writes can be stored in the file");
        const std::optional<T> fromFile = key.read(*fromText);
        require(fromFile.has_value() && *fromFile == *value,
                "what a key writes reads back the same from the file");
    }
}

template <class... Key>
void checkAll(const UserDefaults& user, const ManagedStore& managed, const Key&... keys)
{
    (check(keys, user, managed), ...);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    struct Stores
    {
        // Removed again when the program ends.
        QTemporaryDir folder{QDir::tempPath() + QStringLiteral("/zevrin-fuzz-XXXXXX")};
        QString path = folder.filePath(QStringLiteral("settings.json"));
        QByteArray next = QFile::encodeName(folder.filePath(QStringLiteral("next.json")));
        ManualClock clock;
        UserDefaults user{path, clock};
        ManagedStore managed{path, ::getuid()};
    };
    static Stores stores;
    require(stores.folder.isValid(), "a temporary folder for the settings");
    {
        const int fd =
            ::open(stores.next.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        require(fd >= 0, "a new settings file");
        const bool written = ::write(fd, data, size) == static_cast<ssize_t>(size);
        require(::close(fd) == 0 && written, "the settings are written to the new file");
        require(::rename(stores.next.constData(), QFile::encodeName(stores.path).constData()) == 0,
                "the new file replaces the settings");
    }
    const UserDefaults& user = stores.user;
    const ManagedStore& managed = stores.managed;

    for (const std::string& name : user.keys()) {
        const std::optional<SettingsValue> value = user.object(name);
        require(managed.isForced(name), "the managed file forces what it holds");
        const std::optional<SettingsValue> forced = managed.value(name);
        require(forced == value, "both stores read a member alike");
        (void)Policy::isForcedOn(managed, name);
        (void)user.boolean(name);
        (void)user.integer(name);
        (void)user.number(name);
        (void)user.string(name);
        (void)user.array(name);
        (void)user.dictionary(name);
        (void)user.data(name);
        (void)user.boolValue(name);
        (void)user.integerValue(name);
        if (value)
            requireStorable(*value);
    }
    for (const std::string_view name :
         {Policy::skipTour, Policy::disablePhonePen, Policy::disableFeedback,
          Policy::disableUsageStats, Policy::disableAutoUpdate})
        (void)Policy::isForcedOn(managed, name);

    checkAll(user, managed, SettingKeys::usageStats, SettingKeys::hideToolbarInRecordings,
             SettingKeys::smartShapes, SettingKeys::smartHighlighter, SettingKeys::stickyInk,
             SettingKeys::toolbarVisible, SettingKeys::firstRun, SettingKeys::autoUpdate,
             SettingKeys::holdToDraw, SettingKeys::penColor, SettingKeys::tool,
             SettingKeys::toolbarTopLeft, SettingKeys::toolbarOrigin, SettingKeys::recKind,
             SettingKeys::recMic, SettingKeys::recSystem, SettingKeys::recWebcam,
             SettingKeys::recClicks, SettingKeys::recKeys, SettingKeys::recPrompter,
             SettingKeys::webcamSize, SettingKeys::language,
             SettingKeys::permissionNoteShownAccessibility,
             SettingKeys::permissionNoteShownScreenRecording,
             SettingKeys::permissionNoteDeclinedAccessibility,
             SettingKeys::permissionNoteDeclinedScreenRecording);
    checkAll(user, managed, RecorderSettingKeys::cursorHalo, RecorderSettingKeys::showClicks,
             RecorderSettingKeys::showKeys, RecorderSettingKeys::webcamShape,
             RecorderSettingKeys::recOwnPointer, RecorderSettingKeys::prompterFrame,
             RecorderSettingKeys::prompterScript, RecorderSettingKeys::prompterWPM,
             RecorderSettingKeys::prompterFont, RecorderSettingKeys::cameraID,
             RecorderSettingKeys::microphoneID);
    checkAll(user, managed, EditorPreferences::Keys::look, EditorPreferences::Keys::camLook,
             EditorPreferences::Keys::exportOptions, EditorPreferences::Keys::music,
             EditorPreferences::Keys::burnCaptions, EditorPreferences::Keys::timelineExtra,
             EditorPreferences::Keys::zoomScale, EditorPreferences::Keys::autoZoom,
             EditorPreferences::Keys::captionLanguage);
    checkAll(user, managed, OverlaySettings::Keys::penSize, OverlaySettings::Keys::boardPattern,
             OverlaySettings::Keys::fadeInk);
    checkAll(user, managed, ToolbarSettingKeys::items, ToolbarSettingKeys::collapsed,
             ToolbarSettingKeys::horizontal, ToolbarSettingKeys::recordButtonAdded,
             ToolbarSettingKeys::stickyButtonAdded);
    checkAll(user, managed, ShellSettingKeys::installId, ShellSettingKeys::lastPingDay,
             Appearance::themeKey, LibraryWindow::frameKey, StickyInk::tipShownKey);

    // What the editor makes of its stored choices.
    (void)EditorPreferences::savedLook(user);
    (void)EditorPreferences::savedCamLook(user);
    (void)EditorPreferences::savedExport(user);
    (void)EditorPreferences::savedMusic(user);
    (void)EditorPreferences::burnCaptions(user);
    return 0;
}
