/*
 * Builds temporary file names around a fresh random id and sorts existing names back into kinds.
 * The builders and kindOf share the same prefix constants, so a changed prefix also stops files
 * already on disk from being recognised.
 */
#include "Core/Recording/TemporaryNames.h"

#include <array>
#include <mutex>
#include <random>

namespace zevrin::TemporaryNames {

namespace {

constexpr std::string_view recordingPrefix = ".recording-";
constexpr std::string_view cleanPrefix = ".clean-";
constexpr std::string_view camPrefix = ".cam-";
constexpr std::string_view savingPrefix = ".saving-";
constexpr std::string_view gifPrefix = "zevrin-gif-";
constexpr std::string_view renamingPrefix = ".renaming-";
// What earlier versions put after the final name: ".saving-" and six random characters.
constexpr std::size_t oldSavingRandom = 6;

bool framed(std::string_view name, std::string_view prefix, std::string_view suffix)
{
    // The size check keeps prefix and suffix from overlapping. What lies between them is not
    // checked to be an id.
    return name.size() >= prefix.size() + suffix.size() && name.starts_with(prefix) &&
           name.ends_with(suffix);
}

std::string extensionOf(std::string_view name)
{
    const auto dot = name.rfind('.');
    // A leading dot makes a hidden name, not an extension.
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size())
        return {};
    // The dot stays: "a.tar.gz" gives ".gz".
    return std::string(name.substr(dot));
}

} // namespace

std::string newId()
{
    // One generator for the process, seeded from the system's randomness; ids are made rarely,
    // so a lock costs nothing.
    static std::mutex mutex;
    // The language runs this initialiser once even when threads race, so the lock is needed only
    // for the draws below.
    static std::mt19937_64 generator{[] {
        std::random_device device;
        std::seed_seq seed{device(), device(), device(), device()};
        return std::mt19937_64(seed);
    }()};
    std::array<unsigned char, 16> bytes{};
    {
        std::lock_guard lock(mutex);
        for (std::size_t i = 0; i < bytes.size(); i += 8) {
            // Each 64-bit draw fills eight bytes, lowest first, so two draws fill the id.
            const std::uint64_t word = generator();
            for (std::size_t k = 0; k < 8; ++k)
                bytes[i + k] = static_cast<unsigned char>(word >> (8 * k));
        }
    }
    // Keeps the low four bits: 0xab becomes 0x4b.
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0f) | 0x40); // version 4
    // Fixes the top two bits to 10, so 0xff becomes 0xbf and this digit is 8, 9, a or b.
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3f) | 0x80); // variant 1
    constexpr std::string_view hex = "0123456789abcdef";
    std::string id;
    id.reserve(36);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Hyphens before these bytes make 32 digits plus 4 hyphens, 36 characters.
        if (i == 4 || i == 6 || i == 8 || i == 10)
            id += '-';
        id += hex[bytes[i] >> 4];
        id += hex[bytes[i] & 0x0f];
    }
    return id;
}

std::string recording()
{
    return std::string(recordingPrefix) + newId() + ".mp4";
}

std::string cleanCopy()
{
    return std::string(cleanPrefix) + newId() + ".mov";
}

std::string webcamMovie()
{
    return std::string(camPrefix) + newId() + ".mov";
}

std::string saving(std::string_view finalName)
{
    return std::string(savingPrefix) + newId() + extensionOf(finalName);
}

std::string gifWork(std::string_view extension)
{
    return std::string(gifPrefix) + newId() + "." + std::string(extension);
}

std::string renaming(std::string_view oldName)
{
    // The old name goes last and unaltered, so it can be read back by skipping the prefix, the id
    // and one hyphen.
    return std::string(renamingPrefix) + newId() + "-" + std::string(oldName);
}

Kind kindOf(std::string_view name)
{
    if (framed(name, recordingPrefix, ".mp4"))
        return Kind::recording;
    if (framed(name, cleanPrefix, ".mov") || framed(name, camPrefix, ".mov"))
        return Kind::sideMovie;
    if (name.starts_with(savingPrefix))
        return Kind::saving;
    if (name.starts_with(renamingPrefix))
        return Kind::renaming;
    if (name.starts_with(gifPrefix))
        return Kind::gifWork;
    // The earlier spelling: "." + final name + ".saving-" + six characters.
    const auto mark = name.rfind(savingPrefix);
    // The last mark must start exactly 8 + 6 = 14 bytes before the end, as in
    // ".Demo.mp4.saving-a1B2c3".
    if (name.starts_with('.') && mark != std::string_view::npos && mark >= 1 &&
        name.size() - mark == savingPrefix.size() + oldSavingRandom)
        return Kind::saving;
    return Kind::none;
}

} // namespace zevrin::TemporaryNames
