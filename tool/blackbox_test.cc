// The built tool run as a user runs it, on real outputs: the demo product, a signed copy,
// crafted packages, an installed Uninstall.exe with its log.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <random>
#include <sstream>

#include "common/uninstall_log.h"
#include "setup/startup/crc32.h"
#include "common/package.h"
#include "tool/container.h"
#include "tool/icon.h"
#include "tool/json.h"
#include "tool/sha256.h"
#include "tool/test_support.h"
#include "lz.h"

namespace fs = std::filesystem;

namespace quorvel {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::run;
using test::TempDir;

// The path is set by the build through QV_TOOL_EXE, so the tests start the program itself and see
// only its exit code, output and files.
const std::string kTool = QV_TOOL_EXE;

// Single quotes keep spaces and backslashes in a path from being read by the shell; the path must
// not hold a single quote itself, which would end the quoting early.
std::string q(const fs::path &p) { return "'" + p.string() + "'"; }

// Returns what the tool printed, from which summary_sha takes the digest. `extra` goes to the
// shell unquoted, so it may hold several options, and a path in it must already have gone through
// q.
std::string build_demo(const fs::path &out, const std::string &extra = "")
{
    std::string stdout_text, err;
    // The check is an EXPECT because an ASSERT cannot be used in a function that returns a value.
    // After a failed build the test therefore goes on, and its next read or command on `out` fails
    // too.
    int code = run(kTool + " build " + q(QV_DEMO_PROJECT) + " -o " + q(out) + " " + extra, &stdout_text, &err);
    EXPECT_EQ(code, 0) << err;
    return stdout_text;
}

// A --json output as a document, checking on the way that it is laid out as the tool
// writes every document (so a test of the values also holds the layout); a null document
// when it does not parse.
ordered_json parse_document(const std::string &out)
{
    // The last argument turns exceptions off: malformed text comes back as a discarded value,
    // which is told apart from a document that is really null.
    ordered_json doc = ordered_json::parse(out, nullptr, false);
    if (doc.is_discarded()) {
        ADD_FAILURE() << "not JSON:\n" << out;
        return ordered_json();
    }
    // The document is printed again with the tool's own writer and compared byte for byte. This
    // works only because ordered_json keeps the members in the order they were read; a sorting
    // type would fail on a correct output.
    std::ostringstream again;
    print_json(doc, again);
    EXPECT_EQ(out, again.str());
    return doc;
}

// Whether `list` holds an object with at least the members of `want`.
bool has_element(const ordered_json &list, const ordered_json &want)
{
    // Each element is tried in turn, and one must match on its own: members spread over two
    // elements do not count. A null `list`, such as a missing section gives, has no elements and
    // so returns false.
    for (const ordered_json &e : list) {
        bool all = e.is_object();
        // The lookup is guarded by contains, because reading a missing key of a const object is
        // not allowed. Only the members of `want` are walked, so {"path": "a", "size": 1} matches
        // a `want` of {"path": "a"}.
        for (auto m = want.begin(); all && m != want.end(); ++m)
            all = e.contains(m.key()) && e[m.key()] == m.value();
        if (all)
            return true;
    }
    return false;
}

// Takes the 64 hex digits behind the label in the build summary. The label is 9 characters long
// (six of name, three spaces), hence the + 9. A summary without it gives an empty string, which
// the caller's length check catches.
std::string summary_sha(const std::string &summary)
{
    std::size_t at = summary.find("sha256   ");
    return at == std::string::npos ? "" : summary.substr(at + 9, 64);
}

// Holds that a build depends on nothing but its input: no clock, output name or temporary path may
// reach the file. The printed digest is also checked against one computed here from the bytes on
// disk.
TEST(BlackBox, TwoBuildsOfTheDemoAreIdentical)
{
    TempDir dir;
    std::string a = build_demo(dir / "a.exe"), b = build_demo(dir / "b.exe");
    // Without this length check, two summaries that both lack a digest would compare equal as
    // empty strings.
    ASSERT_EQ(summary_sha(a).size(), 64u) << a;
    EXPECT_EQ(summary_sha(a), summary_sha(b));
    Bytes fa = test::read_bytes(dir / "a.exe");
    EXPECT_EQ(fa, test::read_bytes(dir / "b.exe"));
    EXPECT_EQ(sha256_hex(fa), summary_sha(a));
    EXPECT_NE(a.find("  files    7\n"), std::string::npos) << a;
    // The build pads its file to a multiple of 8. ASignedSetupStillReads relies on this when it
    // expects the signer to add no padding of its own.
    EXPECT_EQ(fa.size() % 8, 0u);
}

// Takes one good file and damages it in two ways, one that the checksum finds and one that the
// length alone gives away.
TEST(BlackBox, VerifyAcceptsTheDemoAndNamesDamage)
{
    TempDir dir;
    build_demo(dir / "d.exe");
    std::string out, err;
    EXPECT_EQ(run(kTool + " verify " + q(dir / "d.exe"), &out, &err), 0) << err;
    EXPECT_NE(out.find(": ok (CRC-32 "), std::string::npos) << out;

    Bytes bytes = test::read_bytes(dir / "d.exe");
    // The index is the middle of the package: with a stub of S bytes and a package of P, (S + P) /
    // 2 + S / 2 is S + P / 2. Flipping a bit there leaves the stub and the length as they were, so
    // only the CRC-32 can tell.
    bytes[bytes.size() / 2 + STUB_SIZE / 2] ^= 0x10;
    test::write_bytes(dir / "bad.exe", bytes);
    EXPECT_EQ(run(kTool + " verify " + q(dir / "bad.exe"), &out, &err), 1);
    EXPECT_NE(err.find("CRC-32 mismatch (stored "), std::string::npos) << err;

    // Exactly the stub and not one byte behind it. The bit flipped above lies past this cut, so
    // the length is the only thing wrong with the file.
    test::write_bytes(dir / "short.exe", Bytes(bytes.begin(), bytes.begin() + STUB_SIZE));
    EXPECT_EQ(run(kTool + " verify " + q(dir / "short.exe"), &out, &err), 1);
    EXPECT_NE(err.find("too short to hold a package"), std::string::npos) << err;
}

// Reads the same setup program as text and as JSON, so that a section dropped from either output
// is noticed.
TEST(BlackBox, InspectShowsEverySection)
{
    TempDir dir;
    build_demo(dir / "d.exe");
    std::string out, err;
    ASSERT_EQ(run(kTool + " inspect " + q(dir / "d.exe"), &out, &err), 0) << err;
    // Each entry is looked for on its own, so the list does not hold the order of the sections. An
    // entry with line breaks in it does hold that its lines follow each other, as with the
    // shortcuts heading, its group and the first program.
    for (const char *want : {"  splash        240 x 135, ", "  banner        492 x 60, ", "right (x 0)",
                             "  product       \"Quorvel Demo\"", "  folder        \"{ProgramFiles}\\Quorvel Demo\"",
                             "  systems       all", "files (7, ", "  docs\\guide\\first-steps.txt\n",
                             "shortcuts (8)\n  group        Quorvel Demo\n  programs     bin\\demo.cmd\n",
                             "  programs     Uninstall.exe\n",
                             "  HKLM\\Software\\Quorvel Demo  \"InstallDir\" = \"<SetupPath>\"\n",
                             "  HKCU\\Software\\Classes\\.qvdemo  (key only)\n",
                             "\"EstimatedSize\" = dword ", "  restart       no (flag 0)\n"})
        EXPECT_NE(out.find(want), std::string::npos) << want << "\n" << out;
    ASSERT_EQ(run(kTool + " inspect --json " + q(dir / "d.exe"), &out, &err), 0) << err;
    ordered_json doc = parse_document(out);
    // Stops here when the output did not parse: indexing by name is for objects. On an object a
    // missing member reads as null, so the checks below then fail without throwing.
    ASSERT_TRUE(doc.is_object()) << out;
    EXPECT_EQ(doc["product"], "Quorvel Demo");
    EXPECT_TRUE(has_element(doc["files"], {{"path", "docs\\manual.txt"}})) << out;
    EXPECT_TRUE(has_element(doc["shortcuts"], {{"kind", "quicklaunch"}})) << out;
    EXPECT_TRUE(has_element(doc["registry"], {{"root", "HKCU"}, {"key", "Software\\Classes\\.qvdemo"}, {"type", "key only"}}))
        << out;
    EXPECT_EQ(doc["restart"], false);
}

// The preview skips lines that are empty or hold only blanks, keeps the indent of the line it
// shows, and adds dots only when more text follows. The third case has just empty lines behind its
// text and so gets none.
TEST(BlackBox, InspectPreviewsTheLicenceFromItsFirstLineOfText)
{
    struct Case {
        const char *licence, *preview;
    } cases[] = {
        {"Terms\n\nMore", "\"Terms ...\""},
        {"\n\r\n  \t\nTerms of use\nMore", "\"Terms of use ...\""},
        {"\n\nOnly line\n\n", "\"Only line\""},
        {"  indented\n", "\"  indented\""},
    };
    TempDir dir;
    test::write_file(dir / "a.txt", "a");
    // The path passes through two levels of escaping: "C:\\\\P" in this source is C:\\P in the
    // TOML file, which reads as C:\P.
    test::write_file(dir / "p.toml", "[product]\nname = \"P\"\n[install]\nfolder = \"C:\\\\P\"\n[texts]\n"
                                     "licence_file = \"l.txt\"\n[[files]]\nsource = \"a.txt\"\n");
    // The project stays the same and only l.txt changes, so each round builds over the setup
    // program of the round before.
    for (const Case &c : cases) {
        test::write_file(dir / "l.txt", c.licence);
        std::string out, err;
        ASSERT_EQ(run(kTool + " build " + q(dir / "p.toml") + " -o " + q(dir / "s.exe"), &out, &err), 0) << err;
        ASSERT_EQ(run(kTool + " inspect " + q(dir / "s.exe"), &out, &err), 0) << err;
        // The line break behind the preview is part of the search; without it, a preview that
        // wrongly ended in more text would still match.
        EXPECT_NE(out.find(std::string(" bytes: ") + c.preview + "\n"), std::string::npos) << c.licence << "\n" << out;
    }
}

// Compares from the source side: each file under payload must come out with the same relative path
// and the same bytes.
TEST(BlackBox, ExtractWritesThePackagedFiles)
{
    TempDir dir;
    build_demo(dir / "d.exe");
    std::string out, err;
    ASSERT_EQ(run(kTool + " extract " + q(dir / "d.exe") + " -d " + q(dir / "x"), &out, &err), 0) << err;
    std::size_t n = 0;
    for (const fs::directory_entry &e : fs::recursive_directory_iterator(fs::path(QV_DEMO_SRC) / "payload")) {
        // The recursive walk also yields the folders, which have no bytes to compare and must not
        // be counted.
        if (!e.is_regular_file())
            continue;
        fs::path rel = e.path().lexically_relative(fs::path(QV_DEMO_SRC) / "payload");
        EXPECT_EQ(test::read_bytes(dir / "x" / rel), test::read_bytes(e.path())) << rel;
        n++;
    }
    // The licence lies beside payload and not in it, so the loop above does not reach it. It is
    // packaged under docs.
    EXPECT_EQ(test::read_bytes(dir / "x/docs/licence.txt"), test::read_bytes(fs::path(QV_DEMO_SRC) / "licence.txt"));
    // Six files from payload and the licence make the 7 that the build summary and inspect report.
    // The count fails when a file is added to the demo without being looked at here.
    EXPECT_EQ(n + 1, 7u);
}

// A package whose file record tries to leave the target folder.
Bytes setup_with_path(const std::string &path)
{
    // The image is laid out by hand, since the tool's own build would start from real source
    // files. It holds two file records: ok.txt with the two bytes "ok", then `path` with the
    // single byte "x". The order matters to the tests, which look whether the harmless first file
    // is left behind when the second is refused.
    Bytes b(8, 0);
    b.push_back(1);
    b.insert(b.end(), 12, 0);
    // Each text ends in a zero byte, an empty one being the zero byte alone. The fifth literal is
    // split because \x41 directly before a C would be read as one longer hex escape.
    for (const std::string &s : {std::string("T"), std::string("P"), std::string(), std::string(),
                                 std::string("\x41" "C:\\P"), std::string("ok.txt")}) {
        b.insert(b.end(), s.begin(), s.end());
        b.push_back(0);
    }
    // The count stands before the content, low byte first: 2, 0, 0, 0 and then the two bytes of
    // ok.txt.
    Bytes rest = {2, 0, 0, 0, 'o', 'k'};
    b.insert(b.end(), rest.begin(), rest.end());
    b.insert(b.end(), path.begin(), path.end());
    b.push_back(0);
    Bytes tail = {1, 0, 0, 0, 'x', 0, 0, 'O', 'K', 0, 0};
    b.insert(b.end(), tail.begin(), tail.end());
    // The length given is that of the unpacked image, taken before compression. make_setup gets a
    // package that is sound as such, so that a refusal comes from the path and not from a damaged
    // stream.
    return make_setup(test::fake_stub(), (std::uint32_t)b.size(), lz::compress(b.data(), b.size()));
}

// Tries a path that climbs directly, one that climbs after going down, one from the root, one with
// a drive, and one with an empty part in its middle.
TEST(BlackBox, ExtractRefusesPathsThatLeaveTheFolder)
{
    for (const char *path : {"..\\evil.txt", "sub\\..\\..\\evil.txt", "\\evil.txt", "C:\\evil.txt", "a\\\\b"}) {
        SCOPED_TRACE(path);
        // A fresh folder for each path, so that a file left by one case cannot hide or fake the
        // result of the next.
        TempDir dir;
        test::write_bytes(dir / "s.exe", setup_with_path(path));
        std::string out, err;
        // The target is two levels down so that an escape stays inside the temporary folder: from
        // x/y, "..\evil.txt" and "sub\..\..\evil.txt" would both land in x/evil.txt, which is
        // looked for below.
        EXPECT_EQ(run(kTool + " extract " + q(dir / "s.exe") + " -d " + q(dir / "x/y"), &out, &err), 1);
        EXPECT_NE(err.find("nothing was written"), std::string::npos) << err;
        // ok.txt has a harmless path and comes first in the package, yet it must not be there
        // either: one bad path refuses the whole extraction.
        EXPECT_FALSE(fs::exists(dir / "x/y/ok.txt"));
        EXPECT_FALSE(fs::exists(dir / "x/evil.txt"));
        EXPECT_FALSE(fs::exists(dir / "evil.txt"));
    }
    // A link inside the target folder is not followed out of it.
    TempDir dir;
    // This path is harmless as text. Only the link made below, which turns x/sub into the folder
    // outside, would carry the file out, so a check of the path alone would not find it.
    test::write_bytes(dir / "s.exe", setup_with_path("sub\\f.txt"));
    fs::create_directories(dir / "x");
    fs::create_directories(dir / "outside");
    fs::create_directory_symlink(dir / "outside", dir / "x/sub");
    std::string out, err;
    EXPECT_EQ(run(kTool + " extract " + q(dir / "s.exe") + " -d " + q(dir / "x"), &out, &err), 1);
    EXPECT_FALSE(fs::exists(dir / "outside/f.txt"));
}

// 31 bytes of package with a valid CRC-32 that unpack to one file record whose path is
// a million "a\" folders deep (2,000,001 bytes).
const char kDeepPathPackage[] = "1352f731a5841e0000a60143019411dc0a615c02fdd5757ff47078e11d8000";

// Turns each pair of hex digits into one byte: "13" becomes 0x13, which is 19. A single digit left
// at the end is dropped, and a pair that does not start with a hex digit makes std::stoi throw.
Bytes from_hex(const std::string &hex)
{
    Bytes b;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        b.push_back((std::uint8_t)std::stoi(hex.substr(i, 2), nullptr, 16));
    return b;
}

// The package is short and its checksum is right, so only the length of the unpacked path speaks
// against it. All three reading commands must refuse it, and with the same reason.
TEST(BlackBox, APathSetupCouldNeverCreateIsRefusedWithItsReason)
{
    TempDir dir;
    // The real setup program goes in front, so the file as a whole is what a user could be handed.
    Bytes setup = test::read_bytes(QV_SETUP_EXE);
    Bytes package = from_hex(kDeepPathPackage);
    setup.insert(setup.end(), package.begin(), package.end());
    test::write_bytes(dir / "deep.exe", setup);
    for (const char *command : {"verify", "inspect", "extract"}) {
        SCOPED_TRACE(command);
        std::string out, err;
        // extract alone needs a target folder; without one it would stop over its arguments before
        // it looked at the package.
        std::string extra = std::string(command) == "extract" ? " -d " + q(dir / "x") : "";
        EXPECT_EQ(run(kTool + " " + command + " " + q(dir / "deep.exe") + extra, &out, &err), 1);
        EXPECT_NE(err.find("the file path \"a\\a\\a"), std::string::npos) << err;
        EXPECT_NE(err.find("is 2000001 bytes long; setup could never create it"), std::string::npos) << err;
        // The message has to shorten the path: quoted in full it would be two million bytes long.
        EXPECT_LT(err.size(), 400u);
        EXPECT_FALSE(fs::exists(dir / "x"));
    }
}

// A refusal half-way through the files (here the second packaged path runs through the
// first, which is a file) takes back every folder and file the extraction made.
TEST(BlackBox, ExtractThatFailsLeavesNothingBehind)
{
    TempDir dir;
    // The first record writes ok.txt as a file, and the second then needs a folder of that name.
    // The clash shows only once ok.txt is on disk, so the tool has something to take back.
    test::write_bytes(dir / "s.exe", setup_with_path("ok.txt\\inner.txt"));
    std::string out, err;
    EXPECT_EQ(run(kTool + " extract " + q(dir / "s.exe") + " -d " + q(dir / "x/y"), &out, &err), 1);
    EXPECT_NE(err.find("exists and is no folder"), std::string::npos) << err;
    // Neither x nor x/y was there before the command. Testing for the outer one holds that the
    // folders leading to the target are removed too.
    EXPECT_FALSE(fs::exists(dir / "x"));
    EXPECT_EQ(out, "");
    // A target folder that was there before stays, and so does what it held.
    fs::create_directories(dir / "x");
    // Now the target exists and holds a file that is not the package's, which the clean-up must
    // tell from its own.
    test::write_bytes(dir / "x/mine.txt", {1});
    EXPECT_EQ(run(kTool + " extract " + q(dir / "s.exe") + " -d " + q(dir / "x"), &out, &err), 1);
    // Exactly one entry is left. With the check for mine.txt below, this shows that ok.txt is gone
    // and nothing else was taken along.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "x"), fs::directory_iterator()), 1);
    EXPECT_TRUE(fs::exists(dir / "x/mine.txt"));
}

// build/win/Uninstall.exe with a log behind it, as setup writes it into the install directory.
// `more_registry` adds records behind the three of the registry list.
void make_installed_uninstaller(Bytes *file, const std::function<void(LogWriter &)> &more_registry = nullptr)
{
    // A failed ASSERT returns from this function only, which is why it gives its result through
    // `file` and why callers wrap it in ASSERT_NO_FATAL_FAILURE. *file is not assigned until the
    // log is finished.
    Bytes uninstaller = test::read_bytes(QV_UNINSTALL_EXE);
    ASSERT_GE(uninstaller.size(), (std::size_t)UNINSTALLER_SIZE);
    // The log has to start at exactly UNINSTALLER_SIZE, so whatever the built file holds beyond
    // that is cut off.
    uninstaller.resize(UNINSTALLER_SIZE);
    Bytes buffer(4096);
    LogWriter w;
    log_writer_init(&w, buffer.data(), (unsigned)buffer.size());
    // The order of the calls is the format: product, install directory, the files and the end of
    // their list, then the group folder, its links and the end of that list, then the registry
    // records.
    ASSERT_TRUE(log_append_string(&w, "Quorvel Demo"));
    ASSERT_TRUE(log_append_string(&w, "C:\\Program Files\\Quorvel Demo"));
    ASSERT_TRUE(log_append_string(&w, "bin\\demo.cmd"));
    // The mixed case is deliberate input: the log command prints the help index for this file in
    // lower case, as docs\guide.gid.
    ASSERT_TRUE(log_append_string(&w, "Docs\\Guide.HLP"));
    ASSERT_TRUE(log_append_string(&w, "readme.txt"));
    // A file named hlp with no dot. It must not be taken for a help file, and the expected output
    // lists no index for it.
    ASSERT_TRUE(log_append_string(&w, "hlp"));
    ASSERT_TRUE(log_close_list(&w));
    ASSERT_TRUE(log_append_string(&w, "C:\\Start\\Programs\\Quorvel Demo"));
    ASSERT_TRUE(log_append_string(&w, "C:\\Start\\Programs\\Quorvel Demo\\demo.lnk"));
    ASSERT_TRUE(log_close_list(&w));
    // 0x80000002 is the predefined handle of HKEY_LOCAL_MACHINE and 0x80000001 that of
    // HKEY_CURRENT_USER. The three records cover a created key with a named value, an opened key
    // with its default value, and an opened key with none.
    ASSERT_TRUE(log_begin_registry(&w, LOG_KEY_CREATED, 0x80000002u, "Software\\Quorvel Demo"));
    ASSERT_TRUE(log_append_value_name(&w, "InstallDir"));
    ASSERT_TRUE(log_end_registry(&w));
    ASSERT_TRUE(log_begin_registry(&w, LOG_KEY_OPENED, 0x80000001u, "Software\\Quorvel Demo"));
    ASSERT_TRUE(log_append_default_marker(&w));
    ASSERT_TRUE(log_end_registry(&w));
    ASSERT_TRUE(log_begin_registry(&w, LOG_KEY_OPENED, 0x80000002u, "Software\\Other"));
    ASSERT_TRUE(log_end_registry(&w));
    if (more_registry)
        more_registry(w);
    ASSERT_TRUE(log_finish(&w));
    *file = uninstaller;
    // Only the first w.cursor bytes of the 4096 hold the log. The unused rest must stay out, as
    // readers take everything behind the uninstaller for the log.
    file->insert(file->end(), buffer.begin(), buffer.begin() + w.cursor);
}

// Compares the complete output in both forms, so that a line or member added, dropped or moved
// shows up here.
TEST(BlackBox, LogPrintsWhatTheUninstallerRemoves)
{
    Bytes file;
    ASSERT_NO_FATAL_FAILURE(make_installed_uninstaller(&file));
    // The program without its log, kept for the last check of this test.
    Bytes uninstaller(file.begin(), file.begin() + UNINSTALLER_SIZE);
    TempDir dir;
    test::write_bytes(dir / "Uninstall.exe", file);
    std::string out, err;
    ASSERT_EQ(run(kTool + " log " + q(dir / "Uninstall.exe"), &out, &err), 0) << err;
    // The wording follows the kind of record: a created key goes after its value, an opened key
    // stays and loses only what setup wrote into it, and one with no value written loses nothing.
    EXPECT_EQ(out,
              "product        Quorvel Demo\n"
              "install dir    C:\\Program Files\\Quorvel Demo\n"
              "files (4), relative to the install directory, with their folders when empty:\n"
              "  bin\\demo.cmd\n"
              "  Docs\\Guide.HLP\n"
              "  docs\\guide.gid (its help index, when present)\n"
              "  readme.txt\n"
              "  hlp\n"
              "then Uninstall.exe and the install directory when empty\n"
              "shortcuts (1):\n"
              "  C:\\Start\\Programs\\Quorvel Demo\\demo.lnk\n"
              "group folder   C:\\Start\\Programs\\Quorvel Demo (when empty)\n"
              "registry (3):\n"
              "  HKLM\\Software\\Quorvel Demo: value \"InstallDir\", then the key (setup created it)\n"
              "  HKCU\\Software\\Quorvel Demo: the default value\n"
              "  HKLM\\Software\\Other: nothing (the key existed before)\n"
              "uninstall key  HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quorvel Demo\n");
    ASSERT_EQ(run(kTool + " log --json " + q(dir / "Uninstall.exe"), &out, &err), 0) << err;
    // The JSON carries the same facts without the prose: help_index is null for the files that are
    // no help files, and value is null where a record names none. log_size is the length behind
    // the uninstaller, computed from the file and not written down as a number.
    EXPECT_EQ(parse_document(out),
              ordered_json({{"product", "Quorvel Demo"},
                            {"install_dir", "C:\\Program Files\\Quorvel Demo"},
                            {"files", ordered_json::array({{{"path", "bin\\demo.cmd"}, {"help_index", nullptr}},
                                                           {{"path", "Docs\\Guide.HLP"}, {"help_index", "docs\\guide.gid"}},
                                                           {{"path", "readme.txt"}, {"help_index", nullptr}},
                                                           {{"path", "hlp"}, {"help_index", nullptr}}})},
                            {"group", "C:\\Start\\Programs\\Quorvel Demo"},
                            {"links", {"C:\\Start\\Programs\\Quorvel Demo\\demo.lnk"}},
                            {"registry", ordered_json::array({{{"disposition", "created"},
                                                               {"root", "HKLM"},
                                                               {"key", "Software\\Quorvel Demo"},
                                                               {"value", "InstallDir"}},
                                                              {{"disposition", "opened"},
                                                               {"root", "HKCU"},
                                                               {"key", "Software\\Quorvel Demo"},
                                                               {"value", "(default)"}},
                                                              {{"disposition", "opened"},
                                                               {"root", "HKLM"},
                                                               {"key", "Software\\Other"},
                                                               {"value", nullptr}}})},
                            {"uninstall_key", "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quorvel Demo"},
                            {"log_size", file.size() - UNINSTALLER_SIZE}}))
        << out;

    // Cut inside its lists, the log is refused at every length.
    for (std::size_t cut = UNINSTALLER_SIZE; cut < file.size(); cut += 7) {
        // The first round keeps no log byte at all, the next ones 7, 14 and so on, so the cuts
        // fall at changing places inside the texts, list ends and records.
        test::write_bytes(dir / "cut.exe", Bytes(file.begin(), file.begin() + (long)cut));
        EXPECT_EQ(run(kTool + " log " + q(dir / "cut.exe"), &out, &err), 1) << cut;
    }
    // Just the program, with nothing behind it. The message names the length of the file and the
    // place where a log would begin, which are the same number here.
    test::write_bytes(dir / "plain.exe", uninstaller);
    EXPECT_EQ(run(kTool + " log " + q(dir / "plain.exe"), &out, &err), 1);
    EXPECT_EQ(err, "quorvel: " + (dir / "plain.exe").string() + ": it is 8704 bytes long and holds no uninstall log "
                   "(the log starts at byte 8704)\n");
}

// The log command compares each opened key with the records before it. A key that record 1 created
// is not described as one that existed before, since removing record 1's key removes it too.
TEST(BlackBox, LogNamesAKeyThatAnEarlierRecordCreated)
{
    // The key of the first record again, which setup found open because it had created it.
    Bytes file;
    // These become records 4 to 6. The first spells the key in other letters, as registry key
    // names ignore case; the second adds no value; the third has the path of record 3 under the
    // other root and so must not be tied to any earlier record.
    ASSERT_NO_FATAL_FAILURE(make_installed_uninstaller(&file, [](LogWriter &w) {
        EXPECT_TRUE(log_begin_registry(&w, LOG_KEY_OPENED, 0x80000002u, "SOFTWARE\\Quorvel Demo"));
        EXPECT_TRUE(log_append_value_name(&w, "Version"));
        EXPECT_TRUE(log_end_registry(&w));
        EXPECT_TRUE(log_begin_registry(&w, LOG_KEY_OPENED, 0x80000002u, "Software\\Quorvel Demo"));
        EXPECT_TRUE(log_end_registry(&w));
        EXPECT_TRUE(log_begin_registry(&w, LOG_KEY_OPENED, 0x80000001u, "Software\\Other"));  // another root
        EXPECT_TRUE(log_end_registry(&w));
    }));
    TempDir dir;
    test::write_bytes(dir / "Uninstall.exe", file);
    std::string out, err;
    ASSERT_EQ(run(kTool + " log " + q(dir / "Uninstall.exe"), &out, &err), 0) << err;
    // Only the registry section is cut out, from its heading up to the line of the uninstall key;
    // the rest is held by LogPrintsWhatTheUninstallerRemoves.
    std::size_t from = out.find("registry (6):\n"), to = out.find("uninstall key  ");
    ASSERT_NE(from, std::string::npos) << out;
    // Record 2 shares its path with the key of record 1 but lies under HKCU, so it too is
    // described as a key of its own.
    EXPECT_EQ(out.substr(from, to - from),
              "registry (6):\n"
              "  HKLM\\Software\\Quorvel Demo: value \"InstallDir\", then the key (setup created it)\n"
              "  HKCU\\Software\\Quorvel Demo: the default value\n"
              "  HKLM\\Software\\Other: nothing (the key existed before)\n"
              "  HKLM\\SOFTWARE\\Quorvel Demo: value \"Version\" (setup created the key, in record 1, which removes it)\n"
              "  HKLM\\Software\\Quorvel Demo: nothing more (setup created the key, in record 1, which removes it)\n"
              "  HKCU\\Software\\Other: nothing (the key existed before)\n");
}

// Hands each command a file of the wrong kind. The message must say what the file is and which
// command reads it, not merely that it cannot be read.
TEST(BlackBox, TheReadingCommandsSayWhatAFileIs)
{
    TempDir dir;
    build_demo(dir / "setup.exe");
    Bytes uninstaller;
    ASSERT_NO_FATAL_FAILURE(make_installed_uninstaller(&uninstaller));
    test::write_bytes(dir / "Uninstall.exe", uninstaller);
    // At 30000 bytes the text is longer than an uninstaller, so it cannot be turned down for its
    // length; it has to be recognised by its content.
    test::write_file(dir / "notes.txt", std::string(30000, 'n'));
    std::string out, err;
    const std::string setup = (dir / "setup.exe").string(), uninstall = (dir / "Uninstall.exe").string();
    EXPECT_EQ(run(kTool + " log " + q(setup), &out, &err), 1);
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "quorvel: " + setup + ": is a Quorvel setup program, not an installed Uninstall.exe; run `quorvel "
                   "inspect`\n");
    EXPECT_EQ(run(kTool + " log " + q(dir / "notes.txt"), &out, &err), 1);
    EXPECT_EQ(err, "quorvel: " + (dir / "notes.txt").string() + ": is not an installed Quorvel Uninstall.exe: it is not "
                   "a Windows program\n");
    // The three commands share this text but not its start: verify begins with the path itself,
    // inspect and extract with the name of the tool. That is why the prefix is added below and is
    // not part of the constant.
    const std::string not_setup = ": is an installed Quorvel Uninstall.exe, not a setup program; run `quorvel log`\n";
    EXPECT_EQ(run(kTool + " verify " + q(uninstall), &out, &err), 1);
    EXPECT_EQ(err, uninstall + not_setup);
    EXPECT_EQ(run(kTool + " inspect " + q(uninstall), &out, &err), 1);
    EXPECT_EQ(err, "quorvel: " + uninstall + not_setup);
    EXPECT_EQ(run(kTool + " extract " + q(uninstall) + " -d " + q(dir / "x"), &out, &err), 1);
    EXPECT_EQ(err, "quorvel: " + uninstall + not_setup);
    // The refusal comes before the target folder is made.
    EXPECT_FALSE(fs::exists(dir / "x"));
}

