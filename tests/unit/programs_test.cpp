// The built programs as files: exact sizes, PE flags, imports, and setup's resources
// (the wizard template control by control, the embedded uninstaller, icon, manifest).
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/package.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Reads in binary mode, so no byte is translated and sizes are exact. A file that cannot be opened
// gives an empty vector, and the first u32 in Pe's constructor then throws.
Bytes read_file(const char *path)
{
    std::ifstream f(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), {});
}

// PE fields are little-endian: the bytes 4C 01 give 0x14C. Reading through at() makes an offset
// past the end throw instead of returning stray memory.
unsigned u16(const Bytes &b, size_t at) { return b.at(at) | b.at(at + 1) << 8; }
unsigned u32(const Bytes &b, size_t at) { return u16(b, at) | u16(b, at + 2) << 16; }

struct Pe {
    Bytes file;
    size_t opt = 0; // optional header
    struct Section {
        std::string name;
        // va and vsize describe the section in the loaded image, raw and rawsize its bytes in the
        // file. The constructor fills these by position, so the order matters.
        unsigned va, vsize, raw, rawsize;
    };
    std::vector<Section> sections;

    explicit Pe(const char *path) : file(read_file(path))
    {
        // 0x3C holds the offset of the PE signature. The signature takes 4 bytes and the file
        // header 20, which puts the optional header at pe + 24.
        size_t pe = u32(file, 0x3C);
        EXPECT_EQ(u32(file, pe), 0x4550u);
        unsigned count = u16(file, pe + 6);
        opt = pe + 24;
        size_t sec = opt + u16(file, pe + 20);
        for (unsigned i = 0; i < count; i++, sec += 40)
            sections.push_back({ std::string((const char *)&file[sec], strnlen((const char *)&file[sec], 8)),
                                 u32(file, sec + 12), u32(file, sec + 8), u32(file, sec + 20), u32(file, sec + 16) });
    }
    // Turns an address relative to the image base into a file offset: with va 0x1000 and raw
    // 0x200, rva 0x1010 becomes 0x210. An address in no section records a test failure and gives
    // 0.
    size_t offset(unsigned rva) const
    {
        for (const Section &s : sections)
            if (rva >= s.va && rva < s.va + std::max(s.vsize, s.rawsize))
                return s.raw + (rva - s.va);
        ADD_FAILURE() << "rva " << rva << " outside the sections";
        return 0;
    }
    // Gives the RVA of a data directory and leaves out its size. In a PE32 optional header the
    // directories start at byte 96, 8 bytes each; index 1 is the import table and 2 the resources.
    unsigned directory(int index) const { return u32(file, opt + 96 + 8 * index); }

    std::set<std::string> imported_dlls() const
    {
        std::set<std::string> dlls;
        // Import descriptors are 20 bytes each, with the RVA of the DLL's name at 12; a descriptor
        // with a zero there ends the list.
        for (size_t d = offset(directory(1)); u32(file, d + 12); d += 20) {
            std::string name((const char *)&file[offset(u32(file, d + 12))]);
            for (char &c : name)
                c = (char)tolower((unsigned char)c);
            dlls.insert(name);
        }
        return dlls;
    }

    // The data of resource type/id (first language), as offset and size in the file.
    bool resource(unsigned type, unsigned id, size_t *at, unsigned *size, unsigned *lang = nullptr) const
    {
        // Directory offsets inside the resource tree count from its root, while the address in a
        // data entry is an RVA. That is why root is added to the former and offset() applied to
        // the latter.
        unsigned base = directory(2);
        size_t root = offset(base);
        // Searches one directory level for an id, or takes the first entry when any is set. The
        // result counts from the root, with the high bit that marks a subdirectory cleared; -1
        // means not found.
        auto find = [&](size_t dir, unsigned want, bool any) -> long {
            unsigned named = u16(file, dir + 12), ids = u16(file, dir + 14);
            for (unsigned i = 0; i < named + ids; i++) {
                size_t e = dir + 16 + 8 * i;
                if (any || u32(file, e) == want) {
                    if (lang && any)
                        *lang = u32(file, e);
                    return (long)(u32(file, e + 4) & 0x7FFFFFFF);
                }
            }
            return -1;
        };
        long t = find(root, type, false);
        if (t < 0)
            return false;
        long n = find(root + t, id, false);
        if (n < 0)
            return false;
        long l = find(root + n, 0, true);
        size_t entry = root + l;
        *at = offset(u32(file, entry));
        *size = u32(file, entry + 4);
        return true;
    }
};

