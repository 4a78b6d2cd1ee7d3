/*
 * Writes a music choice as compact JSON and reads it back. The kind of source is not stored as a
 * value: it is the key under which the inner object sits, so `encoded` chooses the key and
 * `decode` learns the kind from the key it finds. Both use the same key constants, which must
 * change together with any saved text.
 */
#include "Core/Edit/MusicLook.h"

#include "Core/Json/SideFileJson.h"

namespace zevrin {

namespace {

constexpr const char* builtinKey = "builtin";
constexpr const char* fileKey = "file";
// The single member of a source's object.
constexpr const char* valueKey = "_0";

} // namespace

std::optional<std::string> MusicLook::encoded() const
{
    // JSON has no number for infinity or NaN, so the volume is checked before anything is built.
    if (!SideFileJson::allFinite({volume}))
        return std::nullopt;
    SideFileJson::OrderedJson value = SideFileJson::OrderedJson::object();
    value[valueKey] = source.value;
    SideFileJson::OrderedJson sourceJson = SideFileJson::OrderedJson::object();
    sourceJson[source.kind == Source::Kind::builtin ? builtinKey : fileKey] = std::move(value);
    SideFileJson::OrderedJson document = SideFileJson::OrderedJson::object();
    document["on"] = on;
    document["source"] = std::move(sourceJson);
    document["volume"] = volume;
    document["duck"] = duck;
    document["fade"] = fade;
    return SideFileJson::compact(document);
}

std::optional<MusicLook> MusicLook::decode(std::string_view json, std::string* failure)
{
    return SideFileJson::decode(
        json,
        [](const JsonReader& document) {
            MusicLook look;
            look.on = document.member("on").boolean();
            const JsonReader sourceField = document.member("source");
            const bool builtin = sourceField.object().json().contains(builtinKey);
            // Equal flags mean that both keys are there or neither is, so one comparison refuses
            // both cases. After it, `builtin` alone decides the kind and the key to read.
            if (builtin == sourceField.json().contains(fileKey))
                sourceField.fail("Invalid number of keys found, expected one.");
            look.source = {
                builtin ? Source::Kind::builtin : Source::Kind::file,
                sourceField.member(builtin ? builtinKey : fileKey).member(valueKey).string()};
            look.volume = document.member("volume").number();
            look.duck = document.member("duck").boolean();
            look.fade = document.member("fade").boolean();
            return look;
        },
        failure);
}

} // namespace zevrin
