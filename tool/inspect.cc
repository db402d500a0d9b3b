#include "tool/inspect.h"

#include "setup/install/script.h"
#include "common/header.h"
#include "common/package.h"
#include "tool/container.h"
#include "tool/json.h"
#include "tool/text.h"

namespace quorvel {
namespace {

const char *const kSystemNames[SYS_FLAG_COUNT] = {"server2008", "vista", "server2003", "xp",  "2000",
                                                  "nt4",        "nt351", "me",         "98", "95"};
const char *const kDotnetNames[] = {"none", "1.0", "1.1", "2.0", "3.0", "3.5"};
const char *const kFolderTokens[] = {"", "{ProgramFiles}", "{CommonFiles}", "{Windows}",
                                     "{System}", "{Desktop}", "{Documents}"};

const char *shortcut_kind(unsigned char code)
{
    switch (code) {
    case SHORTCUT_GROUP: return "group";
    case SHORTCUT_PROGRAMS: return "programs";
    case SHORTCUT_STARTMENU: return "startmenu";
    case SHORTCUT_STARTUP: return "startup";
    case SHORTCUT_DESKTOP: return "desktop";
    default: return "quicklaunch";
    }
}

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

std::string hex32(std::uint32_t v)
{
    char buf[16];
    snprintf(buf, sizeof buf, "%08X", v);
    return buf;
}

std::string first_line(const std::string &s)
{
    std::size_t end = s.find_first_of("\r\n");
    return end == std::string::npos ? s : s.substr(0, end) + " ...";
}

}  // namespace

const char *root_key_name(std::uint32_t root)
{
    static const char *const kNames[] = {"HKCR", "HKCU", "HKLM", "HKU", "HKPD", "HKCC", "HKDD"};
    return root >= ROOT_KEY_FIRST && root <= ROOT_KEY_LAST ? kNames[root - ROOT_KEY_FIRST] : "?";
}

bool read_package_info(const std::vector<std::uint8_t> &file, int code_page, PackageInfo *info, std::string *why)
{
    Decoded d;
    if (!decode_package(file, &d, why) || !check_image(d.image, why))
        return false;
    auto text = [&](const char *s) { return from_code_page(s, code_page); };
    *info = PackageInfo();
    info->file_size = file.size();
    info->package_size = d.span.size;
    info->stream_size = d.span.size - PACKAGE_STREAM_OFFSET;
    info->signed_file = d.span.signed_file;
    info->certificate_size = d.span.certificate_size;
    info->crc = d.stored_crc;
    info->unpacked_size = d.unpacked_size;

    HeaderView h;
    header_locate(d.image.data(), (unsigned)d.image.size(), &h);
    read_bitmap(h.splash, &info->splash);
    read_bitmap(h.banner, &info->banner);
    if (info->banner.present)
        info->banner.x_offset = banner_x_offset(h.banner.setting, info->banner.width);
    info->all_systems = h.all_systems == 1;
    for (int i = 0; i < SYS_FLAG_COUNT; i++)
        if (h.system_flags[i] == 1)
            info->systems.push_back(kSystemNames[i]);
    info->dotnet = h.dotnet <= DOTNET_MAX ? kDotnetNames[h.dotnet] : "unknown (" + std::to_string(h.dotnet) + ")";
    info->admin = h.admin != 0;
    info->title = text(h.window_title);
    info->product = text(h.product_name);
    info->welcome = text(h.welcome_text);
    info->licence = text(h.licence_text);
    info->folder_code = (unsigned char)h.folder_spec[0];
    std::string rest = h.folder_spec[0] ? text(h.folder_spec + 1) : std::string();
    if (info->folder_code >= FOLDER_PROGRAM_FILES && info->folder_code <= FOLDER_DOCUMENTS)
        info->folder = std::string(kFolderTokens[info->folder_code]) + "\\" + rest;
    else
        info->folder = rest;

    ScriptCursor c;
    script_begin(&c, h.script, d.image.data() + d.image.size());
    FileRecord f;
    bool last = false;
    while (!last && script_read_file(&c, &f, &last))
        info->files.push_back({text(f.path), f.size});
    ShortcutRecord s;
    while (script_read_shortcut(&c, &s))
        info->shortcuts.push_back({shortcut_kind(s.code), text(s.text)});
    RegistryRecord r;
    while (script_read_registry(&c, &r)) {
        PackageInfo::Value v;
        v.root = root_key_name(r.root);
        v.key = text(r.subkey);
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
    script_read_finish(&c, &finish, &restart);
    info->finish = text(finish);
    info->restart_flag = restart;
    return true;
}

void print_package_text(const PackageInfo &i, std::ostream &out)
{
    out << "package\n"
        << "  file          " << i.file_size << " bytes" << (i.signed_file ? " (signed: certificate table of " +
                                                               std::to_string(i.certificate_size) + " bytes)" : "")
        << "\n"
        << "  package       " << i.package_size << " bytes at offset " << STUB_SIZE << ", CRC-32 " << hex32(i.crc)
        << "\n"
        << "  unpacked      " << i.unpacked_size << " bytes\n";
    out << "header\n";
    if (i.splash.present)
        out << "  splash        " << i.splash.width << " x " << i.splash.height << ", " << i.splash.bytes
            << " bytes, " << i.splash.setting + 1 << " s\n";
    else
        out << "  splash        none\n";
    static const char *const kAlign[] = {"left", "center", "right"};
    if (i.banner.present)
        out << "  banner        " << i.banner.width << " x " << i.banner.height << ", " << i.banner.bytes << " bytes, "
            << (i.banner.setting <= 2 ? kAlign[i.banner.setting] : "left") << " (x " << i.banner.x_offset << ")\n";
    else
        out << "  banner        none\n";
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
    std::uint64_t total = 0;
    for (const auto &f : i.files)
        total += f.size;
    out << "files (" << i.files.size() << ", " << total << " bytes)\n";
    for (const auto &f : i.files) {
        std::string size = std::to_string(f.size);
        out << "  " << std::string(size.size() < 12 ? 12 - size.size() : 0, ' ') << size << "  " << f.path << "\n";
    }
    out << "shortcuts (" << i.shortcuts.size() << ")\n";
    for (const auto &s : i.shortcuts)
        out << "  " << s.kind << std::string(13 - s.kind.size(), ' ') << s.text << "\n";
    out << "registry (" << i.registry.size() << ")\n";
    for (const auto &v : i.registry) {
        out << "  " << v.root << "\\" << v.key;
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
    out << "finish\n  text          " << quoted(i.finish) << "\n  restart       "
        << (i.restart_flag == RESTART_FLAG_YES ? "yes" : "no") << " (flag " << i.restart_flag << ")\n";
}

void print_package_json(const PackageInfo &i, std::ostream &out)
{
    Json j(out);
    j.begin_object();
    j.begin_object("package")
        .value("file_size", i.file_size)
        .value("package_offset", (unsigned)STUB_SIZE)
        .value("package_size", i.package_size)
        .value("stream_size", i.stream_size)
        .value("crc32", hex32(i.crc))
        .value("unpacked_size", (std::uint64_t)i.unpacked_size)
        .boolean("signed", i.signed_file)
        .value("certificate_size", i.certificate_size)
        .end_object();
    auto bitmap = [&](const char *key, const PackageInfo::Bitmap &b, bool banner) {
        if (!b.present) {
            j.null(key);
            return;
        }
        j.begin_object(key).value("width", b.width).value("height", b.height).value("bytes", b.bytes);
        if (banner) {
            static const char *const kAlign[] = {"left", "center", "right"};
            j.value("align", b.setting <= 2 ? kAlign[b.setting] : "left").value("x_offset", b.x_offset);
        } else {
            j.value("seconds", b.setting + 1);
        }
        j.end_object();
    };
    bitmap("splash", i.splash, false);
    bitmap("banner", i.banner, true);
    j.value("title", i.title).value("product", i.product).value("welcome", i.welcome).value("licence", i.licence);
    j.value("folder", i.folder).value("folder_code", i.folder_code);
    j.begin_object("requirements");
    if (i.all_systems) {
        j.value("systems", "all");
    } else {
        j.begin_array("systems");
        for (const auto &s : i.systems)
            j.value(nullptr, s);
        j.end_array();
    }
    j.value("dotnet", i.dotnet).boolean("admin", i.admin).end_object();
    j.begin_array("files");
    for (const auto &f : i.files)
        j.begin_object().value("path", f.path).value("size", (std::uint64_t)f.size).end_object();
    j.end_array();
    j.begin_array("shortcuts");
    for (const auto &s : i.shortcuts)
        j.begin_object().value("kind", s.kind).value("text", s.text).end_object();
    j.end_array();
    j.begin_array("registry");
    for (const auto &v : i.registry) {
        j.begin_object().value("root", v.root).value("key", v.key).value("type", v.kind);
        if (v.kind != "key only") {
            if (v.default_value)
                j.null("name");
            else
                j.value("name", v.name);
            if (v.kind == "dword")
                j.value("data", (std::uint64_t)v.dword);
            else
                j.value("data", v.data);
        }
        j.end_object();
    }
    j.end_array();
    j.value("finish", i.finish).boolean("restart", i.restart_flag == RESTART_FLAG_YES);
    j.value("restart_flag", i.restart_flag);
    j.end_object();
    j.finish();
}

}  // namespace quorvel