TEST(Programs, ExactSizesAndPeFlags)
{
    struct Case {
        const char *path;
        size_t size;
    };
    for (const Case &c : { Case{ QV_SETUP_EXE, STUB_SIZE }, Case{ QV_UNINSTALL_EXE, UNINSTALLER_SIZE } }) {
        Pe pe(c.path);
        EXPECT_EQ(pe.file.size(), c.size) << c.path;
        EXPECT_EQ(STUB_SIZE % 512, 0);
        size_t coff = u32(pe.file, 0x3C) + 4;
        EXPECT_EQ(u16(pe.file, coff), 0x14Cu) << "i386";
        EXPECT_EQ(u16(pe.file, pe.opt), 0x10Bu) << "PE32";
        EXPECT_EQ(u16(pe.file, pe.opt + 68), 2u) << "GUI subsystem";
        EXPECT_EQ(u16(pe.file, pe.opt + 48), 4u) << "subsystem version 4.0";
        EXPECT_EQ(u16(pe.file, pe.opt + 50), 0u);
        EXPECT_EQ(u16(pe.file, pe.opt + 40), 4u) << "OS version 4.0";
    }
}

TEST(Programs, ImportOnlySystemDlls)
{
    const std::set<std::string> allowed = { "kernel32.dll", "user32.dll", "gdi32.dll", "advapi32.dll",
                                            "shell32.dll", "ole32.dll", "comctl32.dll" };
    for (const char *path : { QV_SETUP_EXE, QV_UNINSTALL_EXE }) {
        std::set<std::string> dlls = Pe(path).imported_dlls();
        for (const std::string &d : dlls)
            EXPECT_TRUE(allowed.count(d)) << path << " imports " << d;
        EXPECT_TRUE(dlls.count("comctl32.dll")) << path << ": the manifest's common controls need it";
    }
}

// Three sections, so that the headers take 512 bytes; setup's data section is packed and
// takes no bytes in the file (tool/stub_pack), the uninstaller's is as linked.
TEST(Programs, ThreeSectionsBehindHalfAKilobyteOfHeaders)
{
    for (const char *path : { QV_SETUP_EXE, QV_UNINSTALL_EXE }) {
        Pe pe(path);
        EXPECT_EQ(u32(pe.file, pe.opt + 60), 512u) << path << ": SizeOfHeaders";
        ASSERT_EQ(pe.sections.size(), 3u) << path;
        const char *names[] = { ".text", ".data", ".rsrc" };
        for (unsigned i = 0; i < 3; i++)
            EXPECT_EQ(pe.sections[i].name, names[i]) << path;
        bool is_setup = path == std::string(QV_SETUP_EXE);
        // Comparing two booleans checks both directions: setup's .data must be empty in the file
        // and the uninstaller's must not be.
        EXPECT_EQ(pe.sections[1].rawsize == 0, is_setup) << path << ": .data in the file";
    }
}

// No lookup tables (the loaders read the names from the address tables), every DLL's
// table ends in a zero of its own, and each function is imported once.
TEST(Programs, ImportTablesWithoutLookupTables)
{
    const std::map<std::string, std::string> anchors = { { "ExitProcess", "kernel32.dll" },
                                                         { "MessageBoxA", "user32.dll" },
                                                         { "RegCloseKey", "advapi32.dll" },
                                                         { "InitCommonControls", "comctl32.dll" } };
    for (const char *path : { QV_SETUP_EXE, QV_UNINSTALL_EXE }) {
        Pe pe(path);
        std::map<std::string, std::string> dll_of;
        for (size_t d = pe.offset(pe.directory(1)); u32(pe.file, d + 12); d += 20) {
            EXPECT_EQ(u32(pe.file, d), 0u) << path << ": a lookup table";
            std::string dll((const char *)&pe.file[pe.offset(u32(pe.file, d + 12))]);
            for (char &c : dll)
                c = (char)tolower((unsigned char)c);
            unsigned count = 0;
            // In the file, each 4-byte address table entry holds the RVA of a name record; the
            // loader replaces it with the function's address. A zero entry ends the table.
            for (size_t t = pe.offset(u32(pe.file, d + 16)); u32(pe.file, t); t += 4, count++) {
                ASSERT_EQ(u32(pe.file, t) & 0x80000000u, 0u) << path << ": imported by ordinal";
                std::string name((const char *)&pe.file[pe.offset(u32(pe.file, t)) + 2]);
                EXPECT_FALSE(name.empty()) << path << " " << dll;
                // The map spans all DLLs of the program, so emplace also fails for a name that two
                // DLLs supply.
                EXPECT_TRUE(dll_of.emplace(name, dll).second) << path << ": " << name << " imported twice";
            }
            EXPECT_GT(count, 0u) << path << ": nothing imported from " << dll;
        }
        // A missing function makes operator[] insert an empty DLL name, which then fails the
        // comparison.
        for (const auto &[name, dll] : anchors)
            EXPECT_EQ(dll_of[name], dll) << path << ": " << name;
    }
}

