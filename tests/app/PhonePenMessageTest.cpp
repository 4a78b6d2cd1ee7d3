// What the phone's messages and picture requests mean.

#include "PhonePen/PhonePenMessage.h"
#include "PhonePen/PhonePen.h"

#include <QImage>
#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using namespace zevrin;
using PenCommand = PhonePenMessage::Command;

namespace {

// Gives nothing both for a refused message and for a command that carries no input, such as undo.
// Callers that dereference the result directly rely on the message being accepted.
std::optional<RemoteInput> penInput(const char* json)
{
    const std::optional<PenCommand> command = PhonePenMessage::single(json);
    if (!command || command->kind != PenCommand::Kind::input)
        return std::nullopt;
    return command->input;
}

} // namespace

TEST(PhonePenMessage, EventsWithDefaultsAndClamps)
{
    const auto plain = penInput(R"({"t":"d","x":0.5,"y":0.5})");
    ASSERT_TRUE(plain);
    // The message names only phase and position; the second half of this literal holds the
    // defaults: 0.5, the pen, an opaque E81123 and 4.
    EXPECT_EQ(*plain, (RemoteInput{RemoteInput::Phase::down, 0.5, 0.5, 0.5, RemoteInput::Tool::pen,
                                   RGBA::hex(0xE81123, 1), 4}));

    // Values out of range are pulled to the nearest limit and do not spoil the message: 1.7
    // becomes 1, -3 becomes 0, a size of 99 becomes 40. A pressure of 0 is valid and must not turn
    // into the default 0.5.
    const auto far =
        penInput(R"({"t":"m","x":1.7,"y":-3,"s":99,"p":0,"tool":"hl","c":" #00ff80 "})");
    ASSERT_TRUE(far);
    EXPECT_EQ(far->x, 1);
    EXPECT_EQ(far->y, 0);
    EXPECT_EQ(far->size, 40);
    EXPECT_EQ(far->pressure, 0);
    EXPECT_EQ(far->tool, RemoteInput::Tool::hl);
    EXPECT_EQ(far->color, RGBA::hex(0x00ff80, 1));

    // An unknown tool or an unreadable colour falls back to the default, unlike a bad coordinate,
    // which refuses the whole message.
    EXPECT_EQ(penInput(R"({"t":"u","x":0,"y":0,"tool":"brush","c":"red","s":0})")->tool,
              RemoteInput::Tool::pen);
    EXPECT_EQ(penInput(R"({"t":"u","x":0,"y":0,"c":"red","s":0})")->color, RGBA::hex(0xE81123, 1));
    EXPECT_EQ(penInput(R"({"t":"u","x":0,"y":0,"s":0})")->size, 1);
    EXPECT_EQ(penInput(R"({"t":"u","x":0,"y":0,"tool":"eraser"})")->tool,
              RemoteInput::Tool::eraser);

    // Nothing for: no x, x of the wrong type, an unknown or missing "t", not an object.
    for (const char* bad : {R"({"t":"d","y":0.5})", R"({"t":"d","x":"0.5","y":0.5})",
                            R"({"t":"d","x":true,"y":0.5})", R"({"t":"draw","x":0,"y":0})",
                            R"({"x":0,"y":0})", R"({})", R"([{"t":"undo"}])", "undo", ""})
        EXPECT_FALSE(PhonePenMessage::single(bad)) << bad;
    // Undo has no use for a position, so the wrongly typed x does not matter here.
    EXPECT_EQ(PhonePenMessage::single(R"({"t":"undo","x":"?"})")->kind, PenCommand::Kind::undo);
    EXPECT_EQ(PhonePenMessage::single(R"({"t":"clear"})")->kind, PenCommand::Kind::clear);
}

TEST(PhonePenMessage, BatchesAndNesting)
{
    const auto commands = PhonePenMessage::batch(
        R"([{"t":"d","x":0,"y":0}, 3, "x", null, {"t":"m","x":0.1,"y":0.1}, {"t":"u","x":0.2,"y":0}])");
    // Three of the six elements are no commands and are skipped without ending the batch, so the
    // move in fifth place becomes `commands[1]`.
    ASSERT_EQ(commands.size(), 3U);
    EXPECT_EQ(commands[1].input.phase, RemoteInput::Phase::move);
    EXPECT_TRUE(PhonePenMessage::batch(R"({"t":"d","x":0,"y":0})").empty());
    EXPECT_TRUE(PhonePenMessage::batch("[").empty());

    // Deep nesting is refused before parsing; brackets inside strings do not count.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    EXPECT_FALSE(PhonePenMessage::parse(deep));
    EXPECT_TRUE(PhonePenMessage::parse(R"({"t":"[[[[[[[[[[[[[[[[[[[[\"[[[["})"));
    EXPECT_TRUE(PhonePenMessage::parse("[[[[[[[[1]]]]]]]]"));
    // Eight levels pass just above and nine fail here, which fixes the limit from both sides.
    EXPECT_FALSE(PhonePenMessage::parse("[[[[[[[[[1]]]]]]]]]"));
}

TEST(PhonePenMessage, Colours)
{
    EXPECT_EQ(PhonePen::color(QStringLiteral("#E81123")),
              RGBA(232 / 255.0, 17 / 255.0, 35 / 255.0, 1));
    EXPECT_EQ(PhonePen::color(QStringLiteral("\t#e81123 ")),
              PhonePen::color(QStringLiteral("#E81123")));
    // Exactly six hex digits must follow the "#". The signed ones have the right length, so a
    // number parser that accepts a sign would let them through.
    for (const char* bad :
         {"E81123", "#E8112", "#E811234", "#E8112G", "# E8112", "#-81123", "#+81123"})
        EXPECT_FALSE(PhonePen::color(QString::fromLatin1(bad))) << bad;
    EXPECT_FALSE(PhonePen::color(std::nullopt));
}

TEST(PhonePenMessage, PictureRequests)
{
    using Request = PhonePenMessage::PictureRequest;
    struct Case
    {
        const char* query;
        Request expected;
    };
    // A rectangle starting at 0.9 keeps only the remaining 0.1 of its requested 0.5 width. Sides
    // are at least 0.02 and at most 1, and the pixel width runs from 320 to 2048 with fractions
    // cut off. Of a repeated key the first readable value counts, so "abc" is passed over and 0.5
    // wins over 0.25.
    const Case cases[] = {
        {"", {0, 0, 1, 1, 1280}},
        {"x=0.9&w=0.5", {0.9, 0, 1 - 0.9, 1, 1280}},
        {"w=0.001&h=5", {0, 0, 0.02, 1, 1280}},
        {"mw=100", {0, 0, 1, 1, 320}},
        {"mw=5000", {0, 0, 1, 1, 2048}},
        {"mw=1000.9&r=123", {0, 0, 1, 1, 1000}},
        {"x=abc&x=0.5&x=0.25", {0.5, 0, 0.5, 1, 1280}},
        {"x=&=3&y=nan&y=inf&y=-2&&", {0, 0, 1, 1, 1280}},
    };
    for (const Case& c : cases) {
        const Request r = PhonePenMessage::pictureRequest(QString::fromLatin1(c.query));
        EXPECT_DOUBLE_EQ(r.x, c.expected.x) << c.query;
        EXPECT_DOUBLE_EQ(r.y, c.expected.y) << c.query;
        EXPECT_DOUBLE_EQ(r.w, c.expected.w) << c.query;
        EXPECT_DOUBLE_EQ(r.h, c.expected.h) << c.query;
        EXPECT_EQ(r.maxWidth, c.expected.maxWidth) << c.query;
    }
}

TEST(PhonePenMessage, JpegSizes)
{
    QImage picture(1000, 333, QImage::Format_ARGB32_Premultiplied);
    picture.fill(QColor(10, 200, 30, 255));
    // At 320 wide the height is 333 × 0.32 = 106.56, rounded to 107. A limit above the picture's
    // own width leaves its size alone: it is never enlarged.
    for (const auto& [maxWidth, expected] :
         {std::pair{320, QSize(320, 107)}, std::pair{2048, QSize(1000, 333)}}) {
        const std::optional<QByteArray> bytes = PhonePen::jpeg(picture, maxWidth);
        ASSERT_TRUE(bytes);
        const QImage back = QImage::fromData(*bytes, "JPEG");
        EXPECT_EQ(back.size(), expected);
        const QColor middle = back.pixelColor(back.width() / 2, back.height() / 2);
        // JPEG is lossy, so even a plain fill comes back only close to its colour.
        EXPECT_NEAR(middle.green(), 200, 6);
        EXPECT_NEAR(middle.red(), 10, 6);
    }
    // Scaled to 320 wide, a single row would be 0.32 high and round to nothing; a usable picture
    // must still come out.
    EXPECT_EQ(PhonePen::jpeg(QImage(1000, 1, QImage::Format_RGB32), 320)->size() > 0, true);
    EXPECT_FALSE(PhonePen::jpeg(QImage(), 320));
}