// The log holds its texts in the code page that setup ran in; --json gives them as UTF-8,
// converted from the --code-page that the user names. (A log with bytes that the code page
// does not define is refused as no log of setup's: file_kind_test.)
TEST(BlackBox, LogJsonGivesTheTextsInUtf8)
{
    // In code page 1252, E9 is U+00E9 and 80 the euro sign, which take two and three bytes in
    // UTF-8; the quotes and the backslash also have to survive JSON escaping. In 1251, C6 is
    // U+0416. In 932 two bytes make one character, and the last of them, 7B, would be a brace if
    // the bytes were read one at a time.
    struct Case {
        int code_page;
        const char *bytes, *utf8;
    } cases[] = {
        {1252, "Caf\xE9 \x80 \"q\" \\", "Caf\xC3\xA9 \xE2\x82\xAC \"q\" \\"},
        {1251, "\xC6", "\xD0\x96"},
        {932, "\x93\xFA\x96\x7B", "\xE6\x97\xA5\xE6\x9C\xAC"},
    };
    Bytes uninstaller = test::read_bytes(QV_UNINSTALL_EXE);
    ASSERT_GE(uninstaller.size(), (std::size_t)UNINSTALLER_SIZE);
    uninstaller.resize(UNINSTALLER_SIZE);
    TempDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bytes);
        Bytes buffer(256);
        LogWriter w;
        log_writer_init(&w, buffer.data(), (unsigned)buffer.size());
        // The shortest log that is complete: a product, an install directory, no files, an empty
        // group with no links, and no registry records. The chain stops at the first append that
        // fails, so nothing is written behind a failure.
        ASSERT_TRUE(log_append_string(&w, c.bytes) && log_append_string(&w, "C:\\P") && log_close_list(&w) &&
                    log_append_string(&w, "") && log_close_list(&w) && log_finish(&w));
        // Each round starts from the bare uninstaller again; appending to the last file would put
        // two logs behind it.
        Bytes file = uninstaller;
        file.insert(file.end(), buffer.begin(), buffer.begin() + w.cursor);
        test::write_bytes(dir / "Uninstall.exe", file);
        std::string out, err;
        ASSERT_EQ(run(kTool + " log --json --code-page " + std::to_string(c.code_page) + " " + q(dir / "Uninstall.exe"),
                      &out, &err),
                  0)
            << err;
        ordered_json doc = parse_document(out);
        EXPECT_EQ(doc["product"], c.utf8);
        // The key is made from the product name, so it must go through the same conversion and not
        // appear with the raw bytes.
        EXPECT_EQ(doc["uninstall_key"],
                  std::string("HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\") + c.utf8);
    }
}

