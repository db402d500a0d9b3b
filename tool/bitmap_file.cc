/*
 * Turns the [splash] or [banner] table of a project into a BitmapFile: the setting byte, the bytes
 * of the file, and the size and colour depth from its headers. The setting is decoded first and a
 * bad one does not stop the read, so a fault in the file is still reported in the same run. A file
 * that cannot be used ends the read before the bitmap is marked present; one that is only too
 * large draws a warning. The screen a splash is measured against is passed in, and smallest_screen
 * works it out from the system flags.
 */
#include "tool/bitmap_file.h"

#include <fstream>

#include "common/header.h"
#include "common/package.h"
#include "tool/coded.h"
#include "tool/text.h"

namespace fs = std::filesystem;

namespace quorvel {

Screen smallest_screen(std::uint8_t all_systems, const std::uint8_t *system_flags)
{
    // Oldest first, so that the system a message names is the one most likely to have
    // the small screen.
    struct Row {
        unsigned flag;
        Screen screen;
    };
    static const Row rows[] = {
        {SYS_95, {640, 480, "Windows 95"}},          {SYS_98, {640, 480, "Windows 98"}},
        {SYS_ME, {640, 480, "Windows Me"}},          {SYS_NT351, {640, 480, "Windows NT 3.51"}},
        {SYS_NT4, {640, 480, "Windows NT 4.0"}},     {SYS_2000, {640, 480, "Windows 2000"}},
        {SYS_XP, {800, 600, "Windows XP"}},          {SYS_NT52, {800, 600, "Windows Server 2003"}},
        {SYS_DESKTOP6, {800, 600, "Windows Vista"}}, {SYS_SERVER6, {800, 600, "Windows Server 2008"}},
    };
    // The first match wins, so the 640 x 480 rows must stay ahead of the 800 x 600 ones: with 2000
    // and Vista both flagged, the 2000 row is met first. With all_systems at 1 the flags are not
    // read and the Windows 95 row is returned.
    for (const Row &r : rows)
        if (all_systems == 1 || system_flags[r.flag] == 1)
            return r.screen;
    // No flag is 1: the zero width turns the splash check in read_bitmap off.
    return Screen();
}

void read_bitmap(TomlAccess &toml, const fs::path &base, const toml::table &root, const char *name, BitmapFile *bmp,
                 std::vector<ProjectInput> *inputs, Screen screen)
{
    const toml::table *t = toml.table(root, name, false);
    if (!t)
        return;
    bool splash = std::string(name) == "splash";
    std::string prefix = std::string(name) + ".";
    toml.check_keys(*t, prefix, {"file", splash ? "seconds" : "align"});
    if (splash) {
        std::int64_t seconds = 2;
        // Stored less one so that 1 to 256 fits a byte: 1 becomes 0, the preset 2 becomes 1, 256
        // becomes 255.
        if (toml.get_int(*t, prefix, "seconds", &seconds) && (seconds < 1 || seconds > 256))
            toml.error(t->get("seconds"), prefix + "seconds",
                        std::to_string(seconds) + " is outside 1 to 256; give the seconds the splash is shown");
        else
            bmp->setting = (std::uint8_t)(seconds - 1);
    } else {
        std::string align = "left";
        const toml::node *an = nullptr;
        toml.get_string(*t, prefix, "align", &align, &an);
        if (const CodedName *found = banner_alignments().find(align))
            bmp->setting = (std::uint8_t)found->code;
        else
            toml.error(an, prefix + "align",
                        "\"" + align + "\" is no alignment; use " + join_names(banner_alignments().names("\"")));
    }
    std::string file;
    const toml::node *fn = nullptr;
    // With fn still null the key is absent, and only that is reported here.
    if (!toml.get_string(*t, prefix, "file", &file, &fn)) {
        if (!fn)
            toml.missing(t, prefix + "file", "give the BMP file, such as file = \"" + std::string(name) + ".bmp\"");
        return;
    }
    fs::path path = base / file;
    // Recorded before the file is opened, so a file that is missing or refused is listed too.
    inputs->push_back({path, toml.at(fn, prefix + "file")});
    std::ifstream in(path, std::ios::binary);
    if (!in || fs::is_directory(path)) {
        toml.error(fn, prefix + "file",
                    path.string() +
                        " does not exist or cannot be read; check the path (it is "
                        "relative to the folder of " +
                        toml.label() + ")");
        return;
    }
    bmp->bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    BitmapView view;
    // The size tests come first: bytes[0] and bytes[1] need two bytes, and the cast to unsigned
    // below must not drop high bits.
    if (bmp->bytes.size() > 0xFFFFFFFFu || bmp->bytes.size() < 2 || bmp->bytes[0] != 'B' || bmp->bytes[1] != 'M') {
        toml.error(fn, prefix + "file", path.string() + " is not a BMP file; save the picture as BMP");
        return;
    }
    if (!bitmap_read(bmp->bytes.data(), (unsigned)bmp->bytes.size(), &view)) {
        toml.error(fn, prefix + "file",
                    path.string() +
                        ": its headers cannot be read or its colour table or pixel "
                        "data lie outside the file; save it again as an uncompressed BMP");
        return;
    }
    // After a refusal above, bytes may already be filled; present is what tells a usable bitmap.
    bmp->present = true;
    bmp->width = view.width;
    bmp->height = view.height;
    const unsigned char *info = view.info;
    unsigned info_size = package_read_u32(info);
    // The 12-byte core header keeps its bit count at offset 10, the longer headers at 14, both
    // little-endian: 8, 0 reads as 8.
    bmp->bits_per_pixel = info_size == 12 ? (unsigned)(info[10] | info[11] << 8) : (unsigned)(info[14] | info[15] << 8);
    if (splash && screen.width && (view.width > screen.width || view.height > screen.height)) {
        std::string screen_size = std::to_string(screen.width) + " x " + std::to_string(screen.height);
        toml.warn(fn, prefix + "file",
                  path.string() + " is " + std::to_string(view.width) + " x " + std::to_string(view.height) +
                      " pixels, larger than the " + screen_size + " screen that " + screen.system +
                      ", one of the systems that setup runs on (requirements.systems), may have; setup centres the "
                      "splash, so its edges would be cut off there: make it at most " + screen_size);
    }
    if (!splash && (view.width > BANNER_AREA_WIDTH || view.height > 60))
        toml.warn(fn, prefix + "file",
                  path.string() + " is " + std::to_string(view.width) + " x " + std::to_string(view.height) +
                      " pixels; the banner area shows at most 492 x 60 of it");
}

}  // namespace quorvel
