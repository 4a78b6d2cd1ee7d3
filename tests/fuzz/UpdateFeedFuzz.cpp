// The update feed. The first byte chooses what the rest is:
//  - 0: the whole feed as fetched, checked against a key that signed none of it: the outer JSON,
//    the base64 and the signature check;
//  - otherwise: a payload this program signs with its own key, so that the fields behind the
//    signature check are reached too (a feed signed by the right key still gets them checked).
// Whatever the bytes, the result is a verdict; an offer always names an https page.

#include "FuzzCheck.h"
#include "Shell/Updater.h"

#include <openssl/evp.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

using zevrin::Updater;
using zevrin::fuzz::require;

namespace {

struct KeyFree
{
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct SignFree
{
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

// A fixed key, so that a feed saved from one run reads the same in the next.
EVP_PKEY* signingKey()
{
    static const std::unique_ptr<EVP_PKEY, KeyFree> key([] {
        std::array<unsigned char, 32> seed{};
        for (std::size_t i = 0; i < seed.size(); ++i)
            seed[i] = static_cast<unsigned char>(i * 7 + 1);
        return EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, seed.data(), seed.size());
    }());
    require(key != nullptr, "OpenSSL makes an Ed25519 key");
    return key.get();
}

QByteArray publicKey()
{
    std::array<unsigned char, 32> raw{};
    std::size_t length = raw.size();
    require(EVP_PKEY_get_raw_public_key(signingKey(), raw.data(), &length) == 1,
            "OpenSSL gives the public key");
    return QByteArray(reinterpret_cast<const char*>(raw.data()), static_cast<qsizetype>(length));
}

QByteArray sign(const QByteArray& payload)
{
    std::unique_ptr<EVP_MD_CTX, SignFree> context(EVP_MD_CTX_new());
    std::array<unsigned char, 64> signature{};
    std::size_t length = signature.size();
    require(context &&
                EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, signingKey()) == 1 &&
                EVP_DigestSign(context.get(), signature.data(), &length,
                               reinterpret_cast<const unsigned char*>(payload.constData()),
                               static_cast<std::size_t>(payload.size())) == 1,
            "OpenSSL signs the payload");
    return QByteArray(reinterpret_cast<const char*>(signature.data()),
                      static_cast<qsizetype>(length));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    static const QByteArray key = publicKey();
    const QByteArray rest(reinterpret_cast<const char*>(data + 1),
                          static_cast<qsizetype>(size - 1));
    QByteArray feed = rest;
    if (data[0] != 0)
        feed = "{\"payload\":\"" + rest.toBase64() + "\",\"signature\":\"" + sign(rest).toBase64() +
               "\"}";
    const Updater::FeedResult result = Updater::readFeed(feed, key, "1.2.0");
    if (result.kind != Updater::FeedResult::Kind::invalid)
        require(result.offer.url.scheme() == QLatin1String("https") &&
                    !result.offer.url.host().isEmpty(),
                "an offer names an https page");
    return 0;
}
