// The drawing file (".zevrin"): any bytes read as a document or fail with DrawingFile::Failure,
// never with anything else; a document read saves again, and that saved text reads back to
// itself, so a drawing that opens can always be saved.

#include "Core/Ink/DrawingFile.h"
#include "FuzzCheck.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

using zevrin::DrawingFile;
using zevrin::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::string written;
    try {
        written = DrawingFile::decode(bytes).encoded();
    } catch (const DrawingFile::Failure&) {
        return 0;
    }
    std::string again;
    try {
        again = DrawingFile::decode(written).encoded();
    } catch (const DrawingFile::Failure&) {
        require(false, "a drawing that was read saves to a file that reads back");
    }
    require(again == written, "a saved drawing reads back to the same file");
    return 0;
}