TEST(Programs, SetupCarriesTheBuiltUninstaller)
{
    Pe setup(QV_SETUP_EXE);
    Bytes uninstaller = read_file(QV_UNINSTALL_EXE);
    size_t at;
    unsigned size;
    // a named type ("FILE") is looked up among the named entries: walk them by hand
    size_t root = setup.offset(setup.directory(2));
    bool found = false;
    // Named entries come before the numbered ones, so their count alone bounds this walk.
    for (unsigned i = 0; i < u16(setup.file, root + 12); i++) {
        size_t e = root + 16 + 8 * i;
        size_t name = root + (u32(setup.file, e) & 0x7FFFFFFF);
        std::string type;
        // A resource name is a length word followed by that many UTF-16 units, without a NUL.
        for (unsigned k = 0; k < u16(setup.file, name); k++)
            type += (char)u16(setup.file, name + 2 + 2 * k);
        if (type != "FILE")
            continue;
        size_t ids = root + (u32(setup.file, e + 4) & 0x7FFFFFFF);
        ASSERT_EQ(u32(setup.file, ids + 16), 1u);
        size_t langs = root + (u32(setup.file, ids + 20) & 0x7FFFFFFF);
        // The first language entry starts at 16 and its offset field is at 20. It points to a data
        // entry, not a subdirectory, so there is no high bit to clear.
        size_t data = root + u32(setup.file, langs + 20);
        at = setup.offset(u32(setup.file, data));
        size = u32(setup.file, data + 4);
        found = true;
    }
    ASSERT_TRUE(found) << "no resource FILE 1";
    ASSERT_EQ(size, UNINSTALLER_SIZE);
    EXPECT_TRUE(std::equal(uninstaller.begin(), uninstaller.end(), setup.file.begin() + (long)at));
}

TEST(Programs, IconsAndManifest)
{
    for (const char *path : { QV_SETUP_EXE, QV_UNINSTALL_EXE }) {
        Pe pe(path);
        size_t at;
        unsigned size;
        ASSERT_TRUE(pe.resource(14, 1, &at, &size)) << path << ": icon group 1";
        ASSERT_EQ(u16(pe.file, at + 4), 2u) << "two images";
        std::set<unsigned> sizes;
        for (unsigned i = 0; i < 2; i++) {
            // The group header is 6 bytes and each entry 14, with width at 0, colour count at 2
            // and bits per pixel at 6.
            size_t e = at + 6 + 14 * i;
            sizes.insert(pe.file[e]);
            // Uninstall's icon is in 256 colours; setup's eight colours fit the 16-colour
            // format, which takes half the pixel bytes.
            bool is_setup = path == std::string(QV_SETUP_EXE);
            EXPECT_EQ(u16(pe.file, e + 6), is_setup ? 4u : 8u) << path << ": bits per pixel";
            // The colour count is one byte, and 0 stands for 256 colours or more.
            EXPECT_EQ(pe.file[e + 2], is_setup ? 16u : 0u) << path << ": colour count";
        }
        EXPECT_EQ(sizes, (std::set<unsigned>{ 16, 32 }));
        ASSERT_TRUE(pe.resource(24, 1, &at, &size)) << path << ": manifest";
        std::string manifest((const char *)&pe.file[at], size);
        EXPECT_NE(manifest.find("name=\"Quorvel\" version=\"1.0.0.0\""), std::string::npos);
        EXPECT_NE(manifest.find("name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\" "
                                "processorArchitecture=\"*\" publicKeyToken=\"6595b64144ccf1df\""),
                  std::string::npos);
        // Without this entry Windows 8.1 and later report themselves as 6.2 through GetVersionEx.
        // The rows in startup_test.cpp accept 6.2 and have none for 10.0.
        EXPECT_EQ(manifest.find("supportedOS"), std::string::npos);
    }
}

