#pragma once
// Strict member access for the small JSON forms of the core value types. A missing member, a
// member of the wrong type or a number that is not finite is damaged input and throws
// std::invalid_argument, so a reader can reject the whole document in one place. Writing a
// non-finite number throws as well: JSON has no form for it and null would not read back.

#include <cmath>
#include <stdexcept>
#include <string>

namespace zevrin::jsonfields {

template <class Json> const Json& requiredMember(const Json& object, const char* key)
{
    if (!object.is_object()) {
        throw std::invalid_argument(std::string("expected an object holding \"") + key + "\"");
    }
    const auto it = object.find(key);
    if (it == object.end()) {
        throw std::invalid_argument(std::string("missing \"") + key + "\"");
    }
    return *it;
}

// Booleans convert to numbers in the JSON library; here they are the wrong type.
template <class Json> double finiteNumber(const Json& value, const char* what)
{
    if (!value.is_number()) {
        throw std::invalid_argument(std::string("\"") + what + "\" is not a number");
    }
    const double v = value.template get<double>();
    if (!std::isfinite(v)) {
        throw std::invalid_argument(std::string("\"") + what + "\" is not a finite number");
    }
    return v;
}

template <class Json> double requiredNumber(const Json& object, const char* key)
{
    return finiteNumber(requiredMember(object, key), key);
}

template <class Json> std::string requiredString(const Json& object, const char* key)
{
    const Json& member = requiredMember(object, key);
    if (!member.is_string()) {
        throw std::invalid_argument(std::string("\"") + key + "\" is not a string");
    }
    return member.template get<std::string>();
}

inline double writableNumber(double v, const char* key)
{
    if (!std::isfinite(v)) {
        throw std::invalid_argument(std::string("\"") + key + "\" is not a finite number");
    }
    return v;
}

} // namespace zevrin::jsonfields
