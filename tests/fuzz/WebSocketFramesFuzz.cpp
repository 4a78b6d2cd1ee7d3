// WebSocket bytes from the network, in reads of the sizes the input's first byte picks: the
// reader never holds a message above its limit, never hands out more than it was given, and
// once broken stays broken.

#include "FuzzCheck.h"
#include "PhonePen/WebSocketReader.h"

#include <cstddef>
#include <cstdint>

using zevrin::WebSocketReader;
using zevrin::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::size_t step = std::size_t(data[0]) + 1;
    WebSocketReader reader;
    for (std::size_t at = 1; at < size; at += step) {
        const std::size_t n = std::min(step, size - at);
        reader.buffer.append(reinterpret_cast<const char*>(data + at), static_cast<qsizetype>(n));
        while (std::optional<WebSocketReader::Frame> frame = reader.next()) {
            require(frame->payload.size() < qsizetype(WebSocketReader::maxFrame),
                    "a ping's payload is below the frame limit");
            require(frame->text.size() <= WebSocketReader::maxMessage,
                    "a text holds at most a message's limit");
        }
        require(reader.partial.size() <= WebSocketReader::maxMessage,
                "a message in parts stays within its limit");
        require(reader.consumed == 0, "what was read is dropped before more is awaited");
        if (reader.broken) {
            reader.buffer.append("\x81\x00", 2);
            require(!reader.next() && reader.broken, "a broken reader stays broken");
            break;
        }
    }
    const QByteArray pong = WebSocketReader::frame(10, reader.buffer.left(200));
    require(pong.size() <= 204, "a server frame is its payload and a short header");
    return 0;
}