// Either macro may be empty or hold NOTFOUND in place of a path. In both cases the signing tests
// are skipped, because a missing tool says nothing about Quorvel.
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
    // The key and the certificate are made by one command, so the presence of the certificate
    // stands for both, and a second call with the same folder signs with the same pair.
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

// The demo is already padded to a multiple of 8, so this is the simple case, where the certificate
// table follows the package directly.
TEST(BlackBox, ASignedSetupStillReads)
{
    if (!have_signing_tools())
        GTEST_SKIP() << "osslsigncode or openssl is missing (make deps installs them)";
    TempDir dir;
    build_demo(dir / "d.exe");
    ASSERT_NO_FATAL_FAILURE(sign_with_throwaway_certificate(dir, dir / "d.exe", dir / "signed.exe"));
    std::string out, err;
    // Both files are compared from STUB_SIZE on, because signing does change the part before it:
    // the PE header there holds the checksum and the entry that points to the certificate table.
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
    // The padded demo only supplies the stub and the image; a file without padding is then put
    // together from them by hand.
    Bytes demo = test::read_bytes(dir / "d.exe");
    Decoded d;
    std::string why;
    ASSERT_TRUE(decode_package(demo, &d, &why)) << why;
    // The same image packed again, behind the same stub, with no padding; of the levels,
    // the first whose stream leaves the file off a multiple of 8.
    Bytes file;
    // An empty file has size 0, which is a multiple of 8, so the first round always runs. Another
    // level gives another stream length; when all nine happen to end on a multiple of 8, the
    // ASSERT behind the loop reports it.
    for (int level = 9; level >= 1 && file.size() % 8 == 0; level--) {
        lz::Options o;
        o.level = level;
        Bytes stream = lz::compress(d.image.data(), d.image.size(), o);
        // assign drops the result of the level before. The resize then leaves the fields in front
        // of the stream as zeros, to be filled in once the level is settled.
        file.assign(demo.begin(), demo.begin() + STUB_SIZE);
        file.resize(STUB_SIZE + PACKAGE_STREAM_OFFSET);
        file.insert(file.end(), stream.begin(), stream.end());
    }
    ASSERT_NE(file.size() % 8, 0u);
    std::uint8_t *pkg = file.data() + STUB_SIZE;
    std::uint32_t unpacked = (std::uint32_t)d.image.size();
    // Stored low byte first: a size of 0x00012345 goes in as 45, 23, 01, 00.
    for (int i = 0; i < 4; i++)
        pkg[PACKAGE_UNPACKED_OFFSET + i] = (std::uint8_t)(unpacked >> (8 * i));
    // The checksum runs from the field of the unpacked size to the end of the file. That size must
    // therefore be in place before this call, or the stored value would not match what a reader
    // computes.
    std::uint32_t crc =
        package_crc32(pkg + PACKAGE_UNPACKED_OFFSET, (unsigned)(file.size() - STUB_SIZE - PACKAGE_UNPACKED_OFFSET));
    for (int i = 0; i < 4; i++)
        pkg[PACKAGE_CRC_OFFSET + i] = (std::uint8_t)(crc >> (8 * i));
    test::write_bytes(dir / "plain.exe", file);
    std::string out, err;
    // Verified before signing, so that a failure further down can only come from the signature and
    // not from the file built by hand.
    ASSERT_EQ(run(kTool + " verify " + q(dir / "plain.exe"), &out, &err), 0) << err;

    ASSERT_NO_FATAL_FAILURE(sign_with_throwaway_certificate(dir, dir / "plain.exe", dir / "signed.exe"));
    Bytes signed_file = test::read_bytes(dir / "signed.exe");
    PackageSpan span;
    // The span reaches up to the certificate table, so it counts the signer's zero bytes as well;
    // the table's place follows from it.
    ASSERT_TRUE(locate_package(signed_file, &span, &why)) << why;
    ASSERT_TRUE(span.signed_file);
    // The signer padded: the table starts behind 1 to 7 zero bytes.
    std::size_t table = span.offset + span.size;
    ASSERT_GT(table, file.size());
    // The table begins at the next multiple of 8: a file of 30003 bytes would get 5 zeros and its
    // table at 30008. Since the size is known to be off a multiple of 8, at least one zero is
    // there.
    ASSERT_LT(table - file.size(), 8u);
    EXPECT_TRUE(std::equal(file.begin() + STUB_SIZE, file.end(), signed_file.begin() + STUB_SIZE));
    for (std::size_t i = file.size(); i < table; i++)
        EXPECT_EQ(signed_file[i], 0) << i;

    // The length without the signer's zeros, which is smaller than span.size. verify and inspect
    // must both report this one.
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
    // The byte changed is the last one before the table. Being no longer zero, it counts as part
    // of the package, and the stored CRC-32 was not computed over it.
    test::write_bytes(dir / "bad.exe", signed_file);
    EXPECT_EQ(run(kTool + " verify " + q(dir / "bad.exe"), &out, &err), 1);
    EXPECT_NE(err.find("CRC-32 mismatch (stored "), std::string::npos) << err;
}

