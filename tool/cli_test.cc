#include "tool/commands.h"

#include <gtest/gtest.h>

#include <sstream>

#include "common/package.h"
#include "tool/test_support.h"

namespace quorvel {
namespace {

int run(std::vector<const char *> args, std::string *out, std::string *err, bool terminal = false,
        std::vector<std::uint8_t> stub = {})
{
    std::ostringstream o, e;
    Context ctx{o, e, terminal, stub};
    args.insert(args.begin(), "quorvel");
    int code = run_command_line((int)args.size(), args.data(), ctx);
    *out = o.str();
    *err = e.str();
    return code;
}

TEST(Cli, UnknownCommandGetsDidYouMean)
{
    std::string out, err;
    EXPECT_EQ(run({"biuld", "p.toml"}, &out, &err), 2);
    EXPECT_EQ(err, "quorvel: unknown command \"biuld\"; did you mean \"build\"?\nRun \"quorvel --help\" for the commands.\n");
    EXPECT_EQ(run({"stream", "compres", "a", "b"}, &out, &err), 2);
    EXPECT_EQ(err, "quorvel: unknown command \"stream compres\"; did you mean \"stream compress\"?\n"
                   "Run \"quorvel stream --help\" for the commands.\n");
    EXPECT_EQ(run({"frobnicate"}, &out, &err), 2);
    EXPECT_EQ(err, "quorvel: unknown command \"frobnicate\"\nRun \"quorvel --help\" for the commands.\n");
}

TEST(Cli, HelpListsEveryCommandAndBuildHelpTheLevels)
{
    std::string out, err;
    EXPECT_EQ(run({"--help"}, &out, &err), 0);
    for (const char *c : {"build", "inspect", "verify", "extract", "log", "stream"})
        EXPECT_NE(out.find(std::string("  ") + c + " "), std::string::npos) << c;
    EXPECT_EQ(run({"build", "--help"}, &out, &err), 0);
    EXPECT_NE(out.find("-1 (fastest: greedy parse) .. -9 (smallest: optimal parse; the default)"), std::string::npos);
    EXPECT_NE(out.find("--stub"), std::string::npos);
    for (const char *c : {"inspect", "verify", "extract", "log"}) {
        EXPECT_EQ(run({c, "--help"}, &out, &err), 0) << c;
        EXPECT_NE(out.find("Usage:"), std::string::npos) << c;
    }
    EXPECT_EQ(run({"stream", "decompress", "--help"}, &out, &err), 0);
    EXPECT_NE(out.find("--size"), std::string::npos);
}

TEST(Cli, Version)
{
    std::string out, err;
    EXPECT_EQ(run({"--version"}, &out, &err), 0);
    EXPECT_EQ(out.rfind("quorvel ", 0), 0u);
}

TEST(Cli, UsageErrorsExitWith2)
{
    std::string out, err;
    EXPECT_EQ(run({"build"}, &out, &err), 2);
    EXPECT_EQ(run({"build", "p.toml"}, &out, &err), 2);  // no -o
    EXPECT_EQ(run({"build", "p.toml", "-o", "x", "-0"}, &out, &err), 2);
    EXPECT_EQ(run({}, &out, &err), 2);
}

TEST(Cli, ABuiltInStubOfTheWrongSizeIsRefused)
{
    std::string out, err;
    EXPECT_EQ(run({"build", "p.toml", "-o", "/nonexistent/x.exe"}, &out, &err), 1);
    EXPECT_EQ(err, "quorvel: the built-in setup program is 0 bytes long; the package format needs a setup program of "
                   "exactly " + std::to_string(STUB_SIZE) + " bytes: use the build/win/setup.exe of this version\n");
}

TEST(Cli, AProgressBarOnlyOnATerminal)
{
    test::TempDir dir;
    test::write_file(dir / "a.bin", std::string(200000, 'a'));
    test::write_file(dir / "p.toml", "[product]\nname = \"P\"\n[install]\nfolder = \"C:\\\\P\"\n[[files]]\nsource = \"a.bin\"\n");
    std::string project = (dir / "p.toml").string(), output = (dir / "o.exe").string();
    std::string out, err;
    ASSERT_EQ(run({"build", project.c_str(), "-o", output.c_str()}, &out, &err, false, test::fake_stub()), 0) << err;
    EXPECT_EQ(err, "");
    EXPECT_EQ(out.rfind("wrote " + output + "\n  files    1\n", 0), 0u) << out;
    ASSERT_EQ(run({"build", project.c_str(), "-o", output.c_str()}, &out, &err, true, test::fake_stub()), 0) << err;
    EXPECT_NE(err.find("\rcompressing ["), std::string::npos) << err;
    EXPECT_NE(err.find("] 100%"), std::string::npos) << err;
}

}  // namespace
}  // namespace quorvel
