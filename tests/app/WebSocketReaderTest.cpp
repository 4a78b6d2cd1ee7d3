// The WebSocket frame reader: frames in pieces and together, fragments with control frames in
// between, and the limits decided before a payload is waited for.

#include "PhonePen/WebSocketReader.h"

#include <gtest/gtest.h>

using zevrin::WebSocketReader;
using FrameKind = WebSocketReader::Frame::Kind;

namespace {

// Builds one frame the way a client sends it. The first byte goes out as given, so each test picks
// the final bit and the opcode itself: 0x81 is a whole text, 0x01 a text to be continued, 0x00 a
// middle piece and 0x80 the last one. The length takes the shortest of its three forms.
QByteArray readerClientFrame(std::uint8_t first, const QByteArray& payload, bool mask = true)
{
    QByteArray out(1, char(first));
    const char maskBit = mask ? char(0x80) : char(0);
    if (payload.size() <= 125) {
        out += char(maskBit | char(payload.size()));
    } else if (payload.size() <= 65535) {
        // 126 announces a 16-bit length, high byte first: 300 becomes 0x01 0x2c.
        out += char(maskBit | 126);
        out += char(payload.size() >> 8);
        out += char(payload.size() & 0xff);
    } else {
        out += char(maskBit | 127);
        // Eight bytes, highest first. The cast to 64 bits keeps a shift by 56 defined where
        // qsizetype is narrower.
        for (int shift = 56; shift >= 0; shift -= 8)
            out += char((std::uint64_t(payload.size()) >> shift) & 0xff);
    }
    if (!mask)
        return out + payload;
    const char key[4] = {char(0xa1), 0x02, char(0xf3), 0x44};
    out.append(key, 4);
    // The key repeats every four payload bytes, counted from the payload's start and not the
    // frame's.
    for (qsizetype i = 0; i < payload.size(); ++i)
        out += char(payload[i] ^ key[i % 4]);
    return out;
}

} // namespace

TEST(WebSocketReader, FrameInPiecesYieldsOnceWhole)
{
    // 300 bytes need the 16-bit length, so the frame is 2 + 2 + 4 + 300 = 308 bytes. The loop
    // stops one short, cutting it in the header, the key and the payload in turn.
    const QByteArray frame = readerClientFrame(0x81, QByteArray(300, 'z'));
    WebSocketReader reader;
    for (qsizetype i = 0; i + 1 < frame.size(); ++i) {
        reader.buffer += frame[i];
        ASSERT_FALSE(reader.next()) << "after byte " << i;
    }
    reader.buffer += frame.back();
    const auto text = reader.next();
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text, QString(300, u'z'));
    EXPECT_FALSE(reader.next());
    EXPECT_FALSE(reader.broken);
}

TEST(WebSocketReader, FragmentsWithControlFramesBetween)
{
    WebSocketReader reader;
    reader.buffer = readerClientFrame(0x01, "one ") + readerClientFrame(0x89, "hi") +
                    readerClientFrame(0x00, "two ") + readerClientFrame(0x82, "binary is skipped") +
                    readerClientFrame(0x8a, "pong too") + readerClientFrame(0x80, "three", false) +
                    readerClientFrame(0x81, "next") + readerClientFrame(0x88, {});
    // The ping comes out first although the text began before it, since the text is complete only
    // with "three".
    const auto ping = reader.next();
    ASSERT_TRUE(ping);
    EXPECT_EQ(ping->kind, FrameKind::ping);
    EXPECT_EQ(ping->payload, "hi");
    const auto text = reader.next();
    ASSERT_TRUE(text);
    EXPECT_EQ(text->kind, FrameKind::text);
    EXPECT_EQ(text->text, u"one two three");
    EXPECT_EQ(reader.next()->text, u"next");
    EXPECT_EQ(reader.next()->kind, FrameKind::close);
    EXPECT_FALSE(reader.next());
    // The skipped binary and pong frames must have left the buffer too.
    EXPECT_TRUE(reader.buffer.isEmpty());
}

TEST(WebSocketReader, MaskedAndUnmaskedReadAlikeAndBadUtf8IsReplaced)
{
    // 0xff never occurs in UTF-8, so it alone turns into U+FFFD, the bytes ef bf bd.
    const QByteArray payload("caf\xc3\xa9 \xff!");
    for (const bool mask : {true, false}) {
        WebSocketReader reader;
        reader.buffer = readerClientFrame(0x81, payload, mask);
        const auto text = reader.next();
        ASSERT_TRUE(text);
        EXPECT_EQ(text->text, QString::fromUtf8("caf\xc3\xa9 \xef\xbf\xbd!"));
    }
}

TEST(WebSocketReader, Limits)
{
    // A 64-bit length of 4 MiB breaks the reader from the header alone.
    WebSocketReader huge;
    // The explicit size keeps the zero bytes, at which a plain C string would end.
    huge.buffer = QByteArray("\x81\x7f\x00\x00\x00\x00\x00\x40\x00\x00", 10);
    EXPECT_FALSE(huge.next());
    EXPECT_TRUE(huge.broken);
    // One byte less is waited for.
    WebSocketReader justBelow;
    justBelow.buffer = QByteArray("\x81\x7f\x00\x00\x00\x00\x00\x3f\xff\xff", 10);
    EXPECT_FALSE(justBelow.next());
    EXPECT_FALSE(justBelow.broken);

    // A message of 1 MiB in fragments passes; one byte more breaks the reader.
    const QByteArray half(524288, 'a');
    WebSocketReader exact;
    exact.buffer = readerClientFrame(0x01, half) + readerClientFrame(0x80, half);
    const auto text = exact.next();
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text.size(), 1048576);
    WebSocketReader over;
    // Each frame is far below 4 MiB, so only the joined length, 524288 + 524289, can break the
    // reader.
    over.buffer = readerClientFrame(0x01, half) + readerClientFrame(0x80, half + "a");
    EXPECT_FALSE(over.next());
    EXPECT_TRUE(over.broken);
}

TEST(WebSocketReader, ServerFrames)
{
    // Opcode 10 with the final bit gives 0x8a. Server frames carry no mask bit or key: 2 + 125 =
    // 127 bytes.
    const QByteArray small = WebSocketReader::frame(10, QByteArray(125, 'x'));
    EXPECT_EQ(small.size(), 127);
    EXPECT_EQ(small.left(2), QByteArray("\x8a\x7d"));
    // 126 is the first size needing the longer header: 2 + 2 + 126 = 130.
    const QByteArray longer = WebSocketReader::frame(10, QByteArray(126, 'x'));
    EXPECT_EQ(longer.size(), 130);
    EXPECT_EQ(longer.left(4), QByteArray("\x8a\x7e\x00\x7e", 4));
    EXPECT_EQ(WebSocketReader::frame(8, {}), QByteArray("\x88\x00", 2));
}