// Goes from a stub of the wrong length, over one of the right length that cannot take an icon, to
// one that is accepted.
TEST(BlackBox, StubOption)
{
    TempDir dir;
    test::write_bytes(dir / "small.exe", Bytes(1000, 'M'));
    std::string out, err;
    EXPECT_EQ(run(kTool + " build " + q(QV_DEMO_PROJECT) + " -o " + q(dir / "o.exe") + " --stub " + q(dir / "small.exe"),
                  &out, &err),
              1);
    // The message names the length found and the length needed, and the build stops without an
    // output file.
    EXPECT_EQ(err, "quorvel: " + (dir / "small.exe").string() + " is 1000 bytes long; the package format needs a setup "
                   "program of exactly " + std::to_string(STUB_SIZE) + " bytes: use the build/win/setup.exe of this version\n");
    EXPECT_FALSE(fs::exists(dir / "o.exe"));
    // This stub has the right length but no PE header, so it passes the length check and gets as
    // far as the icon.
    test::write_bytes(dir / "fake.exe", test::fake_stub());
    // The demo wears its own icon, which only a setup program with Quorvel's icon resource
    // can take.
    EXPECT_EQ(run(kTool + " build " + q(QV_DEMO_PROJECT) + " -o " + q(dir / "o.exe") + " -1 --stub " + q(dir / "fake.exe"),
                  &out, &err),
              1);
    EXPECT_NE(err.find("product.setup_icon: it has no PE header; build with the setup program that this tool carries"),
              std::string::npos)
        << err;
    EXPECT_FALSE(fs::exists(dir / "o.exe"));
    // Without a product icon, the stub given is taken byte for byte.
    test::write_file(dir / "p.toml", "[product]\nname = \"P\"\n[install]\nfolder = \"C:\\\\P\"\n[[files]]\nsource = \"x\"\n");
    test::write_file(dir / "x", "payload");
    EXPECT_EQ(run(kTool + " build " + q(dir / "p.toml") + " -o " + q(dir / "o.exe") + " -1 --stub " + q(dir / "fake.exe"),
                  &out, &err),
              0)
        << err;
    Bytes o = test::read_bytes(dir / "o.exe");
    // The length is asserted first, since the range taken on the next line would run past the end
    // of a shorter file.
    ASSERT_GE(o.size(), (std::size_t)STUB_SIZE);
    EXPECT_EQ(Bytes(o.begin(), o.begin() + STUB_SIZE), test::fake_stub());
    EXPECT_EQ(run(kTool + " verify " + q(dir / "o.exe"), &out, &err), 0) << err;
}

