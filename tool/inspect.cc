/*
 * Turns a setup program back into a readable description of its package. read_package_info decodes
 * the file, has the image checked, then walks header and script with setup's readers and copies
 * what they find into a PackageInfo. The two print functions work from that structure alone, one
 * for people and one as JSON. The walk must follow the stored order, since one cursor passes
 * through the files, shortcuts, registry and finish text in turn.
 */
#include "tool/inspect.h"

#include "setup/install/script.h"
#include "common/header.h"
#include "common/package.h"
#include "tool/coded.h"
#include "tool/container.h"
#include "tool/json.h"
#include "tool/text.h"

namespace quorvel {
namespace {

// The reader returns only known codes; "?" would show a reader that knows one more.
const char *shortcut_kind(unsigned char code)
{
    const char *name = shortcut_kinds().name_of(code);
    return name ? name : "?";
}

// Setup draws any other setting byte as left-aligned.
const char *banner_alignment(unsigned setting)
{
    // A byte that is not in the table has no name, so the name for left is looked up instead.
    const char *name = banner_alignments().name_of(setting);
    return name ? name : banner_alignments().name_of(BANNER_ALIGN_LEFT);
}

// A length of zero means that there is no bitmap; the other fields then keep their defaults. The
// result of bitmap_read is not tested, so this may only be called on a checked image.
void read_bitmap(const BitmapBlock &b, PackageInfo::Bitmap *out)
{
    out->present = b.length != 0;
    if (!out->present)
        return;
    BitmapView v;
    bitmap_read(b.bmp, b.length, &v);  // check_image has accepted it
    out->setting = b.setting;
    out->width = v.width;
    out->height = v.height;
    out->bytes = b.length;
}

// Pads to eight digits: 0x1A2B becomes 00001A2B. The buffer needs nine bytes, with the closing
// zero.
std::string hex32(std::uint32_t v)
{
    char buf[16];
    snprintf(buf, sizeof buf, "%08X", v);
    return buf;
}

// The first line that holds more than blanks (a licence often opens with empty lines),
// with " ..." when more text follows it.
std::string first_line(const std::string &s)
{
    // Each pass looks at one line, from `start` to the line end at `end`, and stops when something
    // other than a blank comes before that end. CR LF counts as two line ends with an empty line
    // between, which is skipped like any other. For an empty line, a line of two blanks, then MIT
    // and more text, the loop stops at MIT and the result is "MIT ...".
    std::size_t start = 0, end = 0;
    for (;; start = end + 1) {
        end = s.find_first_of("\r\n", start);
        std::size_t text = s.find_first_not_of(" \t", start);
        if (end == std::string::npos || (text != std::string::npos && text < end))
            break;
    }
    // The last line has no line end after it, so it is returned whole, even if it is empty or
    // blank.
    if (end == std::string::npos)
        return s.substr(start);
    // Blanks and line ends alone do not count as more text, so a single line with a newline behind
    // it gets no dots.
    bool more = s.find_first_not_of(" \t\r\n", end) != std::string::npos;
    return s.substr(start, end - start) + (more ? " ..." : "");
}

}  // namespace

// `info` is left as it was when the package is refused, since it is reset only after both checks.
// The reset clears `icon` too and nothing here sets it, so a caller has to fill it in afterwards.
bool read_package_info(const std::vector<std::uint8_t> &file, int code_page, PackageInfo *info, std::string *why)
{
    Decoded d;
    if (!decode_package(file, &d, why) || !check_image(d.image, why))
        return false;
    // The header and the records point into `d.image`, which ends with this function; converting
    // each text into a string of its own lets `info` outlive it.
    auto text = [&](const char *s) { return from_code_page(s, code_page); };
    *info = PackageInfo();
    info->file_size = file.size();
    info->package_size = d.span.size;
    // The stream takes up the rest of the package after its fixed leading part.
    info->stream_size = d.span.size - PACKAGE_STREAM_OFFSET;
    info->signed_file = d.span.signed_file;
    info->certificate_size = d.span.certificate_size;
    info->crc = d.stored_crc;
    info->unpacked_size = d.unpacked_size;

    HeaderView h;
    // From here on the results of the header and finish readers are not tested; the code relies on
    // check_image having accepted the image.
    header_locate(d.image.data(), (unsigned)d.image.size(), &h);
    read_bitmap(h.splash, &info->splash);
    read_bitmap(h.banner, &info->banner);
    // The position depends on the width that read_bitmap has just filled in.
    if (info->banner.present)
        info->banner.x_offset = banner_x_offset(h.banner.setting, info->banner.width);
    info->all_systems = h.all_systems == 1;
    // The place of a flag is also its row in the table of systems, so the names come out in table
    // order.
    for (int i = 0; i < SYS_FLAG_COUNT; i++)
        if (h.system_flags[i] == 1)
            info->systems.push_back(systems().name_of((unsigned)i));
    const char *dotnet = dotnet_versions().name_of(h.dotnet);
    // An unknown code keeps its number in the output: 200 would read "unknown (200)".
    info->dotnet = dotnet ? dotnet : "unknown (" + std::to_string(h.dotnet) + ")";
    info->admin = h.admin != 0;
    info->title = text(h.window_title);
    info->product = text(h.product_name);
    info->welcome = text(h.welcome_text);
    info->licence = text(h.licence_text);
    // Without the cast, a byte above 0x7F would turn negative where char is signed, and then into
    // a huge code.
    info->folder_code = (unsigned char)h.folder_spec[0];
    // The first byte is the folder code and the path follows it. An empty text has no byte to
    // skip, and going one further would pass its closing zero. Code 1 followed by Café\Tool gives
    // {ProgramFiles}\Café\Tool.
    std::string rest = h.folder_spec[0] ? text(h.folder_spec + 1) : std::string();
    if (const char *token = folder_tokens().name_of(info->folder_code))
        info->folder = std::string(token) + "\\" + rest;
    else
        info->folder = rest;

    ScriptCursor c;
    script_begin(&c, h.script, d.image.data() + d.image.size());
    FileRecord f;
    bool last = false;
    // `last` is tested before the next read, because a read after the last record would run on
    // into the shortcut section.
    while (!last && script_read_file(&c, &f, &last))
        info->files.push_back({text(f.path), f.size});
    ShortcutRecord s;
    while (script_read_shortcut(&c, &s))
        info->shortcuts.push_back({shortcut_kind(s.code), text(s.text)});
    RegistryRecord r;
    while (script_read_registry(&c, &r)) {
        // A new value for each record keeps the name or data of one from showing up in the next.
        PackageInfo::Value v;
        v.root = root_key_name(r.root);
        v.key = text(r.subkey);
        // The name kind is tested first: a record for a key alone ends after its subkey, so its
        // type byte describes no data.
        v.kind = r.name_kind == REG_NAME_KEY_ONLY ? "key only" : r.type == REG_TYPE_DWORD ? "dword" : "string";
        v.default_value = r.name_kind == REG_NAME_DEFAULT;
        if (r.name_kind == REG_NAME_NAMED)
            v.name = text(r.name);
        if (r.data)
            v.data = text(r.data);
        v.dword = r.dword;
        info->registry.push_back(v);
    }
    const char *finish;
    unsigned char restart;
    // This works only after the three loops above have run to their ends, which leaves the cursor
    // at the finish text.
    script_read_finish(&c, &finish, &restart);
    info->finish = text(finish);
    info->restart_flag = restart;
    return true;
}

// Labels are padded by hand so that values start at column 16; a new label has to keep to that
// width.
void print_package_text(const PackageInfo &i, std::ostream &out)
{
    out << "package\n"
        << "  file          " << i.file_size << " bytes" << (i.signed_file ? " (signed: certificate table of " +
                                                               std::to_string(i.certificate_size) + " bytes)" : "")
        << "\n"
        << "  package       " << i.package_size << " bytes at offset " << STUB_SIZE << ", CRC-32 " << hex32(i.crc)
        << "\n"
        << "  unpacked      " << i.unpacked_size << " bytes\n";
    if (!i.icon.empty())
        out << "  icon          " << (i.icon == "product" ? "the product's" : "Quorvel's") << "\n";
    out << "header\n";
    // The stored setting is one less than the seconds, so 4 is shown as 5 s.
    if (i.splash.present)
        out << "  splash        " << i.splash.width << " x " << i.splash.height << ", " << i.splash.bytes
            << " bytes, " << i.splash.setting + 1 << " s\n";
    else
        out << "  splash        none\n";
    if (i.banner.present)
        out << "  banner        " << i.banner.width << " x " << i.banner.height << ", " << i.banner.bytes << " bytes, "
            << banner_alignment(i.banner.setting) << " (x " << i.banner.x_offset << ")\n";
    else
        out << "  banner        none\n";
    // The licence length counts the bytes of the converted UTF-8 text, not those in the package:
    // "Légal" takes 5 bytes there and is shown as 6.
    out << "  title         " << quoted(i.title) << "\n"
        << "  product       " << quoted(i.product) << "\n"
        << "  welcome       " << quoted(i.welcome) << "\n"
        << "  licence       " << (i.licence.empty() ? std::string("none") : std::to_string(i.licence.size()) +
                                  " bytes: " + quoted(first_line(i.licence))) << "\n"
        << "  folder        " << quoted(i.folder) << "\n";
    out << "requirements\n  systems       ";
    if (i.all_systems) {
        out << "all";
    } else {
        for (std::size_t k = 0; k < i.systems.size(); k++)
            out << (k ? ", " : "") << i.systems[k];
        if (i.systems.empty())
            out << "none";
    }
    out << "\n  .NET          " << i.dotnet << "\n  admin         " << (i.admin ? "yes" : "no") << "\n";
    // Each size fits in 32 bits but their sum may not, so the total has 64.
    std::uint64_t total = 0;
    for (const auto &f : i.files)
        total += f.size;
    out << "files (" << i.files.size() << ", " << total << " bytes)\n";
    for (const auto &f : i.files) {
        std::string size = std::to_string(f.size);
        // Sizes are right-aligned in 12 columns: 5000 gets eight blanks in front. The test keeps
        // the unsigned subtraction from wrapping.
        out << "  " << std::string(size.size() < 12 ? 12 - size.size() : 0, ' ') << size << "  " << f.path << "\n";
    }
    out << "shortcuts (" << i.shortcuts.size() << ")\n";
    // The kind is padded to 13 columns, so "quicklaunch" gets two blanks. A longer kind than 13
    // letters would make the unsigned subtraction wrap to a huge count.
    for (const auto &s : i.shortcuts)
        out << "  " << s.kind << std::string(13 - s.kind.size(), ' ') << s.text << "\n";
    out << "registry (" << i.registry.size() << ")\n";
    for (const auto &v : i.registry) {
        out << "  " << v.root << "\\" << v.key;
        // Such a record has neither name nor data, so its line ends here.
        if (v.kind == "key only") {
            out << "  (key only)\n";
            continue;
        }
        out << "  " << (v.default_value ? std::string("(default)") : quoted(v.name)) << " = ";
        if (v.kind == "dword")
            out << "dword " << v.dword << "\n";
        else
            out << quoted(v.data) << "\n";
    }
    // The raw flag is printed as well, because any value other than the one for yes reads as "no".
    out << "finish\n  text          " << quoted(i.finish) << "\n  restart       "
        << (i.restart_flag == RESTART_FLAG_YES ? "yes" : "no") << " (flag " << i.restart_flag << ")\n";
}

// ordered_json keeps members in the order they are added, so the order of the statements here is
// the order of the output.
void print_package_json(const PackageInfo &i, std::ostream &out)
{
    ordered_json j;
    j["package"] = {{"file_size", i.file_size},
                    {"package_offset", (unsigned)STUB_SIZE},
                    {"package_size", i.package_size},
                    {"stream_size", i.stream_size},
                    {"crc32", hex32(i.crc)},
                    {"unpacked_size", (std::uint64_t)i.unpacked_size},
                    {"signed", i.signed_file},
                    {"certificate_size", i.certificate_size}};
    if (!i.icon.empty())
        j["package"]["icon"] = i.icon;
    // A missing bitmap becomes null, so both members are present in the output whatever the
    // package holds.
    auto bitmap = [](const PackageInfo::Bitmap &b, bool banner) {
        if (!b.present)
            return ordered_json();
        ordered_json o = {{"width", b.width}, {"height", b.height}, {"bytes", b.bytes}};
        if (banner) {
            o["align"] = banner_alignment(b.setting);
            o["x_offset"] = b.x_offset;
        } else {
            o["seconds"] = b.setting + 1;
        }
        return o;
    };
    j["splash"] = bitmap(i.splash, false);
    j["banner"] = bitmap(i.banner, true);
    j["title"] = i.title;
    j["product"] = i.product;
    j["welcome"] = i.welcome;
    j["licence"] = i.licence;
    j["folder"] = i.folder;
    j["folder_code"] = i.folder_code;
    // `systems` is either the string "all" or an array of names, and a program that reads the
    // output must accept both.
    j["requirements"] = {{"systems", i.all_systems ? ordered_json("all") : ordered_json(i.systems)},
                         {"dotnet", i.dotnet},
                         {"admin", i.admin}};
    // Made as arrays from the start, so that an empty list is printed as [] and not as null.
    ordered_json files = ordered_json::array(), shortcuts = ordered_json::array(), registry = ordered_json::array();
    for (const auto &f : i.files)
        files.push_back({{"path", f.path}, {"size", (std::uint64_t)f.size}});
    for (const auto &s : i.shortcuts)
        shortcuts.push_back({{"kind", s.kind}, {"text", s.text}});
    for (const auto &v : i.registry) {
        ordered_json r = {{"root", v.root}, {"key", v.key}, {"type", v.kind}};
        if (v.kind != "key only") {
            // A null name stands for the key's default value, which keeps it apart from a named
            // one. A record for a key alone has neither `name` nor `data`.
            r["name"] = v.default_value ? ordered_json() : ordered_json(v.name);
            // A dword is written as a number and a string as text, so the JSON type agrees with
            // `type`.
            r["data"] = v.kind == "dword" ? ordered_json((std::uint64_t)v.dword) : ordered_json(v.data);
        }
        registry.push_back(std::move(r));
    }
    j["files"] = std::move(files);
    j["shortcuts"] = std::move(shortcuts);
    j["registry"] = std::move(registry);
    j["finish"] = i.finish;
    // The yes or no answer loses the exact byte, so the raw flag follows as a member of its own.
    j["restart"] = i.restart_flag == RESTART_FLAG_YES;
    j["restart_flag"] = i.restart_flag;
    print_json(j, out);
}

}  // namespace quorvel
