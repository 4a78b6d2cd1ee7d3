#pragma once
// The pictures of a movie's first video stream as the user would see them, for tests that look
// at what was recorded.

#include <QImage>

#include <filesystem>
#include <vector>

namespace zevrin::test {

// Every `step`-th decoded picture (the first one included), as RGB32. Throws std::runtime_error
// when the movie cannot be read.
std::vector<QImage> moviePictures(const std::filesystem::path& path, int step = 1);

} // namespace zevrin::test