// setup.exe wears the product's icon when the project names one: inspect tells whose icon
// it is, and extract --icon gives it back as an .ico of both sizes.
TEST(BlackBox, TheProductsIconOnSetup)
{
    // Two setup programs are needed: the demo, whose project names an icon, and one from a project
    // without.
    TempDir dir;
    build_demo(dir / "setup.exe");
    test::write_file(dir / "p.toml", "[product]\nname = \"P\"\n[install]\nfolder = \"C:\\\\P\"\n[[files]]\nsource = \"x\"\n");
    test::write_file(dir / "x", "payload");
    std::string out, err;
    ASSERT_EQ(run(kTool + " build " + q(dir / "p.toml") + " -o " + q(dir / "plain.exe"), &out, &err), 0) << err;
    for (auto [file, whose] : {std::pair<const char *, const char *>{"setup.exe", "the product's"}, {"plain.exe", "Quorvel's"}}) {
        ASSERT_EQ(run(kTool + " inspect " + q(dir / file), &out, &err), 0) << err;
        // The line break on both sides makes this a whole line, so a longer answer that merely
        // begins with the same words does not match.
        EXPECT_NE(out.find(std::string("\n  icon          ") + whose + "\n"), std::string::npos) << out;
    }
    ASSERT_EQ(run(kTool + " inspect --json " + q(dir / "setup.exe"), &out, &err), 0) << err;
    EXPECT_EQ(parse_document(out)["package"]["icon"], "product");

    // --icon works without -d, so the icon can be taken out without unpacking the files.
    ASSERT_EQ(run(kTool + " extract " + q(dir / "setup.exe") + " --icon " + q(dir / "setup.ico"), &out, &err), 0) << err;
    std::vector<Rgba> images;
    std::string why;
    ASSERT_TRUE(read_icon_source(test::read_bytes(dir / "setup.ico"), &images, &why)) << why;
    // Asserted before the images are indexed. The order is fixed as well: 16 pixels first, then
    // 32.
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[0].width, 16);
    EXPECT_EQ(images[1].width, 32);
    // With neither option there is nothing to do. The exit code is 2 for a wrong call, as against
    // 1 for a file that is refused.
    EXPECT_EQ(run(kTool + " extract " + q(dir / "setup.exe"), &out, &err), 2);
    EXPECT_EQ(err, "quorvel: extract needs -d DIR (the packaged files), --icon FILE (setup's icon), or both\n");
}

