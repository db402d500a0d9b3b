#ifndef QUORVEL_TOOL_SHA256_H
#define QUORVEL_TOOL_SHA256_H

#include <cstdint>
#include <string>
#include <vector>

namespace quorvel {

// Whether the hash below can be computed: libcrypto is loaded on first use, and a command
// that ends with a hash asks first, before it writes anything. False with the reason.
bool sha256_available(std::string *why);

// Lower-case hex SHA-256 of `data` (OpenSSL's libcrypto). Throws std::runtime_error when
// libcrypto cannot be loaded.
std::string sha256_hex(const std::uint8_t *data, std::size_t size);
inline std::string sha256_hex(const std::vector<std::uint8_t> &v) { return sha256_hex(v.data(), v.size()); }

}  // namespace quorvel

#endif
