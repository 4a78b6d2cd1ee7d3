// Reading request heads and Content-Length values from the network, and the answers' bytes.

#include "PhonePen/HttpHead.h"

#include <gtest/gtest.h>

using namespace zevrin;

// Runs of spaces part the request line, and the path ends at the first question mark, so the query
// keeps the second one. Field names match in any case, blanks around names and values are trimmed,
// a line without a colon is skipped, and the first of two equal fields wins: 12, not 99.
TEST(HttpHead, ParsesRequestLineTargetAndFields)
{
    const auto request = HttpHead::parse("POST  /i/abc?x=1?y  HTTP/1.1\r\n"
                                         "  Content-Length :\t 12 \r\n"
                                         "no colon here\r\n"
                                         "CONTENT-LENGTH: 99\r\n"
                                         "Origin: http://a:1");
    ASSERT_TRUE(request);
    EXPECT_EQ(request->method, u"POST");
    EXPECT_EQ(request->path, u"/i/abc");
    EXPECT_EQ(request->query, u"x=1?y");
    EXPECT_EQ(request->field(QStringLiteral("content-length")), QStringLiteral("12"));
    EXPECT_EQ(request->field(QStringLiteral("origin")), QStringLiteral("http://a:1"));
    EXPECT_FALSE(request->field(QStringLiteral("host")));

    // A method alone is no request, but a target without a version is enough, even with bytes that
    // are not valid UTF-8.
    EXPECT_FALSE(HttpHead::parse("GET"));
    EXPECT_FALSE(HttpHead::parse(""));
    EXPECT_TRUE(HttpHead::parse("GET /\xff\xfe"));
}

// Numbers above the limit are cut to it, so 1048577 gives 1048576, and so does the largest signed
// 64-bit value. One more than that overflows and counts as 0, like a missing, negative or
// malformed value; digits outside ASCII are malformed too.
TEST(HttpHead, ContentLength)
{
    struct Case
    {
        std::optional<QString> value;
        std::int64_t expected;
    };
    const Case cases[] = {
        {std::nullopt, 0},
        {QStringLiteral("12"), 12},
        {QStringLiteral("+12"), 12},
        {QStringLiteral("-12"), 0},
        {QStringLiteral("1048577"), 1048576},
        {QStringLiteral("9223372036854775807"), 1048576},
        {QStringLiteral("9223372036854775808"), 0},
        {QStringLiteral("99999999999999999999999"), 0},
        {QStringLiteral("12a"), 0},
        {QStringLiteral(""), 0},
        {QStringLiteral("+"), 0},
        {QStringLiteral("\u0661\u0662"), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HttpHead::contentLength(c.value, 1048576), c.expected)
            << c.value.value_or(QStringLiteral("<none>")).toStdString();
}

TEST(HttpHead, AcceptValueAndSecrets)
{
    // The example of the WebSocket standard.
    EXPECT_EQ(HttpHead::acceptValue(QStringLiteral("dGhlIHNhbXBsZSBub25jZQ==")),
              "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=");
    EXPECT_TRUE(HttpHead::sameSecret(QStringLiteral("/k/0123"), QStringLiteral("/k/0123")));
    EXPECT_FALSE(HttpHead::sameSecret(QStringLiteral("/k/0123"), QStringLiteral("/k/0124")));
    // A mere prefix must not match.
    EXPECT_FALSE(HttpHead::sameSecret(QStringLiteral("/k/0123"), QStringLiteral("/k/012")));
    EXPECT_FALSE(HttpHead::sameSecret(QStringLiteral(""), QStringLiteral("/k/")));
}