TEST(BlackBox, AFailedBuildWritesNothing)
{
    TempDir dir;
    test::write_file(dir / "p.toml", "[product]\nname = \"P\"\n[install]\nfolder = \"C:\\\\P\"\n[[files]]\nsource = \"x\"\n");
    std::string out, err;
    EXPECT_EQ(run(kTool + " build " + q(dir / "p.toml") + " -o " + q(dir / "o.exe"), &out, &err), 1);
    EXPECT_EQ(err, "error: " + (dir / "p.toml").string() + ":6: files[1].source: " + (dir / "x").string() +
                       " does not exist; check the path (it is relative to the folder of " + (dir / "p.toml").string() +
                       ")\nquorvel: " + (dir / "o.exe").string() + " was not written\n");
    EXPECT_FALSE(fs::exists(dir / "o.exe"));
}

TEST(BlackBox, AGroupOfTwoLevelsIsRefused)
{
    TempDir dir;
    test::write_file(dir / "a.txt", "a");
    test::write_file(dir / "p.toml", "[product]\nname = \"P\"\n[install]\nfolder = \"C:\\\\P\"\n[[files]]\n"
                                     "source = \"a.txt\"\n[shortcuts]\ngroup = \"Acme\\\\Tool\"\nprograms = [\"a.txt\"]\n");
    std::string out, err;
    EXPECT_EQ(run(kTool + " build " + q(dir / "p.toml") + " -o " + q(dir / "o.exe"), &out, &err), 1);
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "error: " + (dir / "p.toml").string() + ":8: shortcuts.group: \"Acme\\Tool\" has more than one"
                   " folder level; setup creates only the group folder itself, not its parents: give one folder name,"
                   " such as \"Acme Tool\"\nquorvel: " + (dir / "o.exe").string() + " was not written\n");
    EXPECT_FALSE(fs::exists(dir / "o.exe"));
}

