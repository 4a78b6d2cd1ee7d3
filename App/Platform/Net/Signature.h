#pragma once
// Checks detached Ed25519 signatures, the one kind the update feed carries. A key or signature
// of the wrong size, or any failure inside the library, counts as "not signed by this key":
// the caller only ever learns yes or no, so no half-checked input can slip through.
// Callable from any thread.

#include <QByteArray>

namespace zevrin::Signature {

inline constexpr int ed25519PublicKeyBytes = 32;
inline constexpr int ed25519SignatureBytes = 64;

// True only when `signature` is the Ed25519 signature of exactly `message` by the holder of
// `publicKey` (the 32 raw key bytes).
bool verifyEd25519(const QByteArray& publicKey, const QByteArray& message,
                   const QByteArray& signature);

} // namespace zevrin::Signature
