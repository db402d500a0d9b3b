#ifndef QUORVEL_TOOL_SHA256_H
#define QUORVEL_TOOL_SHA256_H

#include <cstdint>
#include <string>
#include <vector>

namespace quorvel {

// Lower-case hex SHA-256 of `data` (OpenSSL's libcrypto).
std::string sha256_hex(const std::uint8_t *data, std::size_t size);
inline std::string sha256_hex(const std::vector<std::uint8_t> &v) { return sha256_hex(v.data(), v.size()); }

}  // namespace quorvel

#endif
