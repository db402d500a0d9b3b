/*
 * Runs the quorvel command line inside the test process and checks its exit code and what it
 * prints on the two output streams. Each test goes through run(), which builds a Context over
 * string streams and hands it to run_command_line, so a test chooses whether a terminal is present
 * and which bytes serve as the built-in setup program. Tests that need files on disk create them
 * in their own TempDir. The codes expected here are 0 for success, 1 for a command that was
 * understood but failed, and 2 for a wrong command line.
 */
#include "tool/commands.h"

#include <gtest/gtest.h>

#include <sstream>

#include "common/package.h"
#include "tool/test_support.h"

namespace quorvel {
namespace {

// The default stub is empty, so a test that is to build successfully must pass test::fake_stub().
// Both strings are overwritten on each call, which lets a test reuse one pair for several runs.
int run(std::vector<const char *> args, std::string *out, std::string *err, bool terminal = false,
        std::vector<std::uint8_t> stub = {})
{
    std::ostringstream o, e;
    Context ctx{o, e, terminal, stub};
    // The program name takes the place of argv[0], so the tests list only what a user types after
    // it.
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
    // For a two-word command the message quotes both words, and the hint points to the help of
    // "stream" rather than to the general help.
    EXPECT_EQ(run({"stream", "compres", "a", "b"}, &out, &err), 2);
    EXPECT_EQ(err, "quorvel: unknown command \"stream compres\"; did you mean \"stream compress\"?\n"
                   "Run \"quorvel stream --help\" for the commands.\n");
    // Nothing resembles this word, so the message must leave out the suggestion instead of
    // offering a far-fetched one.
    EXPECT_EQ(run({"frobnicate"}, &out, &err), 2);
    EXPECT_EQ(err, "quorvel: unknown command \"frobnicate\"\nRun \"quorvel --help\" for the commands.\n");
}

TEST(Cli, HelpListsEveryCommandAndBuildHelpTheLevels)
{
    std::string out, err;
    EXPECT_EQ(run({"--help"}, &out, &err), 0);
    // The two spaces before the name and the one after it match a row of the command list; the
    // bare word could also be found in running text.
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

TEST(Cli, HelpAsACommand)
{
    struct Case {
        // Two spellings of one request: help is the form under test, flag the plain "COMMAND
        // --help" form whose output it must equal.
        std::vector<const char *> help, flag;
    } cases[] = {
        {{"help"}, {"--help"}},
        {{"help", "help"}, {"--help"}},
        {{"help", "build"}, {"build", "--help"}},
        {{"help", "log"}, {"log", "--help"}},
        {{"help", "stream", "decompress"}, {"stream", "decompress", "--help"}},
        {{"--help", "build"}, {"build", "--help"}},  // the flag before the command
        {{"-h", "stream", "compress"}, {"stream", "compress", "--help"}},
    };
    for (const Case &c : cases) {
        std::string out, err, want, want_err;
        EXPECT_EQ(run(c.help, &out, &err), 0) << c.help.size();
        EXPECT_EQ(run(c.flag, &want, &want_err), 0);
        EXPECT_EQ(out, want);
        // Two equally empty outputs would pass the comparison above, so the text must also look
        // like help.
        EXPECT_NE(out.find("Usage:"), std::string::npos) << out;
    }
    std::string out, err;
    EXPECT_EQ(run({"--help"}, &out, &err), 0);
    EXPECT_NE(out.find("Run \"quorvel help COMMAND\" (or \"quorvel COMMAND --help\") for a command's options."),
              std::string::npos)
        << out;
    EXPECT_EQ(run({"help", "build"}, &out, &err), 0);
    EXPECT_NE(out.find("The project file, its every key and its limits: docs/project-file.md"), std::string::npos)
        << out;
    // Asking for help on an unknown command is a usage error with the same message as running it,
    // not a fallback to the general help.
    EXPECT_EQ(run({"help", "biuld"}, &out, &err), 2);
    EXPECT_EQ(err, "quorvel: unknown command \"biuld\"; did you mean \"build\"?\nRun \"quorvel --help\" for the commands.\n");
}

TEST(Cli, AProjectFileThatIsNotUtf8IsNamedForWhatItIs)
{
    test::TempDir dir;
    struct Case {
        std::string bytes, why;
    } cases[] = {
        {"\xEF\xBB\xBF[product]\nname = \"caf\xE9\"\n",
         "byte offset 11 of line 2: E9, a sequence cut short; it looks like code page 1252 text"},
        {std::string("\xFF\xFE[\0p\0]\0", 8),
         "byte offset 0: FF, a byte that never occurs in UTF-8; byte offset 1: FE, a byte that never occurs in "
         "UTF-8; it looks like UTF-16 text"},
    };
    for (const Case &c : cases) {
        test::write_file(dir / "p.toml", c.bytes);
        std::string project = (dir / "p.toml").string(), output = (dir / "o.exe").string(), out, err;
        EXPECT_EQ(run({"build", project.c_str(), "-o", output.c_str()}, &out, &err, false, test::fake_stub()), 1);
        EXPECT_EQ(err, "error: " + project + ": the project file is not valid UTF-8 (" + c.why +
                           "); save it as UTF-8\nquorvel: " + output + " was not written\n");
    }
}

// A file name on Linux may hold any bytes; the messages give them as \xNN, never raw on
// the terminal.
TEST(Cli, MessagesEscapeTheBytesOfFileNames)
{
    test::TempDir dir;
    // The name holds an escape sequence that would colour a terminal and a lone E9 that is not
    // valid UTF-8; shown spells the same bytes as printable text.
    const std::string odd = (dir / "e\x1B[31m\xE9").string(), shown = (dir / "e\\x1B[31m\\xE9").string();
    const std::string data = (dir / "data").string();
    // The odd file serves three cases: being empty it cannot be compressed, being a regular file
    // it cannot be the folder of "/s", and since it exists "new" refuses it.
    test::write_file(odd, "");
    test::write_file(data, "abc");
    struct Case {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"stream", "compress", odd, data + ".s"},
         "quorvel: " + shown + ": is empty; the stream always carries at least one byte\n"},
        {{"stream", "compress", data, odd + "/s"},
         "quorvel: " + shown + "/s: cannot be written (Not a directory); check that the folder exists and is writable\n"},
        {{"stream", "decompress", "--size", "1", data, data + ".d"},
         "quorvel: " + data + ": the stream is damaged or decodes to more than --size\n"},
        {{"new", odd},
         "quorvel: " + shown + " already exists and is not an empty folder; quorvel new writes a new project only\n"},
    };
    for (const Case &c : cases) {
        std::vector<const char *> args;
        // The pointers refer to the strings in c.args, which outlive the call to run.
        for (const std::string &s : c.args)
            args.push_back(s.c_str());
        std::string out, err;
        EXPECT_EQ(run(args, &out, &err), 1) << c.args[0];
        EXPECT_EQ(err, c.err) << c.args[0];
    }
}

TEST(Cli, Version)
{
    std::string out, err;
    EXPECT_EQ(run({"--version"}, &out, &err), 0);
    // Only the start is compared, so the test does not change with the version number.
    EXPECT_EQ(out.rfind("quorvel ", 0), 0u);
}

TEST(Cli, UsageErrorsExitWith2)
{
    std::string out, err;
    EXPECT_EQ(run({"build"}, &out, &err), 2);
    EXPECT_EQ(run({"build", "p.toml"}, &out, &err), 2);  // no -o
    // The levels run from -1 to -9, so -0 is refused as a usage error.
    EXPECT_EQ(run({"build", "p.toml", "-o", "x", "-0"}, &out, &err), 2);
    EXPECT_EQ(run({}, &out, &err), 2);
}

TEST(Cli, ABuiltInStubOfTheWrongSizeIsRefused)
{
    std::string out, err;
    // No stub is passed, so the built-in one has 0 bytes. The message speaks of the stub alone
    // although p.toml is not created here either: the stub is checked before the project is read.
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
    // Without a terminal a successful build must leave the error stream empty, so that redirected
    // output holds no bar.
    ASSERT_EQ(run({"build", project.c_str(), "-o", output.c_str()}, &out, &err, false, test::fake_stub()), 0) << err;
    EXPECT_EQ(err, "");
    EXPECT_EQ(out.rfind("wrote " + output + "\n  files    1\n", 0), 0u) << out;
    ASSERT_EQ(run({"build", project.c_str(), "-o", output.c_str()}, &out, &err, true, test::fake_stub()), 0) << err;
    // The carriage return takes the cursor back to the start of the line, so each state of the bar
    // overwrites the one before.
    EXPECT_NE(err.find("\rcompressing ["), std::string::npos) << err;
    EXPECT_NE(err.find("] 100%"), std::string::npos) << err;
}

TEST(Cli, AnOutputOntoAnInputOfTheBuildIsRefused)
{
    test::TempDir dir;
    const std::string d = dir.path().string();
    const std::string project = d + "/p.toml";
    test::write_file(project, "[product]\nname = \"P\"\n[install]\nfolder = \"C:\\\\P\"\n"
                              "[texts]\nlicence_file = \"l.txt\"\n[splash]\nfile = \"s.bmp\"\n"
                              "[[files]]\nsource = \"bin\"\n");
    test::write_file(dir / "l.txt", "licence");
    test::write_bytes(dir / "s.bmp", test::small_bmp(4, 4));
    test::write_file(dir / "bin/a.exe", "program");
    // A second name for the same inode. No comparison of paths could tell that link.exe is the
    // packaged bin/a.exe; the device and inode numbers do.
    std::filesystem::create_hard_link(dir / "bin/a.exe", dir / "link.exe");
    struct Case {
        std::string output;
        std::string input, role;
    } cases[] = {
        {project, project, "the project file"},
        {d + "/./l.txt", d + "/l.txt", "the file that " + project + ":6: texts.licence_file names"},
        {d + "/s.bmp", d + "/s.bmp", "the file that " + project + ":8: splash.file names"},
        {d + "/bin/a.exe", d + "/bin/a.exe", "the file that " + project + ":10: files[1].source packages"},
        {d + "/link.exe", d + "/bin/a.exe", "the file that " + project + ":10: files[1].source packages"},
    };
    // The message gives the output as it was typed, such as "/./l.txt", but the input under the
    // name by which the build reads it. For the folder "bin" that is the file found inside it, and
    // for link.exe it is bin/a.exe.
    for (const Case &c : cases) {
        // The content is kept from before the run, because a refusal that came after the write
        // would print the same message over a ruined input.
        std::vector<std::uint8_t> before = test::read_bytes(c.input);
        std::string out, err;
        EXPECT_EQ(run({"build", project.c_str(), "-o", c.output.c_str()}, &out, &err, false, test::fake_stub()), 1);
        EXPECT_EQ(err, "error: " + c.output + ": is " + c.input + ", " + c.role +
                           ": an input of this build; write the setup program to another file\nquorvel: " + c.output +
                           " was not written\n");
        EXPECT_EQ(test::read_bytes(c.input), before) << c.output;
    }
    std::size_t entries = 0;
    for (auto &e : std::filesystem::recursive_directory_iterator(dir.path()))
        entries += e.is_regular_file();
    // The five are p.toml, l.txt, s.bmp, bin/a.exe and link.exe.
    EXPECT_EQ(entries, 5u);  // no temporary file left beside any of them
    // The setup program given with --stub is an input too.
    test::write_bytes(dir / "stub.exe", test::fake_stub());
    std::string out, err, stub = d + "/stub.exe";
    // run() gets no stub here, yet its size is not complained of: the file given with --stub is
    // used in place of the empty built-in one.
    EXPECT_EQ(run({"build", project.c_str(), "-o", stub.c_str(), "--stub", stub.c_str()}, &out, &err), 1);
    EXPECT_EQ(err, "error: " + stub + ": is " + stub + ", the setup program given with --stub: an input of this "
                   "build; write the setup program to another file\nquorvel: " + stub + " was not written\n");
    EXPECT_EQ(test::read_bytes(stub), test::fake_stub());
    std::filesystem::remove(dir / "stub.exe");
    // The picture of setup's own icon is an input too.
    const std::string icon_project = d + "/icon.toml";
    test::write_file(icon_project, "[product]\nname = \"P\"\nsetup_icon = \"s.bmp\"\n[install]\nfolder = \"C:\\\\P\"\n"
                                   "[[files]]\nsource = \"bin\"\n");
    std::string output = d + "/s.bmp";
    EXPECT_EQ(run({"build", icon_project.c_str(), "-o", output.c_str()}, &out, &err, false, test::fake_stub()), 1);
    EXPECT_EQ(err, "error: " + output + ": is " + output + ", the file that " + icon_project +
                       ":3: product.setup_icon names: an input of this build; write the setup program to another "
                       "file\nquorvel: " + output + " was not written\n");
    // An earlier output is no input: it is replaced.
    test::write_file(dir / "setup.exe", "old");
    output = d + "/setup.exe";
    EXPECT_EQ(run({"build", project.c_str(), "-o", output.c_str()}, &out, &err, false, test::fake_stub()), 0) << err;
    // The package follows the stub, so a real result is longer than STUB_SIZE; the three bytes of
    // "old" would fail this.
    EXPECT_GT(test::read_bytes(output).size(), (std::size_t)STUB_SIZE);
}

}  // namespace
}  // namespace quorvel
