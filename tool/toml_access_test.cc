// Typed access to the project file: unknown keys, missing tables, types and syntax, word for word.
#include "tool/toml_access.h"

#include <gtest/gtest.h>

#include "tool/project_cases.h"

namespace quorvel {
namespace {

using test::Case;
using test::base;

std::vector<Case> cases()
{
    return {
        {"unknown key, none close", base("[texts]\nxyz = \"x\"\n"), {},
         {"DIR/p.toml:8: texts.xyz: unknown key; the keys here are welcome, welcome_file, licence_file, finish or"
          " finish_file"}},
        {"a table that is a value", "texts = 1\n" + base(), {},
         {"DIR/p.toml:1: texts: must be a table; write it as [texts]"}},
        {"unknown key", base("[texts]\nwelcom = \"x\"\n"), {},
         {"DIR/p.toml:8: texts.welcom: unknown key; did you mean \"welcome\"?"}},
        {"unknown table", base("[shortcut]\ndesktop = []\n"), {},
         {"DIR/p.toml:7: shortcut: unknown key; did you mean \"shortcuts\"?"}},
        {"missing product", "[install]\nfolder = \"C:\\\\P\"\n[[files]]\nsource = \"a.txt\"\n", {},
         {"DIR/p.toml: [product]: missing; add the table [product]"}},
        {"TOML syntax", "[product\nname = 1\n", {},
         {"DIR/p.toml:1: the table header is not closed; write it like [product], or [[files]] for an entry"}},
        {"wrong type", "[product]\nname = 5\n[install]\nfolder = \"C:\\\\P\"\n[[files]]\nsource = \"a.txt\"\n", {},
         {"DIR/p.toml:2: product.name: must be a string; write it in double quotes"}},
        // A number or a truth value in quotes is told to lose them, as a text without them is told to get them;
        // the name of a value whose data has the wrong type is not told that it names no value.
        {"values in quotes", base("restart = \"true\"\n[splash]\nfile = \"s.bmp\"\nseconds = \"2\"\n"
                                  "[[registry]]\nroot = \"HKCU\"\nkey = \"K\"\nname = \"V\"\ndword = \"-1\"\n"
                                  "[[registry]]\nroot = \"HKCU\"\nkey = \"K\"\ndword = \"two\"\n",
                                  ""),
         {{"s.bmp", test::bmp_file()}},
         {"DIR/p.toml: [[files]]: missing; add at least one [[files]] table with a source (setup's install script"
          " always starts with a file)",
          "DIR/p.toml:5: install.restart: must be true or false; write it without quotes",
          "DIR/p.toml:8: splash.seconds: must be a whole number; write it without quotes",
          "DIR/p.toml:13: registry[1].dword: must be a whole number; write it without quotes",
          "DIR/p.toml:17: registry[2].dword: must be a whole number"}},
        // A key that is missing because it is misspelt gets the misspelling's message only.
        {"misspelt required keys",
         "[prodct]\nname = \"P\"\n[install]\nfoldr = \"C:\\\\P\"\n[[files]]\nsoruce = \"a.txt\"\n"
         "[[registry]]\nrot = \"HKCU\"\nkee = \"K\"\n[splash]\nfiel = \"s.bmp\"\n",
         {},
         {"DIR/p.toml:1: prodct: unknown key; did you mean \"product\"?",
          "DIR/p.toml:4: install.foldr: unknown key; did you mean \"folder\"?",
          "DIR/p.toml:6: files[1].soruce: unknown key; did you mean \"source\"?",
          "DIR/p.toml:8: registry[1].rot: unknown key; did you mean \"root\"?",
          "DIR/p.toml:9: registry[1].kee: unknown key; did you mean \"key\"?",
          "DIR/p.toml:11: splash.fiel: unknown key; did you mean \"file\"?"}},
        {"misspelt files table",
         "[product]\nname = \"P\"\n[install]\nfolder = \"C:\\\\P\"\n[[file]]\nsource = \"a.txt\"\n"
         "[shortcuts]\nprograms = [\"a.txt\"]\n",
         {},
         {"DIR/p.toml:5: file: unknown key; did you mean \"files\"?"}},
        {"files as one table", base("[shortcuts]\nprograms = [\"a.txt\"]\n", "[files]\nsource = \"a.txt\"\n"), {},
         {"DIR/p.toml:5: files: must be an array of tables; write each entry as [[files]]"}},
        // Messages come in the order of their lines, whatever order the tables and keys are read in.
        {"line order", "[splash]\nseconds = 0\nfile = \"none.bmp\"\n[requirements]\nsystems = []\n"
                       "[product]\nzz = 1\nname = \"P\"\naa = 2\n[install]\nfolder = \"C:\\\\P\"\n[[files]]\n"
                       "source = \"a.txt\"\n",
         {},
         {"DIR/p.toml:2: splash.seconds: 0 is outside 1 to 256; give the seconds the splash is shown",
          "DIR/p.toml:3: splash.file: DIR/none.bmp does not exist or cannot be read; check the path (it is relative"
          " to the folder of DIR/p.toml)",
          "DIR/p.toml:5: requirements.systems: is empty, so setup would run nowhere; write \"all\" or name systems"
          " from server2008 (Windows Server 2008 and every later server), vista (Windows Vista, 7, 8, 10, 11:"
          " every desktop after XP), server2003 (Windows Server 2003, XP x64), xp, 2000, nt4, nt351, me, 98 or 95",
          "DIR/p.toml:7: product.zz: unknown key; the keys here are name, title, version, publisher, url, icon,"
          " setup_icon or add_remove_programs",
          "DIR/p.toml:9: product.aa: unknown key; the keys here are name, title, version, publisher, url, icon,"
          " setup_icon or add_remove_programs"}},
    };
}

// The TOML parser's complaints, each in the words of a project's author with what to write.
TEST(TomlAccess, SyntaxErrorsSayWhatToWrite)
{
    struct {
        const char *toml;
        const char *message;
    } cases[] = {
        {"[product]\nname = \"Acme\n[install]\n",
         "2: a string is not closed on its line; end it with the quote that opens it (a text of several lines goes"
         " between \"\"\" and \"\"\")"},
        {"[texts]\nwelcome = \"a\x01b\"\n", "2: a string holds a control character; remove it, or write a tab as \\t"},
        {"[texts]\nwelcome = \"\"\"abc\n\n",
         "3: a string is not closed before the end of the file; end it with the quotes that open it"},
        {"[install]\nfolder = \"{ProgramFiles}\\Acme\"\n",
         "2: \\A in a double-quoted string is no escape sequence: write each backslash twice (\"C:\\\\Acme\"), or"
         " put the text in single quotes ('C:\\Acme')"},
        {"[install]\nfolder = \"C:\\Users\\Acme\"\n",
         "2: \\U in a double-quoted string is no escape sequence: write each backslash twice (\"C:\\\\Acme\"), or"
         " put the text in single quotes ('C:\\Acme')"},
        {"[install]\nfolder = \"C:\\xfiles\"\n",
         "2: \\x in a double-quoted string is no escape sequence: write each backslash twice (\"C:\\\\Acme\"), or"
         " put the text in single quotes ('C:\\Acme')"},
        {"[texts]\nwelcome = \"\\uD800\"\n",
         "2: a string holds an escape sequence that is no character; write the character itself"},
        {"[product]\nname = \"A\"\nname = \"B\"\n", "3: the key name comes a second time in its table; keep one"},
        {"[product]\nname = \"A\"\n[product]\n",
         "3: [product] comes a second time; keep one [product] and put all its keys under it"},
        {"[files]\nsource = \"a\"\n[[files]]\n",
         "3: [[files]] follows a table [files] of the same name; write every entry as [[files]]"},
        {"[product]\nname =\n", "2: the key has no value; write one after the =, such as name = \"Acme\""},
        {"[product]\nname = Acme\n",
         "2: the value is neither a string, a number, true, false nor an array; write text in double quotes, such"
         " as name = \"Acme\""},
        {"[product]\nmy key = 1\n",
         "2: the line is neither key = value nor a [table]; write key = value (a key of letters, digits, - and _,"
         " or in double quotes)"},
        {"[product]\nname = 'it's'\n",
         "2: the line goes on after its value; write one key = value a line (a text that holds ' goes in double"
         " quotes, and # starts a comment)"},
        {"[shortcuts]\nprograms = [\"a\" \"b\"]\n",
         "2: an array is not closed, or two of its values have no comma between them; write it like [\"a.exe\","
         " \"b.exe\"]"},
        {"[product]\nversion = 1.2.3\n",
         "2: the value is no valid number; a version such as 1.2.3 is text: write it in double quotes"},
        {"[product]\nx = { a = 1, }\n",
         "2: an inline table is not closed or ends with a comma; write it like { name = \"Acme\" }"},
    };
    // Inside this test the name cases means the local array, which hides the function cases()
    // above. Its struct has no name, so the loop variable has to be declared with auto.
    for (const auto &c : cases) {
        // These entries carry no name of their own, so the TOML text itself identifies the one
        // that failed.
        SCOPED_TRACE(c.toml);
        // A new folder for each text, so that no p.toml of an earlier round is in the way.
        test::TempDir dir;
        EXPECT_EQ(test::errors_of(dir, {"syntax", c.toml, {}, {}}),
                  std::vector<std::string>{std::string("DIR/p.toml:") + c.message});
    }
    // A complaint that no rule knows keeps the parser's words.
    EXPECT_EQ(toml_syntax_message("Error while parsing something: it broke", "x", 1),
              "the TOML syntax is broken (it broke); fix the line");
}

// Here cases() is the function again, as the array of that name ended with the test before. The
// comparison is left to expect_messages(), so a new refusal needs only a new entry in the table.
TEST(TomlAccess, EveryMessageWordForWord) { test::expect_messages(cases()); }

}  // namespace
}  // namespace quorvel
