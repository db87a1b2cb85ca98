/*
 * Computes SHA-256 through libcrypto's EVP interface, either in one call over a whole span or
 * through Sha256, which holds an EVP context from construction through any number of update calls
 * to finish. Every libcrypto failure becomes std::bad_alloc. hexText and sha256Hex render the
 * digest as two lower-case hex digits per byte.
 */
#include "sha256.h"

#include <openssl/evp.h>

#include <memory>
#include <new>

namespace sbf {
namespace {

// Deleter that lets unique_ptr release an EVP context with EVP_MD_CTX_free, so a throw after
// allocation still frees it.
struct ContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

} // namespace

Sha256Digest sha256(std::span<const std::uint8_t> bytes)
{
    // The one-shot EVP_Digest would do, but a context lets a large span go in
    // without a size_t-to-int narrowing anywhere on the way.
    const std::unique_ptr<EVP_MD_CTX, ContextFree> context(EVP_MD_CTX_new());
    Sha256Digest digest{};
    unsigned int length = 0;
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1 ||
        EVP_DigestUpdate(context.get(), bytes.data(), bytes.size()) != 1 ||
        EVP_DigestFinal_ex(context.get(), digest.data(), &length) != 1 || length != digest.size())
        throw std::bad_alloc(); // libcrypto fails here only when it cannot allocate
    return digest;
}

struct Sha256::Context {
    std::unique_ptr<EVP_MD_CTX, ContextFree> md;
};

Sha256::Sha256() : context_(new Context{std::unique_ptr<EVP_MD_CTX, ContextFree>(EVP_MD_CTX_new())})
{
    if (!context_->md || EVP_DigestInit_ex(context_->md.get(), EVP_sha256(), nullptr) != 1) {
        // The constructor is throwing, so the destructor will never run; context_ has to be freed
        // here or it leaks.
        delete context_;
        throw std::bad_alloc();
    }
}

Sha256::~Sha256()
{
    delete context_;
}

void Sha256::update(std::span<const std::uint8_t> bytes)
{
    if (EVP_DigestUpdate(context_->md.get(), bytes.data(), bytes.size()) != 1)
        throw std::bad_alloc();
}

Sha256Digest Sha256::finish()
{
    Sha256Digest digest{};
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context_->md.get(), digest.data(), &length) != 1 || length != digest.size())
        throw std::bad_alloc();
    return digest;
}

std::string hexText(std::span<const std::uint8_t> bytes)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const std::uint8_t byte : bytes) {
        // High nibble first, so the byte 0xA7 gives 'a' then '7'.
        text += kDigits[byte >> 4];
        text += kDigits[byte & 15];
    }
    return text;
}

std::string sha256Hex(std::span<const std::uint8_t> bytes)
{
    return hexText(sha256(bytes));
}

} // namespace sbf
