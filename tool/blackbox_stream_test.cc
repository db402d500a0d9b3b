// quorvel stream run as a user runs it: the bare stream there and back.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "tool/blackbox_support.h"

namespace fs = std::filesystem;

namespace quorvel {
namespace {

using namespace test;  // the tool, its inputs and the shell (blackbox_support.h)

// Holds the round trip with and without a stated size, then two refusals: a size that is off by
// one, and a stream cut in half.
TEST(BlackBox, StreamCompressAndDecompress)
{
    TempDir dir;
    std::mt19937 rng(7);
    Bytes data(300000);
    // Past the first 1001 bytes, about three in four repeat the byte 1000 places back, so the
    // compressor meets both repeats and fresh bytes; the fixed seed gives the same data on each
    // run.
    for (std::size_t i = 0; i < data.size(); i++)
        data[i] = i > 1000 && rng() % 4 ? data[i - 1000] : (std::uint8_t)rng();
    test::write_bytes(dir / "in", data);
    std::string out, err;
    ASSERT_EQ(run(kTool + " stream compress -5 " + q(dir / "in") + " " + q(dir / "s"), &out, &err), 0) << err;
    ASSERT_EQ(run(kTool + " stream decompress " + q(dir / "s") + " " + q(dir / "o1"), &out, &err), 0) << err;
    EXPECT_EQ(test::read_bytes(dir / "o1"), data);
    ASSERT_EQ(run(kTool + " stream decompress --size 300000 " + q(dir / "s") + " " + q(dir / "o2"), &out, &err), 0)
        << err;
    EXPECT_EQ(test::read_bytes(dir / "o2"), data);
    // One byte less than the stream unpacks to must fail, and leave no output file behind.
    EXPECT_EQ(run(kTool + " stream decompress --size 299999 " + q(dir / "s") + " " + q(dir / "o3"), &out, &err), 1);
    EXPECT_FALSE(fs::exists(dir / "o3"));
    Bytes s = test::read_bytes(dir / "s");
    test::write_bytes(dir / "cut", Bytes(s.begin(), s.begin() + (long)s.size() / 2));
    EXPECT_EQ(run(kTool + " stream decompress " + q(dir / "cut") + " " + q(dir / "o4"), &out, &err), 1);
    EXPECT_NE(err.find("the stream is damaged"), std::string::npos) << err;
}

}  // namespace
}  // namespace quorvel
