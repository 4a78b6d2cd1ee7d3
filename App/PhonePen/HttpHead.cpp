/*
 * Splits a request head into method, path, query and fields, and builds the plain and WebSocket
 * answers as bytes. A caller finds the head with end, passes the bytes before that position to
 * parse, and can hand a looked-up field to contentLength or upgradeAnswer. The functions share no
 * state and do no input or output.
 */
#include "PhonePen/HttpHead.h"

#include <QCryptographicHash>
#include <QStringList>

#include <limits>

namespace zevrin::HttpHead {

namespace {

QString trimmedOfSpacesAndTabs(QStringView text)
{
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && (text[from] == u' ' || text[from] == u'\t'))
        ++from;
    while (to > from && (text[to - 1] == u' ' || text[to - 1] == u'\t'))
        --to;
    return text.sliced(from, to - from).toString();
}

} // namespace

// "GET / HTTP/1.1" followed by the blank line gives 14; what follows the head starts 4 bytes
// later. The size limit is not checked here.
std::optional<qsizetype> end(const QByteArray& buffer)
{
    const qsizetype at = buffer.indexOf("\r\n\r\n");
    if (at < 0)
        return std::nullopt;
    return at;
}

// The comparison is exact and parse stores names in lower case, so "Host" finds nothing while
// "host" does. Of repeated fields the first wins.
std::optional<QString> Request::field(const QString& name) const
{
    for (const auto& [key, value] : fields)
        if (key == name)
            return value;
    return std::nullopt;
}

std::optional<Request> parse(const QByteArray& head)
{
    const QString text = QString::fromUtf8(head);
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    const QStringList first = lines.value(0).split(u' ', Qt::SkipEmptyParts);
    if (first.size() < 2)
        return std::nullopt;
    Request request;
    request.method = first[0];
    const QString& target = first[1];
    // "/pen?a=1?b" splits into "/pen" and "a=1?b". Percent escapes stay as they are.
    const qsizetype question = target.indexOf(u'?');
    request.path = question < 0 ? target : target.left(question);
    request.query = question < 0 ? QString() : target.mid(question + 1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString& line = lines[i];
        // Only the first colon separates: "Host: pen:8080" becomes "host" and "pen:8080". A line
        // without a colon is skipped and does not fail the request.
        const qsizetype colon = line.indexOf(u':');
        if (colon < 0)
            continue;
        request.fields.emplace_back(trimmedOfSpacesAndTabs(QStringView(line).left(colon)).toLower(),
                                    trimmedOfSpacesAndTabs(QStringView(line).mid(colon + 1)));
    }
    return request;
}

// With a maximum of 100, "+250" gives 100, while "-5" and "12a" give 0.
std::int64_t contentLength(const std::optional<QString>& value, std::int64_t maximum)
{
    if (!value)
        return 0;
    QStringView digits(*value);
    bool negative = false;
    if (!digits.isEmpty() && (digits[0] == u'+' || digits[0] == u'-')) {
        negative = digits[0] == u'-';
        digits = digits.mid(1);
    }
    if (digits.isEmpty())
        return 0;
    std::int64_t number = 0;
    for (const QChar c : digits) {
        if (c < u'0' || c > u'9')
            return 0;
        // The limit is tested before multiplying, since signed overflow is undefined. With
        // 922337203685477580 read so far, a final 7 still fits and an 8 gives 0.
        const int digit = c.unicode() - u'0';
        // A value that does not fit is as unreadable as one that is not a number.
        if (number > (std::numeric_limits<std::int64_t>::max() - digit) / 10)
            return 0;
        number = number * 10 + digit;
    }
    if (negative)
        return 0;
    return std::min(number, maximum);
}

// `status` holds code and reason, as in "200 OK". It and `type` are inserted unchanged, so neither
// may contain a line break. The length counts the body's bytes, not characters.
QByteArray answer(const char* status, const char* type, const QByteArray& body)
{
    QByteArray out;
    out.reserve(body.size() + 160);
    out += "HTTP/1.1 ";
    out += status;
    out += "\r\nContent-Type: ";
    out += type;
    out += "\r\nContent-Length: ";
    out += QByteArray::number(body.size());
    out += "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n";
    out += body;
    return out;
}

// The key is hashed exactly as given; the 20-byte digest becomes 28 characters.
QByteArray acceptValue(const QString& key)
{
    return QCryptographicHash::hash(key.toUtf8() + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11",
                                    QCryptographicHash::Sha1)
        .toBase64();
}

// Unlike answer, it announces no length and no close, because the connection stays open for
// WebSocket frames.
QByteArray upgradeAnswer(const QString& key)
{
    return "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: "
           "Upgrade\r\nSec-WebSocket-Accept: " +
           acceptValue(key) + "\r\n\r\n";
}

bool sameSecret(const QString& a, const QString& b)
{
    const QByteArray x = a.toUtf8();
    const QByteArray y = b.toUtf8();
    // The length of the secret is no secret; its characters are.
    unsigned difference = x.size() == y.size() ? 0U : 1U;
    const qsizetype n = std::min(x.size(), y.size());
    // Differences are collected without leaving early, as stopping at the first mismatch would
    // reveal how many leading bytes were right. Unequal lengths have already set a bit, so a
    // matching prefix is not enough; two empty texts are equal.
    for (qsizetype i = 0; i < n; ++i)
        difference |= static_cast<unsigned>(static_cast<unsigned char>(x[i]) ^
                                            static_cast<unsigned char>(y[i]));
    return difference == 0;
}

} // namespace zevrin::HttpHead
