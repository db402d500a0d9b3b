#include "tool/sha256.h"

#include <dlfcn.h>

#include <mutex>
#include <stdexcept>

#include <openssl/evp.h>

#ifndef QV_LIBCRYPTO
#define QV_LIBCRYPTO "libcrypto.so.3"
#endif

namespace quorvel {
namespace {

// libcrypto is opened on the first hash, not bound at start-up with the program: its
// 21,000 relocations were most of the time of a short command, and only quorvel build
// hashes. It stays the system's shared library, so that its security updates reach the tool.
struct Crypto {
    decltype(&EVP_Digest) digest = nullptr;
    decltype(&EVP_sha256) sha256 = nullptr;
    std::string why;
};

const Crypto &crypto()
{
    static Crypto c;
    static std::once_flag once;
    std::call_once(once, [] {
        void *lib = dlopen(QV_LIBCRYPTO, RTLD_NOW | RTLD_LOCAL);  // kept open for the process
        if (!lib) {
            const char *e = dlerror();
            c.why = std::string("cannot load " QV_LIBCRYPTO " for SHA-256 (Debian's libssl3): ") + (e ? e : "?");
            return;
        }
        c.digest = reinterpret_cast<decltype(&EVP_Digest)>(dlsym(lib, "EVP_Digest"));
        c.sha256 = reinterpret_cast<decltype(&EVP_sha256)>(dlsym(lib, "EVP_sha256"));
        if (!c.digest || !c.sha256)
            c.why = QV_LIBCRYPTO " lacks EVP_Digest or EVP_sha256";
    });
    return c;
}

}  // namespace

bool sha256_available(std::string *why)
{
    const Crypto &c = crypto();
    if (c.why.empty())
        return true;
    *why = c.why;
    return false;
}

std::string sha256_hex(const std::uint8_t *data, std::size_t size)
{
    const Crypto &c = crypto();
    if (!c.why.empty())
        throw std::runtime_error(c.why);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    if (c.digest(data, size, digest, &n, c.sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 failed in " QV_LIBCRYPTO);
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (unsigned i = 0; i < n; i++) {
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 15];
    }
    return out;
}

}  // namespace quorvel
