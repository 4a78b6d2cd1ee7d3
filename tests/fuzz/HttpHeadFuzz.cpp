// A phone-pen request head from the network: any bytes read as a request or as nothing, the
// head's end is found only where the blank line is, and a Content-Length never leaves its
// bounds.

#include "FuzzCheck.h"
#include "PhonePen/HttpHead.h"

#include <cstddef>
#include <cstdint>

using namespace zevrin;
using zevrin::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (const std::optional<qsizetype> end = HttpHead::end(bytes))
        require(bytes.mid(*end, 4) == "\r\n\r\n", "a head ends at its blank line");
    const std::optional<HttpHead::Request> request = HttpHead::parse(bytes);
    if (!request)
        return 0;
    require(!request->method.isEmpty() && !request->path.contains(u'?'),
            "a request has a method and a path without its query");
    for (const auto& [name, value] : request->fields)
        require(name == name.toLower(), "field names are lower case");
    const std::int64_t length =
        HttpHead::contentLength(request->field(QStringLiteral("content-length")), 1048576);
    require(length >= 0 && length <= 1048576, "a body length stays within its bounds");
    return 0;
}
