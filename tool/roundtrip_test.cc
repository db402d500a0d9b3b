// Everything the tool writes, read back by the stub's own decoder and readers: random data,
// the corpus, and whole setup programs built from random projects.
#include <gtest/gtest.h>

#include <filesystem>
#include <algorithm>
#include <map>
#include <random>

#include "lz.h"
#include "setup/install/script.h"
#include "common/header.h"
#include "setup/startup/unpack.h"
#include "tool/build.h"
#include "tool/container.h"
#include "tool/image.h"
#include "tool/inspect.h"
#include "tool/project.h"
#include "tool/test_support.h"

namespace fs = std::filesystem;

namespace quorvel {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Packs and unpacks one block. `out` has exactly the size of the data, so the decoder has no spare
// room, and the count it returns is checked before the bytes. A failed ASSERT leaves only this
// helper; the calling test goes on with its next block.
void expect_stream_round_trip(const Bytes &data, int level)
{
    lz::Options o;
    o.level = level;
    Bytes stream = lz::compress(data.data(), data.size(), o);
    Bytes out(data.size());
    int n = unpack(stream.data(), (unsigned)stream.size(), out.data(), (unsigned)out.size());
    ASSERT_EQ(n, (int)data.size());
    EXPECT_TRUE(out == data);
}

// Random data of several kinds: noise, runs, text-like, repeated blocks.
Bytes random_data(std::mt19937 &rng, std::size_t size)
{
    Bytes b(size);
    // Drawn once for the block, so a block is of one kind from end to end.
    int kind = (int)(rng() % 4);
    for (std::size_t i = 0; i < size; i++) {
        switch (kind) {
        case 0: b[i] = (std::uint8_t)rng(); break;
        // Only the values 0 to 3 occur here, with a divisor from 1 to 50 drawn anew for each byte.
        case 1: b[i] = (std::uint8_t)((i / (1 + rng() % 50)) & 3); break;
        // The literal has 14 characters before its closing NUL, which the modulus therefore leaves
        // out.
        case 2: b[i] = (std::uint8_t)("etaoin shrdlu\n"[rng() % 14]); break;
        // The first 300 bytes are noise. After that a byte is copied from 298 to 300 places back,
        // which is already written, so the block nearly repeats itself with small shifts. A block
        // of up to 300 bytes is noise alone.
        default: b[i] = i >= 300 ? b[i - 300 + rng() % 3] : (std::uint8_t)rng(); break;
        }
    }
    return b;
}

TEST(RoundTrip, RandomDataThroughTheStubDecoder)
{
    // A new seed for each run; the trace prints it when a check fails, so the same data can be
    // made again.
    unsigned seed = std::random_device()();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    for (int i = 0; i < 40; i++) {
        // The first 20 blocks have 1 to 64 bytes, where the ends of the stream matter most, the
        // other 20 up to 70000. Size 0 does not occur.
        std::size_t size = 1 + rng() % (i < 20 ? 64 : 70000);
        Bytes data = random_data(rng, size);
        for (int level : {1, 5, 9})
            expect_stream_round_trip(data, level);
    }
}

TEST(RoundTrip, CorpusThroughTheStubDecoder)
{
    // The corpus lies beside the project, not in it: a clone elsewhere has none to read.
    if (!fs::is_directory(QV_CORPUS_DIR))
        GTEST_SKIP() << QV_CORPUS_DIR << " is not here";
    std::size_t files = 0;
    for (const fs::directory_entry &e : fs::directory_iterator(QV_CORPUS_DIR)) {
        if (!e.is_regular_file())
            continue;
        SCOPED_TRACE(e.path().string());
        Bytes data = test::read_bytes(e.path());
        if (data.empty())
            continue;
        expect_stream_round_trip(data, 9);
        expect_stream_round_trip(data, 1);
        files++;
    }
    // Keeps a folder that exists but holds next to nothing from passing as a tested corpus.
    EXPECT_GT(files, 3u);
}

TEST(RoundTrip, SetupProgramsFromRandomProjects)
{
    unsigned seed = std::random_device()();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    for (int round = 0; round < 6; round++) {
        test::TempDir dir;
        std::map<std::string, Bytes> want;  // installed path -> content
        int n = 1 + (int)(rng() % 12);
        for (int i = 0; i < n; i++) {
            // The running number keeps the names apart, so two files never share a path, even in
            // the same subfolder.
            std::string rel = "f" + std::to_string(i) + ".bin";
            if (rng() % 2)
                rel = "sub" + std::to_string(rng() % 3) + "/" + rel;
            // At least one file in five or so is empty, a case that the stream tests above leave
            // out.
            Bytes content = random_data(rng, rng() % 5 == 0 ? 0 : rng() % 20000);
            test::write_bytes(dir / ("payload/" + rel), content);
            // The script holds paths with backslashes and without the source folder:
            // payload/sub1/f3.bin is expected as sub1\f3.bin.
            std::string installed = rel;
            std::replace(installed.begin(), installed.end(), '/', '\\');
            want[installed] = content;
        }
        test::write_file(dir / "p.toml", "[product]\nname = \"R\"\n[install]\nfolder = \"{Windows}\\\\R\"\n"
                                         "[[files]]\nsource = \"payload\"\n[texts]\nfinish = \"F\"\n");
        BuildOptions o;
        o.project = dir / "p.toml";
        o.output = dir / "setup.exe";
        o.level = 1 + (int)(rng() % 9);
        Diag diag;
        BuildReport report;
        ASSERT_TRUE(build_setup(o, test::fake_stub(), &report, diag)) << diag.errors.front();
        Bytes setup = test::read_bytes(o.output);
        EXPECT_EQ(setup.size(), report.output_size);
        Decoded d;
        std::string why;
        ASSERT_TRUE(decode_package(setup, &d, &why)) << why;
        ASSERT_TRUE(check_image(d.image, &why)) << why;
        HeaderView h;
        ASSERT_TRUE(header_locate(d.image.data(), (unsigned)d.image.size(), &h));
        ScriptCursor c;
        script_begin(&c, h.script, d.image.data() + d.image.size());
        std::map<std::string, Bytes> got;
        FileRecord f;
        bool last = false;
        // `last` is set along with the final record, so that record is still stored before the
        // loop ends. A record that cannot be read ends it too, and the comparison below then shows
        // what is lacking.
        while (!last && script_read_file(&c, &f, &last))
            got[f.path] = Bytes(f.content, f.content + f.size);
        // Compares paths and contents at once; the order of the files in the script plays no part.
        EXPECT_TRUE(got == want);
    }
}

TEST(RoundTrip, DamagedImagesWithAValidCrcNeverUpsetTheReaders)
{
    test::TempDir dir;
    test::write_file(dir / "a.txt", "abc");
    test::write_file(dir / "b/c.txt", std::string(300, 'c'));
    test::write_bytes(dir / "s.bmp", test::small_bmp(5, 3));
    // The project has a splash, texts, files, shortcuts and a registry value, so that damage can
    // strike each of these parts of the image.
    test::write_file(dir / "p.toml", R"(
[product]
name = "P"
[install]
folder = "{Windows}\\P"
[splash]
file = "s.bmp"
[texts]
finish = "Done"
[[files]]
source = "a.txt"
[[files]]
source = "b"
[shortcuts]
group = "G"
desktop = ["a.txt"]
[[registry]]
root = "HKCU"
key = "K"
name = "N"
dword = 7
)");
    Diag diag;
    Project p = load_project(dir / "p.toml", diag);
    ASSERT_TRUE(diag.ok()) << diag.errors.front();
    Bytes image;
    ASSERT_TRUE(build_image(p, &image, diag));
    unsigned seed = std::random_device()();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    std::size_t accepted = 0;
    for (int round = 0; round < 3000; round++) {
        Bytes bad = image;
        // One round in three cuts the image to between 1 byte and its full length; the others
        // overwrite one to four bytes. About a third of those become 0, which tends to hit lengths
        // and string ends.
        if (round % 3 == 0) {
            bad.resize(1 + rng() % bad.size());
        } else {
            for (int k = 1 + (int)(rng() % 4); k > 0; k--)
                bad[rng() % bad.size()] = (std::uint8_t)(rng() % 3 == 0 ? 0 : rng());
        }
        lz::Options fast;
        fast.level = 1;
        // Packed after the damage and with the damaged size, so the package itself is sound and
        // the bad bytes get as far as the readers.
        Bytes setup =
            make_setup(test::fake_stub(), (std::uint32_t)bad.size(), lz::compress(bad.data(), bad.size(), fast));
        PackageInfo info;
        std::string why;
        // The result is a bool, so this counts the images that were accepted. A refusal is as good
        // an outcome; what the test asks is that the readers return.
        accepted += read_package_info(setup, 1252, &info, &why);
    }
    EXPECT_LT(accepted, 3000u);  // most damage is found; the rest reads without harm
}

}  // namespace
}  // namespace quorvel
