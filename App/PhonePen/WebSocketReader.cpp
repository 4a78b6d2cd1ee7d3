/*
 * Turns a growing byte buffer into frames without blocking: next() parses at the offset
 * `consumed`, and returns none when the bytes there don't hold a whole frame. Fragments of a text
 * gather in `partial` across calls until one carries the final bit. One receive can hold several
 * frames, so next() is to be called until it returns none. frame() works the other way and builds
 * the bytes to send.
 */
#include "PhonePen/WebSocketReader.h"

namespace zevrin {

std::optional<WebSocketReader::Frame> WebSocketReader::next()
{
    // Frames are taken from the front without moving the rest each time; what was taken is
    // dropped once, when more bytes are needed.
    const auto wait = [this] {
        buffer.remove(0, consumed);
        consumed = 0;
        return std::nullopt;
    };
    for (;;) {
        if (broken)
            return wait();
        const qsizetype available = buffer.size() - consumed;
        if (available < 2)
            return wait();
        const auto byte = [this](qsizetype i) {
            return static_cast<std::uint8_t>(buffer[consumed + i]);
        };
        const bool fin = (byte(0) & 0x80) != 0;
        const int opcode = byte(0) & 0x0f;
        const bool masked = (byte(1) & 0x80) != 0;
        std::uint64_t length = byte(1) & 0x7f;
        qsizetype header = 2;
        // Lengths up to 125 stand in the byte itself; 126 and 127 announce two or eight big-endian
        // bytes. A size of 300 arrives as 126, 0x01, 0x2c: (1 << 8) | 44.
        if (length == 126) {
            header = 4;
            if (available < header)
                return wait();
            length = (std::uint64_t(byte(2)) << 8) | byte(3);
        } else if (length == 127) {
            header = 10;
            if (available < header)
                return wait();
            length = 0;
            for (qsizetype i = 2; i < 10; ++i)
                length = (length << 8) | byte(i);
            // Checked before the cast to qsizetype, where a huge value would turn negative and
            // pass the size test below.
            if (length >= maxFrame) {
                broken = true;
                return wait();
            }
        }
        const qsizetype keyAt = header;
        if (masked)
            header += 4;
        if (available < header)
            return wait();
        const auto size = static_cast<qsizetype>(length);
        if (available - header < size)
            return wait();

        QByteArray payload = buffer.mid(consumed + header, size);
        // The four key bytes are used in rotation: payload byte 5 takes key[1].
        if (masked) {
            const char* key = buffer.constData() + consumed + keyAt;
            char* data = payload.data();
            for (qsizetype i = 0; i < size; ++i)
                data[i] = static_cast<char>(data[i] ^ key[i % 4]);
        }
        // Moves past the frame whatever its opcode, so a skipped one is not read again.
        consumed += header + size;

        switch (opcode) {
        // A ping between two fragments is returned on its own and leaves `partial` untouched.
        case 0:
        case 1:
            partial += payload;
            if (partial.size() > maxMessage) {
                broken = true;
                partial.clear();
                return wait();
            }
            if (fin) {
                Frame text{Frame::Kind::text, QString::fromUtf8(partial), {}};
                partial.clear();
                return text;
            }
            continue;
        case 8:
            return Frame{Frame::Kind::close, {}, {}};
        case 9:
            return Frame{Frame::Kind::ping, {}, std::move(payload)};
        default:
            continue;
        }
    }
}

QByteArray WebSocketReader::frame(std::uint8_t opcode, const QByteArray& payload)
{
    // 65535 is the most that the two-byte length can state, so a header is at most 4 bytes.
    const QByteArray body = payload.left(65535);
    QByteArray out;
    out.reserve(body.size() + 4);
    out += static_cast<char>(0x80 | (opcode & 0x0f));
    if (body.size() <= 125) {
        out += static_cast<char>(body.size());
    } else {
        out += static_cast<char>(126);
        out += static_cast<char>((body.size() >> 8) & 0xff);
        out += static_cast<char>(body.size() & 0xff);
    }
    out += body;
    return out;
}

} // namespace zevrin
