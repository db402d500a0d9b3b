// Every refusal of a project, word for word: the file, the line, the key and what to do.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include "tool/build.h"
#include "tool/limits.h"
#include "tool/project.h"
#include "tool/test_support.h"

namespace quorvel {
namespace {

using test::TempDir;
using test::write_file;

// One project and the errors it must give. The entries in cases() fill the fields by position, so
// a field added or moved here changes what their braces mean. errors_of() reads toml and files,
// name goes into the test trace, and errors is read by EveryMessageWordForWord alone; the image
// test leaves it empty and checks its message itself.
struct Case {
    const char *name;
    // An owned string and not a pointer, since entries are put together at run time from base(),
    // repeated characters and generated registry tables.
    std::string toml;
    // Each pair is a path relative to the folder and the content to write. A path that ends in /
    // makes an empty folder and its content is ignored, as with "empty/". The path itself must not
    // be empty, because errors_of() looks at its last character. The content may hold zero bytes:
    // the UTF-16 case gives its length, 4, explicitly so that the final zero is kept.
    std::vector<std::pair<std::string, std::string>> files;  // beside p.toml
    std::vector<std::string> errors;                          // DIR stands for the folder
};

// The line numbers in the expected messages count on these being four lines. After C++ escaping
// p.toml holds {ProgramFiles}\\P, which TOML reads as {ProgramFiles}\P. In the length checks this
// folder counts 102 bytes, 100 for the token and 2 for \P, the figure that several messages quote.
const char kBase[] = "[product]\nname = \"P\"\n[install]\nfolder = \"{ProgramFiles}\\\\P\"\n";

std::string base(const std::string &more = "", const std::string &files = "[[files]]\nsource = \"a.txt\"\n")
{
    // `files` has to come before `more`: a bare key such as to = "aux" belongs to the table opened
    // last, which must be [[files]] and not [install].
    return kBase + files + more;
}

// Lays out the project of `c` in `dir`, loads it and returns the error messages with the folder's
// path replaced by DIR. It neither clears the folder nor reads c.errors, so a caller may put files
// there beforehand, as the image test does with big.bin, and makes the comparison itself.
std::vector<std::string> errors_of(const TempDir &dir, const Case &c)
{
    // All files must be in place before load_project() runs, since it looks for the sources, texts
    // and pictures that p.toml names.
    write_file(dir / "p.toml", c.toml);
    // Written for every case because the default [[files]] entry names it. Where a case replaces
    // that entry, the file just lies unused beside p.toml; the pattern *.dll, for instance, does
    // not match it.
    write_file(dir / "a.txt", "abc");
    for (const auto &[name, content] : c.files) {
        // The trailing slash is the only way to ask for a folder without files. For a name such as
        // d/a?.txt no folder is made here; that is left to write_file().
        if (name.back() == '/')
            std::filesystem::create_directories(dir / name);
        else
            write_file(dir / name, content);
    }
    Diag diag;
    // What the call returns is dropped, since the messages in `diag` are the result under test.
    load_project(dir / "p.toml", diag);
    std::vector<std::string> out;
    // The folder has another path on each run, and messages can name it more than once, as the
    // missing source file does for nope.exe and for p.toml. Replacing each occurrence makes them
    // comparable with fixed text, and their order is kept.
    for (const std::string &e : diag.errors)
        out.push_back(test::replace_all(e, dir.path().string(), "DIR"));
    return out;
}

// A picture whose headers still describe 10 by 10 pixels while the last byte is gone. It therefore
// gets past the question of whether it is a BMP at all, which the case with the PNG signature
// covers, and reaches the check of the data against the file size.
std::string bmp_cut()
{
    std::vector<std::uint8_t> b = test::small_bmp(10, 10);
    b.resize(b.size() - 1);  // the pixel data runs past the end
    // Built from the iterator range and not from a C string, because BMP data holds zero bytes, at
    // which a C string would end.
    return std::string(b.begin(), b.end());
}

// An intact picture for the cases whose mistake lies in another key, splash.seconds or
// banner.align. With a damaged one the picture would add a message of its own to the single one
// expected.
std::string bmp_ok()
{
    std::vector<std::uint8_t> b = test::small_bmp(10, 10);
    return std::string(b.begin(), b.end());
}

// Registry entries whose names hold <SetupPath>: the log bound counts 260 bytes for each.
std::string many_setup_path_names(int n)
{
    // Starts empty and grows by five lines for each entry, so the result can be appended to base()
    // as it stands; n = 0 gives an empty text.
    std::string s;
    // The number makes each name different. The string line is needed too: a name without string
    // or dword is itself an error, which a case further down expects. For n = 4000 the names count
    // 4000 * 260 = 1040000 bytes, still 8576 below the limit of 1048576, and the rest of the log
    // brings the total to the 1072524 in the expected message.
    for (int i = 0; i < n; i++)
        s += "[[registry]]\nroot = \"HKCU\"\nkey = \"K\"\nname = \"<SetupPath>" + std::to_string(i) +
             "\"\nstring = \"\"\n";
    return s;
}

// The length sits between two limits. As an installed path it gives 102 + 1 + 156 = 259 bytes,
// just the most that is allowed, so the [[files]] entry gets no message. As a desktop shortcut it
// gives 100 + 1 + 156 + 4 for .lnk = 261, which is too long. One more character would bring in an
// error for the installed path as well.
const std::string kLong156(156, 'x');

std::vector<Case> cases()
{
    const std::string reg = "[[registry]]\nroot = \"HKLM\"\nkey = \"Software\\\\P\"\n";
    // Several lengths lie one byte past a limit, so a check that is off by one shows up: a product
    // name of 139 against 138, a folder of 3 + 241 = 244 against 243, and a link of 100 + 1 + 153
    // + 1 + 5 = 260 against 259, where the 5 is a.lnk. Others go further: the deep destination
    // makes 102 + 1 + 150 + 1 + 20 + 1 + 5 = 280, and the <SetupPath> value 102 + 1 + 160 = 263.
    // Changing a repeat count means working out the number in its message again.
    return {
        {"missing source file", base("", "[[files]]\nsource = \"nope.exe\"\n"), {},
         {"DIR/p.toml:6: files[1].source: DIR/nope.exe does not exist; check the path (it is relative to the"
          " folder of DIR/p.toml)"}},
        {"glob that matches nothing", base("", "[[files]]\nsource = \"*.dll\"\n"), {},
         {"DIR/p.toml:6: files[1].source: \"*.dll\" matches no file; check the pattern (it is relative to the"
          " folder of DIR/p.toml)"}},
        {"empty source folder", base("", "[[files]]\nsource = \"empty\"\n"), {{"empty/", ""}},
         {"DIR/p.toml:6: files[1].source: DIR/empty holds no file; add files or remove the entry"}},
        {"no files at all", kBase, {},
         {"DIR/p.toml: [[files]]: missing; add at least one [[files]] table with a source (setup's install"
          " script always starts with a file)"}},
        {"absolute destination", base("to = \"/bin\"\n"), {},
         {"DIR/p.toml:7: files[1].to: \"/bin\" is absolute; give a folder relative to the install directory,"
          " such as \"bin\", or leave it out"}},
        {"destination with a drive", base("to = \"C:\\\\bin\"\n"), {},
         {"DIR/p.toml:7: files[1].to: \"C:\\bin\" carries a drive; give a folder relative to the install"
          " directory, such as \"bin\", or leave it out"}},
        {"destination with ..", base("to = \"bin/../..\"\n"), {},
         {"DIR/p.toml:7: files[1].to: \"bin/../..\" holds \"..\"; give a folder relative to the install"
          " directory, such as \"bin\", or leave it out"}},
        {"destination with a bad character", base("to = \"bin|x\"\n"), {},
         {"DIR/p.toml:7: files[1].to: \"bin|x\" holds the character |, which Windows file names cannot hold;"
          " give a folder relative to the install directory, such as \"bin\", or leave it out"}},
        {"destination with a device name", base("to = \"aux\"\n"), {},
         {"DIR/p.toml:7: files[1].to: \"aux\" uses the device name \"aux\"; give a folder relative to the"
          " install directory, such as \"bin\", or leave it out"}},
        {"source name Windows cannot hold", base("", "[[files]]\nsource = \"d\"\n"), {{"d/a?.txt", "x"}},
         {"DIR/p.toml:6: files[1].source: DIR/d/a?.txt: its installed path \"a?.txt\" holds the character ?,"
          " which Windows file names cannot hold; rename the file or folder"}},
        {"two files, one installed path", base("[[files]]\nsource = \"A.TXT\"\n"), {{"A.TXT", "x"}},
         {"DIR/p.toml:8: files[2].source: DIR/A.TXT would be installed as \"A.TXT\", like DIR/a.txt; give one"
          " of them another destination"}},
        {"a file used as a folder", base("[[files]]\nsource = \"b.txt\"\nto = \"a.txt\"\n"), {{"b.txt", "x"}},
         {"DIR/p.toml:8: files[2].source: DIR/b.txt would be installed as \"a.txt\\b.txt\", inside \"a.txt\","
          " which is the file DIR/a.txt; give one of them another destination"}},
        {"the uninstaller's own name", base("[[files]]\nsource = \"uninstall.exe\"\n"), {{"uninstall.exe", "x"}},
         {"DIR/p.toml:8: files[2].source: DIR/uninstall.exe would be installed as \"Uninstall.exe\", the name"
          " of the uninstaller that setup writes there; install it into a sub-folder or rename it"}},
        {"the uninstaller's name as a folder", base("[[files]]\nsource = \"b.txt\"\nto = \"Uninstall.exe\"\n"),
         {{"b.txt", "x"}},
         {"DIR/p.toml:8: files[2].source: DIR/b.txt would be installed as \"Uninstall.exe\\b.txt\", inside a"
          " folder named \"Uninstall.exe\", the name of the uninstaller that setup writes there; give it another"
          " destination"}},
        {"the uninstaller's name as a source folder", base("[[files]]\nsource = \"d\"\n"),
         {{"d/UNINSTALL.EXE/x.txt", "x"}},
         {"DIR/p.toml:8: files[2].source: DIR/d/UNINSTALL.EXE/x.txt would be installed as"
          " \"UNINSTALL.EXE\\x.txt\", inside a folder named \"UNINSTALL.EXE\", the name of the uninstaller that"
          " setup writes there; give it another destination"}},
        {"text outside the code page", base("[texts]\nwelcome = \"Hello \\u65e5\\u672c\"\n"), {},
         {"DIR/p.toml:8: texts.welcome: holds \"日\", which code page 1252 cannot represent; remove it or"
          " choose another code_page"}},
        {"text file outside the code page", base("[texts]\nlicence_file = \"l.txt\"\n"), {{"l.txt", "\xD0\x96"}},
         {"DIR/p.toml:8: texts.licence_file: DIR/l.txt holds \"Ж\", which code page 1252 cannot represent;"
          " remove it or choose another code_page"}},
        {"text file not UTF-8", base("[texts]\nfinish_file = \"f.txt\"\n"), {{"f.txt", "caf\xE9"}},
         {"DIR/p.toml:8: texts.finish_file: DIR/f.txt is not valid UTF-8 (byte offset 3: E9, a sequence cut short; it"
          " looks like code page 1252 text); save it as UTF-8"}},
        {"text file in UTF-16", base("[texts]\nlicence_file = \"l.txt\"\n"), {{"l.txt", std::string("\xFF\xFEL\0", 4)}},
         {"DIR/p.toml:8: texts.licence_file: DIR/l.txt is not valid UTF-8 (byte offset 0: FF, a byte that never occurs"
          " in UTF-8; byte offset 1: FE, a byte that never occurs in UTF-8; it looks like UTF-16 text); save it as"
          " UTF-8"}},
        {"path outside the code page", base("to = \"\\u0416\"\n"), {},
         {"DIR/p.toml:7: files[1].to: \"Ж\" holds \"Ж\", which code page 1252 cannot represent; rename it or"
          " choose another code_page"}},
        {"double-byte backslash", "code_page = 932\n" + base("to = \"\\u8868\"\n"), {},
         {"DIR/p.toml:8: files[1].to: \"表\" holds \"表\", whose code page 932 encoding contains a backslash"
          " byte, which setup would take for a folder separator; rename it"}},
        {"product name too long", "[product]\nname = \"" + std::string(139, 'n') +
                                      "\"\n[install]\nfolder = \"C:\\\\P\"\n[[files]]\nsource = \"a.txt\"\n", {},
         {"DIR/p.toml:2: product.name: is 139 bytes long in code page 1252; setup takes at most 138: shorten it"}},
        {"installed path too long", base("to = \"" + std::string(150, 'd') + "/" + std::string(20, 'e') + "\"\n"), {},
         {"DIR/p.toml:6: files[1].source: DIR/a.txt: its installed path"
          " \"ddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddd"
          "ddddddddddddddddddddddddddddddddddddddddddddddddddddd\\eeeeeeeeeeeeeeeeeeee\\a.txt\" makes a full"
          " path of 280 bytes (counting 102 bytes for the default install directory); Windows paths hold at"
          " most 259: shorten the installed path or install.folder"}},
        {"group of two levels", base("[shortcuts]\ngroup = \"Acme/Tool\"\nprograms = [\"a.txt\"]\n"), {},
         {"DIR/p.toml:8: shortcuts.group: \"Acme/Tool\" has more than one folder level; setup creates only the"
          " group folder itself, not its parents: give one folder name, such as \"Acme Tool\""}},
        {"group of two levels with a backslash", base("[shortcuts]\ngroup = \"Acme\\\\Tool\"\n"), {},
         {"DIR/p.toml:8: shortcuts.group: \"Acme\\Tool\" has more than one folder level; setup creates only the"
          " group folder itself, not its parents: give one folder name, such as \"Acme Tool\""}},
        {"link path too long", base("[shortcuts]\ndesktop = [\"" + kLong156 + "\"]\n",
                                    "[[files]]\nsource = \"" + kLong156 + "\"\n"), {{kLong156, "x"}},
         {"DIR/p.toml:8: shortcuts.desktop: the shortcut to"
          " \"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
          "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\" makes a link path of 261 bytes"
          " (counting 100 for the user's shell folder); setup's paths hold at most 259: shorten the file name"}},
        {"group too long", base("[shortcuts]\ngroup = \"" + std::string(158, 'g') + "\"\n"), {},
         {"DIR/p.toml:8: shortcuts.group: \"ggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggg"
          "ggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggg\" makes"
          " a group folder path of 260 bytes (counting 100 for the Programs folder); setup's paths hold at"
          " most 259: shorten the group name"}},
        {"programs link under a long group", base("[shortcuts]\ngroup = \"" + std::string(153, 'g') +
                                                  "\"\nprograms = [\"a.txt\"]\n"), {},
         {"DIR/p.toml:9: shortcuts.programs: the shortcut to \"a.txt\" makes a link path of 260 bytes"
          " (counting 100 for the user's shell folder); setup's paths hold at most 259: shorten the file name"
          " or the group name"}},
        {"two links of one name", base("[[files]]\nsource = \"a.cmd\"\n[shortcuts]\ndesktop = [\"a.txt\", \"a.cmd\"]\n"),
         {{"a.cmd", "x"}},
         {"DIR/p.toml:10: shortcuts.desktop: the shortcuts to \"a.txt\" and \"a.cmd\" would both be a.lnk in"
          " the same folder; rename one of the files or drop one shortcut"}},
        {"shortcut to no packaged file", base("[shortcuts]\nstartup = [\"b.txt\"]\n"), {},
         {"DIR/p.toml:8: shortcuts.startup: \"b.txt\" names no packaged file; give the installed path of one"
          " of the [[files]], such as \"a.txt\""}},
        {"uninstall command too long", "[product]\nname = \"P\"\n[install]\nfolder = \"C:\\\\" + std::string(241, 'p') +
                                           "\"\n[[files]]\nsource = \"a.txt\"\n", {},
         {"DIR/p.toml:4: install.folder: the default install directory would be 244 bytes long (a folder"
          " behind a token counts 100); setup registers its uninstall command in 259 bytes, which leaves 243"
          " for the directory: shorten it"}},
        {"setup path value too long", base(reg + "name = \"V\"\nstring = \"<SetupPath>\\\\" + std::string(160, 's') + "\"\n"), {},
         {"DIR/p.toml:7: registry[1].string: with the install directory for <SetupPath> it would be 263 bytes"
          " (counting 102 bytes for the default install directory); setup holds at most 259 and would skip the"
          " value: shorten it"}},
        {"bitmap cut short", base("[splash]\nfile = \"s.bmp\"\n"), {{"s.bmp", bmp_cut()}},
         {"DIR/p.toml:8: splash.file: DIR/s.bmp: its headers cannot be read or its colour table or pixel data"
          " lie outside the file; save it again as an uncompressed BMP"}},
        {"bitmap that is no BMP", base("[banner]\nfile = \"b.bmp\"\n"), {{"b.bmp", "\x89PNG\r\n"}},
         {"DIR/p.toml:8: banner.file: DIR/b.bmp is not a BMP file; save the picture as BMP"}},
        {"missing bitmap", base("[banner]\nfile = \"none.bmp\"\n"), {},
         {"DIR/p.toml:8: banner.file: DIR/none.bmp does not exist or cannot be read; check the path (it is"
          " relative to the folder of DIR/p.toml)"}},
        {"splash seconds", base("[splash]\nfile = \"s.bmp\"\nseconds = 0\n"), {{"s.bmp", bmp_ok()}},
         {"DIR/p.toml:9: splash.seconds: 0 is outside 1 to 256; give the seconds the splash is shown"}},
        {"banner alignment", base("[banner]\nfile = \"b.bmp\"\nalign = \"middle\"\n"), {{"b.bmp", bmp_ok()}},
         {"DIR/p.toml:9: banner.align: \"middle\" is no alignment; use \"left\", \"center\" or \"right\""}},
        {"log over 1 MiB", base(many_setup_path_names(4000)), {},
         {"DIR/p.toml: [[files]], [shortcuts], [[registry]]: the uninstall log of this installation could take 1072524 bytes; setup keeps at most"
          " 1048576 (1 MiB): package fewer files, shortcuts or registry values"}},
        {"unknown key", base("[texts]\nwelcom = \"x\"\n"), {},
         {"DIR/p.toml:8: texts.welcom: unknown key; did you mean \"welcome\"?"}},
        {"unknown table", base("[shortcut]\ndesktop = []\n"), {},
         {"DIR/p.toml:7: shortcut: unknown key; did you mean \"shortcuts\"?"}},
        {"missing product", "[install]\nfolder = \"C:\\\\P\"\n[[files]]\nsource = \"a.txt\"\n", {},
         {"DIR/p.toml: [product]: missing; add the table [product]"}},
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
        {"unknown system", base("[requirements]\nsystems = [\"xp\", \"vist\"]\n"), {},
         {"DIR/p.toml:8: requirements.systems: \"vist\" is no system name; did you mean \"vista\"?"}},
        {"no system", base("[requirements]\nsystems = []\n"), {},
         {"DIR/p.toml:8: requirements.systems: is empty, so setup would run nowhere; write \"all\" or name"
          " systems from server2008, vista, server2003, xp, 2000, nt4, nt351, me, 98 or 95"}},
        {".NET as a number", base("[requirements]\ndotnet = 4.0\n"), {},
         {"DIR/p.toml:8: requirements.dotnet: \"4.0\" is no .NET Framework version that setup checks; use one of"
          " \"none\", \"1.0\", \"1.1\", \"2.0\", \"3.0\", \"3.5\""}},
        {".NET version", base("[requirements]\ndotnet = \"4.0\"\n"), {},
         {"DIR/p.toml:8: requirements.dotnet: \"4.0\" is no .NET Framework version that setup checks; use one"
          " of \"none\", \"1.0\", \"1.1\", \"2.0\", \"3.0\", \"3.5\""}},
        {".NET of the wrong type", base("[requirements]\ndotnet = true\n"), {},
         {"DIR/p.toml:8: requirements.dotnet: must be a version; use one of \"none\", \"1.0\", \"1.1\", \"2.0\","
          " \"3.0\", \"3.5\""}},
        {"code page", "code_page = 65001\n" + base(), {},
         {"DIR/p.toml:1: code_page: 65001 is not an ANSI code page of Windows; use one of 874, 932, 936, 949,"
          " 950, 1250 to 1258"}},
        {"registry root", base("[[registry]]\nroot = \"HKEY_LOCAL\"\nkey = \"K\"\n"), {},
         {"DIR/p.toml:8: registry[1].root: \"HKEY_LOCAL\" is no root key; use one of HKCR, HKCU, HKLM, HKU,"
          " HKPD, HKCC, HKDD"}},
        {"registry key", base("[[registry]]\nroot = \"HKLM\"\nkey = \"Software\\\\\"\n"), {},
         {"DIR/p.toml:9: registry[1].key: \"Software\\\" is empty or has a leading, trailing or double"
          " backslash; write it like \"Software\\\\Acme\\\\Tool\""}},
        {"registry string and dword", base(reg + "string = \"s\"\ndword = 1\n"), {},
         {"DIR/p.toml:11: registry[1]: string and dword both give the data; keep one"}},
        {"registry dword range", base(reg + "dword = -1\n"), {},
         {"DIR/p.toml:10: registry[1].dword: -1 is outside 0 to 4294967295"}},
        {"registry name without data", base(reg + "name = \"V\"\n"), {},
         {"DIR/p.toml:10: registry[1].name: belongs to no value: give string or dword, or remove name for an"
          " entry that only creates the key"}},
        {"empty licence", base("[texts]\nlicence_file = \"l.txt\"\n"), {{"l.txt", ""}},
         {"DIR/p.toml:8: texts.licence_file: DIR/l.txt is empty, which would leave out the Licence page;"
          " remove the key or write the licence"}},
        {"welcome twice", base("[texts]\nwelcome = \"w\"\nwelcome_file = \"w.txt\"\n"), {{"w.txt", "w"}},
         {"DIR/p.toml:9: texts: welcome and welcome_file both give the text; keep one"}},
        {"product with backslash", "[product]\nname = \"A\\\\B\"\n[install]\nfolder = \"C:\\\\P\"\n[[files]]\nsource = \"a.txt\"\n", {},
         {"DIR/p.toml:2: product.name: holds a backslash, which would add a level to the product's registry"
          " key; remove it"}},
        {"arp field without the entry", "[product]\nname = \"P\"\nadd_remove_programs = false\nversion = \"1\"\n[install]\nfolder = \"C:\\\\P\"\n[[files]]\nsource = \"a.txt\"\n", {},
         {"DIR/p.toml:4: product.version: is written only into the Add/Remove Programs entry, which"
          " add_remove_programs = false turns off; remove one of the two"}},
        {"icon not packaged", "[product]\nname = \"P\"\nicon = \"p.ico\"\n[install]\nfolder = \"C:\\\\P\"\n[[files]]\nsource = \"a.txt\"\n", {},
         {"DIR/p.toml:3: product.icon: \"p.ico\" names no packaged file; give the installed path of one of the"
          " [[files]], such as \"a.txt\""}},
        {"TOML syntax", "[product\nname = 1\n", {},
         {"DIR/p.toml:1: Error while parsing table header: expected ']', saw '\\n'; fix the TOML syntax"}},
        {"wrong type", "[product]\nname = 5\n[install]\nfolder = \"C:\\\\P\"\n[[files]]\nsource = \"a.txt\"\n", {},
         {"DIR/p.toml:2: product.name: must be a string; write it in double quotes"}},
    };
}

// Runs the table above through errors_of(). A new refusal needs an entry there and no code here.
TEST(Validation, EveryMessageWordForWord)
{
    for (const Case &c : cases()) {
        // Names the entry in a failure; without it all failures would point to the same line of
        // the loop.
        SCOPED_TRACE(c.name);
        // Created inside the loop so that each case starts with an empty folder. Files left by
        // another case could satisfy a source that is meant to be missing, or clash with one by
        // name.
        TempDir dir;
        std::vector<std::string> got = errors_of(dir, c);
        // Compares the whole lists, so a message too many, one too few or a changed order fails
        // just as a changed word does. EXPECT lets the remaining cases run after a failure.
        EXPECT_EQ(got, c.errors);
    }
}

// Covers the size limit of the package image with a source file that has the limit's full size.
// Only load_project() runs, through errors_of(), so the refusal must come while the project is
// loaded and not later in the build.
TEST(Validation, AnImageOverTheLimitIsRefusedBeforeAnyFileIsRead)
{
    TempDir dir;
    // A sparse file: its size counts, its bytes are never read.
    write_file(dir / "big.bin", "");
    // truncate() extends an existing file and creates none, which is why big.bin is written first.
    // If the file system refuses the size, the rest of the test would have nothing to measure, so
    // it stops here.
    ASSERT_EQ(truncate((dir / "big.bin").c_str(), (off_t)kMaxImageSize), 0);
    // Replaces the default entry, so big.bin is the only packaged file and a.txt does not count.
    // The expected errors stay empty because the message is checked below.
    Case c{"image", base("", "[[files]]\nsource = \"big.bin\"\n"), {}, {}};
    std::vector<std::string> got = errors_of(dir, c);
    // ASSERT and not EXPECT, as got[0] must not be touched when the list is empty.
    ASSERT_EQ(got.size(), 1u);
    // The image comes to 1073742184 bytes, 360 more than the limit of 1073741824: the data alone
    // would just fit, and what the image holds beside it tips the balance. If the layout of the
    // image changes, this number changes too.
    EXPECT_EQ(got[0], "DIR/p.toml: [[files]]: the package image would be 1073742184 bytes; a 32-bit setup can hold at most "
                      "1073741824 (1 GiB) beside its read buffer: package fewer or smaller files");
}

// Tests the joint limit by calling check_package_size() directly with made-up sizes, so no file of
// a gigabyte is needed. The two calls lie on either side of the limit.
TEST(Validation, ImageAndPackageTogether)
{
    Diag diag;
    // The sum is exactly kMaxImageAndPackage, which is still allowed.
    check_package_size("p.toml", kMaxImageAndPackage - 100, 100, diag);
    EXPECT_TRUE(diag.ok());
    // One byte more is refused. The same Diag is used again, so the single error counted below
    // must come from this call.
    check_package_size("p.toml", kMaxImageAndPackage - 100, 101, diag);
    ASSERT_EQ(diag.errors.size(), 1u);
    // The message gives both parts and the limit: 1073741824 - 100 = 1073741724 for the image and
    // 101 for the package, together 1073741825.
    EXPECT_EQ(diag.errors[0], "p.toml: the package image (1073741724 bytes) and the compressed package (101 bytes) "
                              "together exceed 1073741824 bytes (1 GiB), which a 32-bit setup must hold at once: "
                              "package fewer or smaller files");
}

// Runs the whole build on a project whose source is missing, once over an existing output and once
// towards a new one, and checks that the folder is left as it was.
TEST(Validation, NothingIsWrittenOnAnError)
{
    TempDir dir;
    // Written directly and not through errors_of(), which would add an a.txt and upset the count
    // of files at the end.
    write_file(dir / "p.toml", base("", "[[files]]\nsource = \"nope\"\n"));
    // Stands for the setup of an earlier build; its three bytes are what must still be there after
    // the failed one.
    write_file(dir / "old.exe", "old");
    BuildOptions o;
    o.project = dir / "p.toml";
    o.output = dir / "old.exe";
    Diag diag;
    BuildReport r;
    EXPECT_FALSE(build_setup(o, test::fake_stub(), &r, diag));
    // Comparing the content and not just the existence also catches an output that was opened and
    // emptied before the error was found.
    EXPECT_EQ(test::read_bytes(dir / "old.exe"), std::vector<std::uint8_t>({'o', 'l', 'd'}));
    // The second run has no file to preserve, so it shows whether a failed build creates its
    // output.
    o.output = dir / "new.exe";
    EXPECT_FALSE(build_setup(o, test::fake_stub(), &r, diag));
    EXPECT_FALSE(std::filesystem::exists(dir / "new.exe"));
    // Counts the regular files directly in the folder after both runs. is_regular_file() adds 1 or
    // 0, so folders do not count, and a leftover file of any name is noticed without the test
    // knowing how it would be called.
    std::size_t entries = 0;
    for (auto &e : std::filesystem::directory_iterator(dir.path()))
        entries += e.is_regular_file();
    EXPECT_EQ(entries, 2u);  // p.toml and old.exe: no temporary file left either
}

}  // namespace
}  // namespace quorvel
