// install.folder: the grammar as a table, and its messages at the key word for word.
#include "tool/install_folder.h"

#include <gtest/gtest.h>

#include "common/package.h"
#include "tool/project_cases.h"

namespace quorvel {
namespace {

using test::Case;

// Whole project texts, each with the exact messages expected. These carry the file, line and key
// that parse_install_folder itself does not write. The line is that of the folder key, 4 in these
// projects, or of the [install] header, 3, when the key is missing.
std::vector<Case> load_cases()
{
    // Backslashes pass through two readers here: four in the C++ source are two in the TOML text
    // and one in the folder. The messages quote the folder with one, but their examples show two,
    // as a user would type them.
    return {
        {"missing folder", "[product]\nname = \"P\"\n[install]\n[[files]]\nsource = \"a.txt\"\n", {},
         {"DIR/p.toml:3: install.folder: missing; give the default install directory, such as folder ="
          " \"{ProgramFiles}\\\\Acme\""}},
        {"unknown folder token", "[product]\nname = \"P\"\n[install]\nfolder = \"{ProgramFile}\\\\P\"\n[[files]]\nsource = \"a.txt\"\n", {},
         {"DIR/p.toml:4: install.folder: \"{ProgramFile}\\P\" starts with the unknown token {ProgramFile}; use"
          " {ProgramFiles}"}},
        {"token without folder", "[product]\nname = \"P\"\n[install]\nfolder = \"{Windows}\"\n[[files]]\nsource = \"a.txt\"\n", {},
         {"DIR/p.toml:4: install.folder: \"{Windows}\" names the shared folder itself; add your product's"
          " folder, such as \"{Windows}\\\\Acme\""}},
        {"relative literal folder", "[product]\nname = \"P\"\n[install]\nfolder = \"Acme\"\n[[files]]\nsource = \"a.txt\"\n", {},
         {"DIR/p.toml:4: install.folder: \"Acme\" is neither a token nor a full path; write a token and a"
          " folder, such as \"{ProgramFiles}\\\\Acme\", or a full path such as \"C:\\\\Acme\""}},
        // "C:\new" in double quotes holds a line feed: named with its escape, and why it is there.
        {"a backslash taken for an escape", "[product]\nname = \"P\"\n[install]\nfolder = \"C:\\new\"\n[[files]]\n"
                                            "source = \"a.txt\"\n", {},
         {"DIR/p.toml:4: install.folder: \"C:\\new\" holds a control character, which Windows file names cannot"
          " hold (in double quotes a backslash before b, t, n, f or r makes one: write each backslash of a path"
          " twice, or put the path in single quotes)"}},
    };
}

TEST(InstallFolder, EveryMessageWordForWord) { test::expect_messages(load_cases()); }

// Calls the parser directly, with no TOML in between, so each folder below is the decoded text and
// needs only the C++ escapes. Accepted rows are checked field by field, refused rows by their
// message alone.
TEST(InstallFolder, GrammarTable)
{
    // A second copy of the parser's closing advice, so that a change of its wording there fails
    // here. It is a char array, which is why the rows that append it start from a std::string: two
    // arrays cannot be joined with +.
    const char ex[] = "; write a token and a folder, such as \"{ProgramFiles}\\\\Acme\", or a full path such as "
                      "\"C:\\\\Acme\"";
    // The refused rows also fix which message wins. "{ProgramFiles" has no closing brace and is
    // still reported as an unknown token, and "\\server\..\x" is told what a UNC path needs rather
    // than that it holds "..".
    struct Row {
        const char *folder;
        unsigned code;  // 0: refused with `why`
        const char *head;
        std::vector<std::string> parts;
        std::string why;
    } rows[] = {
        {"{ProgramFiles}\\Acme", FOLDER_PROGRAM_FILES, "", {"Acme"}, ""},
        {"{CommonFiles}/Acme/Tool", FOLDER_COMMON_FILES, "", {"Acme", "Tool"}, ""},
        {"{Windows}\\A", FOLDER_WINDOWS, "", {"A"}, ""},
        {"{System}A", FOLDER_SYSTEM, "", {"A"}, ""},  // the separator after the token may go
        {"{Desktop}\\A", FOLDER_DESKTOP, "", {"A"}, ""},
        {"{Documents}\\A b", FOLDER_DOCUMENTS, "", {"A b"}, ""},
        {"C:\\Acme", FOLDER_LITERAL, "C:\\", {"Acme"}, ""},
        {"d:/Acme/Tool", FOLDER_LITERAL, "d:\\", {"Acme", "Tool"}, ""},
        {"\\\\server\\share\\Acme", FOLDER_LITERAL, "\\\\", {"server", "share", "Acme"}, ""},
        {"//server/share/Acme", FOLDER_LITERAL, "\\\\", {"server", "share", "Acme"}, ""},
        {"{programfiles}\\A", 0, "", {}, "\"{programfiles}\\A\" starts with the unknown token {programfiles}; use {ProgramFiles}"},
        {"{Nowhere}\\A", 0, "", {},
         "\"{Nowhere}\\A\" starts with the unknown token {Nowhere}; use {ProgramFiles}, {CommonFiles}, {Windows}, "
         "{System}, {Desktop} or {Documents}"},
        {"{ProgramFiles", 0, "", {}, "\"{ProgramFiles\" starts with the unknown token {ProgramFiles; use {ProgramFiles}"},
        {"{Windows}\\", 0, "", {}, "\"{Windows}\\\" names the shared folder itself; add your product's folder, such as \"{Windows}\\\\Acme\""},
        {"{Windows}\\a\\..\\b", 0, "", {}, std::string("\"{Windows}\\a\\..\\b\": the folder after {Windows} holds \"..\"") + ex},
        {"{System}/A/", 0, "", {}, std::string("\"{System}/A/\": the folder after {System} holds an empty folder name") + ex},
        {"C:\\", 0, "", {}, std::string("\"C:\\\" names no folder") + ex},
        {"C:Acme", 0, "", {}, std::string("\"C:Acme\" is neither a token nor a full path") + ex},
        {"", 0, "", {}, std::string("\"\" is neither a token nor a full path") + ex},
        {"\\\\server\\share", 0, "", {}, std::string("\"\\\\server\\share\" needs a server, a share and a folder") + ex},
        {"\\\\server\\..\\x", 0, "", {}, std::string("\"\\\\server\\..\\x\" needs a server, a share and a folder") + ex},
        {"C:\\a|b", 0, "", {}, std::string("\"C:\\a|b\" holds the character |, which Windows file names cannot hold") + ex},
    };
    for (const Row &r : rows) {
        // Names the row in a failure, since all rows share the same checks.
        SCOPED_TRACE(r.folder);
        // A fresh result and message for each row, so nothing from the row before can satisfy a
        // check.
        InstallFolder f;
        std::string why;
        bool ok = parse_install_folder(r.folder, &f, &why);
        // Code 0 stands for a refusal, so an accepted row must expect a code other than 0.
        EXPECT_EQ(ok, r.code != 0);
        if (!ok) {
            EXPECT_EQ(why, r.why);
            // The fields of a refused folder are not compared: "C:\", for one, has its head set
            // before the parser finds that no folder follows.
            continue;
        }
        EXPECT_EQ(f.code, r.code);
        // The head has its slashes turned to backslashes but keeps the letter's case:
        // "d:/Acme/Tool" gives "d:\".
        EXPECT_EQ(f.head, r.head);
        // Parts run from the outermost folder inwards. For a UNC path the server and the share are
        // the first two, so "//server/share/Acme" gives three.
        EXPECT_EQ(f.parts, r.parts);
    }
}

}  // namespace
}  // namespace quorvel
