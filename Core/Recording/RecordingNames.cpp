/*
 * Splits a file name at its last dot and uses the two halves to decide whether a new recording may
 * take that name. The check stops at the first clash: the exact path, the base with each listed
 * type, the folder's entries, then the side files.
 */
#include "Core/Recording/RecordingNames.h"

#include <algorithm>

namespace zevrin::RecordingNames {

namespace {

std::string lowered(std::string_view text)
{
    std::string out(text);
    // Folds only ASCII A to Z, so the bytes of UTF-8 characters pass through unchanged.
    std::transform(out.begin(), out.end(), out.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return out;
}

} // namespace

bool isVideoType(std::string_view extension)
{
    const std::string lower = lowered(extension);
    return std::find(videoTypes.begin(), videoTypes.end(), lower) != videoTypes.end();
}

std::string extensionOf(std::string_view fileName)
{
    const std::size_t dot = fileName.rfind('.');
    // "Demo." also gives an empty extension, since nothing follows its dot.
    return dot != std::string_view::npos && dot > 0 ? std::string(fileName.substr(dot + 1))
                                                    : std::string();
}

std::string baseOf(std::string_view fileName)
{
    const std::size_t dot = fileName.rfind('.');
    return dot != std::string_view::npos && dot > 0 ? std::string(fileName.substr(0, dot))
                                                    : std::string(fileName);
}

bool nameTaken(const std::filesystem::path& path, const Exists& exists,
               const std::vector<std::filesystem::path>& sideFiles, const NamesIn& namesIn)
{
    if (exists(path))
        return true;
    const std::filesystem::path folder = path.parent_path();
    const std::string base = baseOf(path.filename().string());
    // These direct probes still find lower-case clashes when namesIn is unset or returns nothing.
    for (const std::string_view type : videoTypes)
        if (exists(folder / (base + "." + std::string(type))))
            return true;
    // The same base with a listed extension in another case ("Demo.MP4").
    if (namesIn)
        for (const std::string& entry : namesIn(folder))
            if (baseOf(entry) == base && isVideoType(extensionOf(entry)))
                return true;
    return std::any_of(sideFiles.begin(), sideFiles.end(), exists);
}

} // namespace zevrin::RecordingNames