// The wizard template: classic layout, language 1033, every control as the wizard expects.
TEST(Programs, WizardTemplateControlByControl)
{
    Pe pe(QV_SETUP_EXE);
    size_t at;
    unsigned size, lang = 0;
    ASSERT_TRUE(pe.resource(5, 1, &at, &size, &lang));
    EXPECT_EQ(lang, 1033u);
    const Bytes &f = pe.file;
    // p is the cursor that word, dword and text all advance, so the reads below must follow the
    // template's field order exactly.
    size_t p = at;
    auto word = [&]() { unsigned v = u16(f, p); p += 2; return v; };
    auto dword = [&]() { unsigned v = u32(f, p); p += 4; return v; };
    // A template text is either 0xFFFF and an ordinal, returned as "#130", or UTF-16 units up to a
    // zero word. An empty text is just that zero.
    auto text = [&]() {
        std::string s;
        if (u16(f, p) == 0xFFFF) {
            p += 2;
            return "#" + std::to_string(word());
        }
        while (unsigned c = word())
            s += (char)c;
        return s;
    };
    EXPECT_NE(u16(f, p + 2), 0xFFFFu) << "not the extended template";
    EXPECT_EQ(dword(), 0x90C808C0u);
    EXPECT_EQ(dword(), 0u);
    unsigned count = word();
    ASSERT_EQ(count, 17u);
    EXPECT_EQ(word(), 0u);
    EXPECT_EQ(word(), 0u);
    EXPECT_EQ(word(), 328u);
    EXPECT_EQ(word(), 213u);
    EXPECT_EQ(text(), "") << "menu";
    EXPECT_EQ(text(), "") << "class";
    EXPECT_EQ(text(), "") << "caption";
    EXPECT_EQ(word(), 8u);
    EXPECT_EQ(text(), "MS Sans Serif");

    struct Control {
        unsigned id;
        const char *cls;
        const char *text;
        unsigned style, x, y, w, h;
    };
    // The class ordinals are 128 for a button, 129 for an edit field and 130 for static text. Ids
    // are 16 bits wide, so 65535 is -1.
    const Control expected[] = {
        { 65535, "#130", "", 0x50001012, 0, 37, 328, 1 },
        { 65535, "#130", "", 0x50001012, 47, 179, 280, 1 },
        { 1, "#130", "Quorvel", 0x58000000, 4, 174, 43, 8 },
        { 2, "#130", "", 0x50000000, 12, 4, 302, 12 },
        { 3, "#130", "", 0x50000000, 20, 16, 294, 16 },
        { 4, "#130", "", 0x50000000, 14, 52, 300, 100 },
        { 5, "#130", "", 0x50000000, 14, 160, 300, 11 },
        { 6, "#130", "Press Page Down to see the rest of the agreement.", 0x40000000, 14, 46, 300, 15 },
        { 7, "#130", "", 0x40000000, 14, 153, 300, 17 },
        { 8, "#130", "", 0x40000000, 14, 52, 300, 20 },
        { 15, "#128", "Cancel", 0x50010300, 265, 189, 50, 14 },
        { 16, "#128", "", 0x50010300, 202, 189, 50, 14 },
        { 17, "#128", "< Back", 0x40010300, 151, 189, 50, 14 },
        { 18, "#128", "Destination Folder", 0x40000007, 8, 111, 312, 32 },
        { 19, "#128", "Browse...", 0x40010300, 259, 122, 50, 14 },
        { 20, "#129", "", 0x40A10004, 14, 60, 297, 90 },
        { 21, "#129", "", 0x40810080, 18, 123, 230, 12 },
    };
    for (const Control &c : expected) {
        // Each control starts on a 4-byte boundary, for example 1002 moves to 1004. p counts from
        // the start of the file, so this relies on the template itself beginning at a multiple of
        // four.
        p = (p + 3) & ~(size_t)3;
        SCOPED_TRACE("control " + std::to_string(c.id) + " " + c.text);
        EXPECT_EQ(dword(), c.style);
        EXPECT_EQ(dword(), 0u) << "extended style";
        EXPECT_EQ(word(), c.x);
        EXPECT_EQ(word(), c.y);
        EXPECT_EQ(word(), c.w);
        EXPECT_EQ(word(), c.h);
        EXPECT_EQ(word(), c.id);
        EXPECT_EQ(text(), c.cls);
        EXPECT_EQ(text(), c.text);
        EXPECT_EQ(word(), 0u) << "creation data";
    }
    EXPECT_LE(p, at + size);
}

} // namespace
