#pragma once
// The one strict reader for the JSON files the app reads back (drawing documents, event logs,
// pointer and camera tracks, camera look, the edit pieces). A reader is a value of a parsed
// document together with its path from the root ("pages[0].strokes[3].points[7]"), so every
// refusal names the field that failed: "points[3].x: not a finite number".
//
// Strictness is the same everywhere: a required member that is missing, a value of the wrong
// type (Booleans are not numbers), and a number that is not finite are damaged input and throw
// `JsonError`. Whole-number rules differ by file and are kept apart: `integer` takes any whole
// number in the range of int (2.0 counts), `wholeNumber` takes only an integer literal in the
// range of int64. Unknown members are ignored.
//
// Writing has the matching rule: a number that is not finite has no JSON form (the library
// would write null, which does not read back), so `writableNumber` refuses it.

#include <nlohmann/json_fwd.hpp>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zevrin {

// Damaged input; `what()` is "<path>: <problem>", or the problem alone at the root.
class JsonError : public std::invalid_argument
{
public:
    JsonError(std::string path, std::string problem)
        : std::invalid_argument(path.empty() ? problem : path + ": " + problem),
          path_(std::move(path)), problem_(std::move(problem))
    {
    }

    const std::string& path() const { return path_; }
    const std::string& problem() const { return problem_; }

private:
    std::string path_;
    std::string problem_;
};

template <class Json> class BasicJsonReader
{
public:
    // The reader refers to `value`, which must outlive it.
    explicit BasicJsonReader(const Json& value, std::string path = {})
        : value_(&value), path_(std::move(path))
    {
    }
    BasicJsonReader(const Json&& value, std::string path = {}) = delete;

    // Parses a whole document; throws JsonError("not JSON") for text that is not JSON. Numbers
    // beyond the range of a double are refused by the parser.
    static Json parse(std::string_view text)
    {
        Json document = Json::parse(text.begin(), text.end(), nullptr, false);
        if (document.is_discarded())
            throw JsonError({}, "not JSON");
        return document;
    }

    const Json& json() const { return *value_; }
    const std::string& path() const { return path_; }

    [[noreturn]] void fail(const std::string& problem) const { throw JsonError(path_, problem); }

    // ---- Objects

    const BasicJsonReader& object() const
    {
        if (!value_->is_object())
            fail("not an object");
        return *this;
    }

    // A required member.
    BasicJsonReader member(const char* key) const
    {
        object();
        const auto it = value_->find(key);
        if (it == value_->end())
            throw JsonError(memberPath(key), "missing");
        return BasicJsonReader(*it, memberPath(key));
    }

    // A member that may be left out. A null is there, and is read like any other value (so a
    // number that reads null is refused): most files never write null where a value belongs.
    std::optional<BasicJsonReader> optionalMember(const char* key) const
    {
        object();
        const auto it = value_->find(key);
        if (it == value_->end())
            return std::nullopt;
        return BasicJsonReader(*it, memberPath(key));
    }

    // A member that may be left out or be null, both meaning the same: for the few members
    // whose files write null for "not set".
    std::optional<BasicJsonReader> nullableMember(const char* key) const
    {
        std::optional<BasicJsonReader> member = optionalMember(key);
        if (member && member->json().is_null())
            return std::nullopt;
        return member;
    }

    // ---- Arrays

    const BasicJsonReader& array() const
    {
        if (!value_->is_array())
            fail("not an array");
        return *this;
    }

    std::size_t size() const { return array().value_->size(); }

    BasicJsonReader operator[](std::size_t i) const
    {
        return BasicJsonReader((*array().value_)[i], path_ + "[" + std::to_string(i) + "]");
    }

    // Every element read by `read(reader)`, in order.
    template <class Read> auto list(Read&& read) const
    {
        std::vector<decltype(read(std::declval<BasicJsonReader>()))> out;
        const std::size_t count = size();
        out.reserve(count);
        for (std::size_t i = 0; i < count; ++i)
            out.push_back(read((*this)[i]));
        return out;
    }

    std::vector<double> numbers() const
    {
        return list([](const BasicJsonReader& item) { return item.number(); });
    }

    // ---- Scalars

    double number() const
    {
        if (!value_->is_number())
            fail("not a number");
        const double v = value_->template get<double>();
        if (!std::isfinite(v))
            fail("not a finite number");
        return v;
    }

    // A number whose value is whole and fits an int; 2.0 counts as 2, 2.5 does not.
    int integer() const
    {
        const double v = number();
        if (v != std::floor(v) || v < std::numeric_limits<int>::min() ||
            v > std::numeric_limits<int>::max())
            fail("not a whole number");
        return static_cast<int>(v);
    }

    // An integer literal (no fraction or exponent written) in the range of int64.
    std::int64_t wholeNumber() const
    {
        if (!value_->is_number_integer())
            fail("not a whole number");
        if (value_->is_number_unsigned() &&
            value_->template get<std::uint64_t>() >
                static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            fail("out of range");
        return value_->template get<std::int64_t>();
    }

    bool boolean() const
    {
        if (!value_->is_boolean())
            fail("not true or false");
        return value_->template get<bool>();
    }

    const std::string& string() const
    {
        if (!value_->is_string())
            fail("not a string");
        return value_->template get_ref<const std::string&>();
    }

private:
    std::string memberPath(const char* key) const
    {
        return path_.empty() ? std::string(key) : path_ + "." + key;
    }

    const Json* value_;
    std::string path_;
};

using JsonReader = BasicJsonReader<nlohmann::json>;

// A number for writing: refuses one that is not finite (JsonError naming `key`).
inline double writableNumber(double v, const char* key)
{
    if (!std::isfinite(v))
        throw JsonError(key, "not a finite number");
    return v;
}

} // namespace zevrin
