// A setup program signed after it was built: the signer appends its certificate table,
// which the reading commands step over.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "common/package.h"
#include "lz.h"
#include "setup/startup/crc32.h"
#include "tool/blackbox_support.h"
#include "tool/container.h"

namespace fs = std::filesystem;

namespace quorvel {
namespace {

using namespace test;  // the tool, its inputs and the shell (blackbox_support.h)

bool have_signing_tools()
{
    return !std::string(QV_OSSLSIGNCODE).empty() && !std::string(QV_OPENSSL).empty() &&
           std::string(QV_OSSLSIGNCODE).find("NOTFOUND") == std::string::npos &&
           std::string(QV_OPENSSL).find("NOTFOUND") == std::string::npos;
}

// Signs `in` into `out` with a throwaway certificate made in `dir`.
void sign_with_throwaway_certificate(const TempDir &dir, const fs::path &in, const fs::path &out)
{
    std::string text, err;
    if (!fs::exists(dir / "cert.pem"))
        ASSERT_EQ(run(std::string(QV_OPENSSL) + " req -x509 -newkey rsa:2048 -nodes -subj /CN=quorvel-test -days 2 "
                          "-keyout " + q(dir / "key.pem") + " -out " + q(dir / "cert.pem"),
                      &text, &err),
                  0)
            << err;
    ASSERT_EQ(run(std::string(QV_OSSLSIGNCODE) + " sign -certs " + q(dir / "cert.pem") + " -key " + q(dir / "key.pem") +
                      " -in " + q(in) + " -out " + q(out),
                  &text, &err),
              0)
        << err;
}

TEST(BlackBox, ASignedSetupStillReads)
{
    if (!have_signing_tools())
        GTEST_SKIP() << "osslsigncode or openssl is missing (make deps installs them)";
    TempDir dir;
    build_demo(dir / "d.exe");
    ASSERT_NO_FATAL_FAILURE(sign_with_throwaway_certificate(dir, dir / "d.exe", dir / "signed.exe"));
    std::string out, err;
    Bytes plain = test::read_bytes(dir / "d.exe"), signed_file = test::read_bytes(dir / "signed.exe");
    ASSERT_GT(signed_file.size(), plain.size());
    // The package bytes are untouched: signing added no padding in front of its table.
    EXPECT_TRUE(std::equal(plain.begin() + STUB_SIZE, plain.end(), signed_file.begin() + STUB_SIZE));
    EXPECT_EQ(run(kTool + " verify " + q(dir / "signed.exe"), &out, &err), 0) << err;
    EXPECT_NE(out.find(", signed)"), std::string::npos) << out;
    ASSERT_EQ(run(kTool + " inspect " + q(dir / "signed.exe"), &out, &err), 0) << err;
    EXPECT_NE(out.find("(signed: certificate table of "), std::string::npos) << out;
    EXPECT_EQ(run(kTool + " extract " + q(dir / "signed.exe") + " -d " + q(dir / "x"), &out, &err), 0) << err;
}

// Another builder need not pad its package: the signer then puts zero bytes between the
// package and its table, which setup does not take for part of the package.
TEST(BlackBox, ASignedSetupWithAnUnpaddedPackageStillReads)
{
    if (!have_signing_tools())
        GTEST_SKIP() << "osslsigncode or openssl is missing (make deps installs them)";
    TempDir dir;
    build_demo(dir / "d.exe");
    Bytes demo = test::read_bytes(dir / "d.exe");
    Decoded d;
    std::string why;
    ASSERT_TRUE(decode_package(demo, &d, &why)) << why;
    // The same image packed again, behind the same stub, with no padding; of the levels,
    // the first whose stream leaves the file off a multiple of 8.
    Bytes file;
    for (int level = 9; level >= 1 && file.size() % 8 == 0; level--) {
        lz::Options o;
        o.level = level;
        Bytes stream = lz::compress(d.image.data(), d.image.size(), o);
        file.assign(demo.begin(), demo.begin() + STUB_SIZE);
        file.resize(STUB_SIZE + PACKAGE_STREAM_OFFSET);
        file.insert(file.end(), stream.begin(), stream.end());
    }
    ASSERT_NE(file.size() % 8, 0u);
    std::uint8_t *pkg = file.data() + STUB_SIZE;
    std::uint32_t unpacked = (std::uint32_t)d.image.size();
    for (int i = 0; i < 4; i++)
        pkg[PACKAGE_UNPACKED_OFFSET + i] = (std::uint8_t)(unpacked >> (8 * i));
    std::uint32_t crc =
        package_crc32(pkg + PACKAGE_UNPACKED_OFFSET, (unsigned)(file.size() - STUB_SIZE - PACKAGE_UNPACKED_OFFSET));
    for (int i = 0; i < 4; i++)
        pkg[PACKAGE_CRC_OFFSET + i] = (std::uint8_t)(crc >> (8 * i));
    test::write_bytes(dir / "plain.exe", file);
    std::string out, err;
    ASSERT_EQ(run(kTool + " verify " + q(dir / "plain.exe"), &out, &err), 0) << err;

    ASSERT_NO_FATAL_FAILURE(sign_with_throwaway_certificate(dir, dir / "plain.exe", dir / "signed.exe"));
    Bytes signed_file = test::read_bytes(dir / "signed.exe");
    PackageSpan span;
    ASSERT_TRUE(locate_package(signed_file, &span, &why)) << why;
    ASSERT_TRUE(span.signed_file);
    // The signer padded: the table starts behind 1 to 7 zero bytes.
    std::size_t table = span.offset + span.size;
    ASSERT_GT(table, file.size());
    ASSERT_LT(table - file.size(), 8u);
    EXPECT_TRUE(std::equal(file.begin() + STUB_SIZE, file.end(), signed_file.begin() + STUB_SIZE));
    for (std::size_t i = file.size(); i < table; i++)
        EXPECT_EQ(signed_file[i], 0) << i;

    std::string package = std::to_string(file.size() - STUB_SIZE);
    EXPECT_EQ(run(kTool + " verify " + q(dir / "signed.exe"), &out, &err), 0) << err;
    EXPECT_NE(out.find(", " + package + " bytes of package, "), std::string::npos) << out;
    EXPECT_NE(out.find(", signed)"), std::string::npos) << out;
    ASSERT_EQ(run(kTool + " inspect " + q(dir / "signed.exe"), &out, &err), 0) << err;
    EXPECT_NE(out.find("  package       " + package + " bytes at offset "), std::string::npos) << out;
    EXPECT_NE(out.find("(signed: certificate table of "), std::string::npos) << out;
    ASSERT_EQ(run(kTool + " extract " + q(dir / "signed.exe") + " -d " + q(dir / "x"), &out, &err), 0) << err;
    EXPECT_EQ(test::read_bytes(dir / "x/docs/licence.txt"), test::read_bytes(fs::path(QV_DEMO_SRC) / "licence.txt"));

    // Anything but zero bytes there is not padding: that file is damaged.
    signed_file[table - 1] = 1;
    test::write_bytes(dir / "bad.exe", signed_file);
    EXPECT_EQ(run(kTool + " verify " + q(dir / "bad.exe"), &out, &err), 1);
    EXPECT_NE(err.find("CRC-32 mismatch (stored "), std::string::npos) << err;
}

}  // namespace
}  // namespace quorvel
