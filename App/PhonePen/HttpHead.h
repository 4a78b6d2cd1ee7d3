#pragma once
// The little HTTP/1.1 the phone pen speaks: finding the end of a request head, reading the
// head, and the answers it sends. Requests come from any device on the network, so nothing
// here trusts a length, a number or a name it reads: a head is looked at only once it ended
// within the size limit, and a Content-Length that does not fit the limit counts as unreadable.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace zevrin::HttpHead {

inline constexpr std::int64_t maxHead = 16384;

// The position of the blank line (CR LF CR LF) that ends a head, none while it has not come.
std::optional<qsizetype> end(const QByteArray& buffer);

struct Request
{
    QString method;
    QString path;
    // The text after the first "?" of the target; empty without one.
    QString query;
    // Header fields in their order, names lower-cased, names and values trimmed.
    std::vector<std::pair<QString, QString>> fields;

    // The first field of this (lower-case) name.
    std::optional<QString> field(const QString& name) const;
};

// Reads a head (the bytes before the blank line, UTF-8 with bad sequences replaced); none when
// its request line has fewer than two pieces.
std::optional<Request> parse(const QByteArray& head);

// A Content-Length value read as a decimal number with an optional sign and clamped to
// 0 ... `maximum`; missing or unreadable, including a number too long for 64 bits, gives 0.
std::int64_t contentLength(const std::optional<QString>& value, std::int64_t maximum);

// A complete answer that closes the connection.
QByteArray answer(const char* status, const char* type, const QByteArray& body);

// The WebSocket accept value for a client's key: Base64 of SHA-1 of key + the fixed GUID.
QByteArray acceptValue(const QString& key);
// The answer that upgrades the connection to a WebSocket.
QByteArray upgradeAnswer(const QString& key);

// Whether two texts are equal, taking the same time wherever they differ (for secrets).
bool sameSecret(const QString& a, const QString& b);

} // namespace zevrin::HttpHead
