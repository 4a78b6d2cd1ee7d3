#include "Platform/Net/Signature.h"

#include <openssl/evp.h>

#include <memory>

namespace zevrin::Signature {

namespace {

struct FreeKey
{
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct FreeDigest
{
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
using Key = std::unique_ptr<EVP_PKEY, FreeKey>;
using DigestContext = std::unique_ptr<EVP_MD_CTX, FreeDigest>;

const unsigned char* bytes(const QByteArray& data)
{
    return reinterpret_cast<const unsigned char*>(data.constData());
}

} // namespace

bool verifyEd25519(const QByteArray& publicKey, const QByteArray& message,
                   const QByteArray& signature)
{
    if (publicKey.size() != ed25519PublicKeyBytes || signature.size() != ed25519SignatureBytes)
        return false;
    const Key key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, bytes(publicKey),
                                              static_cast<std::size_t>(publicKey.size())));
    if (!key)
        return false;
    const DigestContext context(EVP_MD_CTX_new());
    if (!context)
        return false;
    // Ed25519 hashes the message itself: no digest is named, and the message goes in whole.
    if (EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    return EVP_DigestVerify(context.get(), bytes(signature),
                            static_cast<std::size_t>(signature.size()), bytes(message),
                            static_cast<std::size_t>(message.size())) == 1;
}

} // namespace zevrin::Signature
