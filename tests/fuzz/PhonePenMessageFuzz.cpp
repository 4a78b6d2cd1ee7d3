// The phone's JSON messages and picture queries from the network: anything decodes to nothing
// or to events whose numbers lie where the overlay expects them, and picture requests always
// name an area inside the display.

#include "FuzzCheck.h"
#include "PhonePen/PhonePenMessage.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

using namespace zevrin;
using zevrin::fuzz::require;

namespace {

void check(const PhonePenMessage::Command& command)
{
    if (command.kind != PhonePenMessage::Command::Kind::input)
        return;
    const RemoteInput& input = command.input;
    require(input.x >= 0 && input.x <= 1 && input.y >= 0 && input.y <= 1,
            "positions are fractions of the display");
    require(input.size >= 1 && input.size <= 40, "sizes lie in 1 ... 40");
    require(input.color.a == 1, "colours are opaque");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const PhonePenMessage::Command& command : PhonePenMessage::batch(text))
        check(command);
    if (const std::optional<PhonePenMessage::Command> one = PhonePenMessage::single(text))
        check(*one);

    const PhonePenMessage::PictureRequest picture = PhonePenMessage::pictureRequest(
        QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    require(picture.x >= 0 && picture.y >= 0 && picture.x + picture.w <= 1 + 1e-12 &&
                picture.y + picture.h <= 1 + 1e-12 && picture.w >= 0 && picture.h >= 0,
            "a picture's area lies inside the display");
    require(picture.maxWidth >= 320 && picture.maxWidth <= 2048, "a picture's width is bounded");
    return 0;
}
