#pragma once
// The pictures of a movie's first video stream as the user would see them, for tests that look
// at what was recorded.

#include <QImage>

#include <filesystem>
#include <functional>
#include <vector>

namespace zevrin::test {

// Every `step`-th decoded picture (the first one included), as RGB32. Throws std::runtime_error
// when the movie cannot be read.
std::vector<QImage> moviePictures(const std::filesystem::path& path, int step = 1);

// Hands every decoded picture to `look` in turn, numbered from 0, without keeping them: for
// movies too large to hold whole. The picture is valid only during the call. Throws as
// moviePictures does.
void forEachMoviePicture(const std::filesystem::path& path,
                         const std::function<void(const QImage& picture, int index)>& look);

} // namespace zevrin::test
