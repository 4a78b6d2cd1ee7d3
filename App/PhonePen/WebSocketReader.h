#pragma once
// The frames of one WebSocket connection (RFC 6455), reduced to what the phone pen needs: text
// messages, pings and the close request. The server appends what it receives to `buffer` and
// asks `next()` for frames; there is no network code here.
//
// The reader is bounded: a frame of 4 MiB or more, or a text message of more than 1 MiB in all
// its fragments, marks the reader `broken` (the connection must then be closed), decided from
// the frame's header before its payload is waited for. Binary frames, pongs and reserved
// opcodes are skipped; masked and unmasked frames are read alike. Text with invalid UTF-8 is
// read with replacement characters.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

namespace zevrin {

struct WebSocketReader
{
    static constexpr std::uint64_t maxFrame = 4194304;
    static constexpr std::int64_t maxMessage = 1048576;

    struct Frame
    {
        enum class Kind { text, ping, close };
        Kind kind = Kind::close;
        QString text;
        QByteArray payload;
    };

    // Received bytes; the first `consumed` of them were already read as frames.
    QByteArray buffer;
    qsizetype consumed = 0;
    bool broken = false;
    QByteArray partial;

    // The next frame of interest; none when more bytes are needed or a limit was passed.
    std::optional<Frame> next();

    // One unmasked final frame of the server; payloads above 65535 bytes are cut there.
    static QByteArray frame(std::uint8_t opcode, const QByteArray& payload);
};

} // namespace zevrin
