/*
 * Checks how FFmpeg's log levels are sorted into log targets, and how its error codes become texts
 * and MediaError exceptions.
 */
#include "Platform/Media/FFmpegLog.h"
#include "Platform/Media/FFmpegError.h"

extern "C" {
#include <libavutil/error.h>
#include <libavutil/log.h>
}

#include <gtest/gtest.h>

namespace zevrin {

TEST(FFmpegLog, LevelsGoToTheMatchingLogLevel)
{
    using T = FFmpegLogLevel::Target;
    const struct
    {
        int level;
        T target;
    } cases[] = {{AV_LOG_PANIC, T::error},   {AV_LOG_FATAL, T::error}, {AV_LOG_ERROR, T::error},
                 {AV_LOG_WARNING, T::debug}, {AV_LOG_INFO, T::debug},  {AV_LOG_VERBOSE, T::none},
                 {AV_LOG_DEBUG, T::none},    {AV_LOG_TRACE, T::none}};
    // The level is added to the failure text because the loop checks every row on the same source
    // line.
    for (const auto& c : cases)
        EXPECT_EQ(FFmpegLogLevel::targetFor(c.level), c.target) << c.level;
}

TEST(FFmpegLog, ErrorTextsAreFFmpegsOwn)
{
    EXPECT_EQ(ffmpegErrorText(AVERROR(ENOENT)), "No such file or directory");
    EXPECT_EQ(ffmpegErrorText(AVERROR_EOF), "End of file");
    const MediaError e("open", AVERROR(ENOENT));
    EXPECT_STREQ(e.what(), "open: No such file or directory");
    EXPECT_EQ(e.code(), AVERROR(ENOENT));
    EXPECT_THROW(checkFFmpeg(AVERROR(EINVAL), "x"), MediaError);
    // A result that is not negative comes back unchanged, so a call can be wrapped and its value
    // still used.
    EXPECT_EQ(checkFFmpeg(3, "x"), 3);
}

} // namespace zevrin