// Goes through files on disk in both directions, and asks for each refusal with a stream that is
// otherwise good.
TEST(BlackBox, StreamCompressAndDecompress)
{
    TempDir dir;
    std::mt19937 rng(7);
    Bytes data(300000);
    // The first 1001 bytes are random. After them about one byte in four is fresh and the others
    // repeat the byte 1000 places back, so there is something to compress but no long run that
    // makes it trivial. The generator is seeded with a constant, so a failure can be repeated.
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
    // The size is a promise about the result, not a limit to cut at: one byte too few is an error,
    // and no shortened file is left.
    EXPECT_EQ(run(kTool + " stream decompress --size 299999 " + q(dir / "s") + " " + q(dir / "o3"), &out, &err), 1);
    EXPECT_FALSE(fs::exists(dir / "o3"));
    Bytes s = test::read_bytes(dir / "s");
    // Half of the stream is well formed up to the cut, so the damage shows only when the decoder
    // runs out of input.
    test::write_bytes(dir / "cut", Bytes(s.begin(), s.begin() + (long)s.size() / 2));
    EXPECT_EQ(run(kTool + " stream decompress " + q(dir / "cut") + " " + q(dir / "o4"), &out, &err), 1);
    EXPECT_NE(err.find("the stream is damaged"), std::string::npos) << err;
}

// Keeps the pictures in the demo's source folder in step with the program that draws them: a
// change to one without the other fails here, as the bytes must be equal.
TEST(BlackBox, TheDemoPicturesAreWhatTheProgramDraws)
{
    TempDir dir;
    // Made before the program runs, because demo.ico is expected in this subfolder.
    fs::create_directories(dir / "payload");
    std::string out, err;
    ASSERT_EQ(run(std::string(QV_DRAW_DEMO) + " " + q(dir.path()), &out, &err), 0) << err;
    for (const char *f : {"splash.bmp", "banner.bmp", "payload/demo.ico"})
        EXPECT_EQ(test::read_bytes(dir / f), test::read_bytes(fs::path(QV_DEMO_SRC) / f)) << f;
}

}  // namespace
}  // namespace quorvel
