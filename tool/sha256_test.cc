// SHA-256 as the summary prints it: the published test vectors.
#include "tool/sha256.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

TEST(Sha256, KnownVectors)
{
    auto of = [](const std::string &s) { return sha256_hex((const std::uint8_t *)s.data(), s.size()); };
    EXPECT_EQ(of(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(of("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(sha256_hex(std::vector<std::uint8_t>{'a', 'b', 'c'}), of("abc"));
}

}  // namespace
}  // namespace quorvel
