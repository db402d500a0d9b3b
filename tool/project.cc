#include "tool/project.h"

#include <glob.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include <toml++/toml.h>

#include "common/header.h"
#include "common/package.h"
#include "setup/install/script.h"
#include "tool/limits.h"
#include "tool/text.h"
#include "tool/win_path.h"

namespace fs = std::filesystem;

namespace quorvel {

std::uint64_t Project::files_size() const
{
    std::uint64_t n = 0;
    for (const PackagedFile &f : files)
        n += f.size;
    return n;
}

namespace {

const char kUninstallKeyPrefix[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

struct Token {
    const char *name;
    std::uint8_t code;
};
const Token kTokens[] = {
    {"{ProgramFiles}", FOLDER_PROGRAM_FILES}, {"{CommonFiles}", FOLDER_COMMON_FILES},
    {"{Windows}", FOLDER_WINDOWS},           {"{System}", FOLDER_SYSTEM},
    {"{Desktop}", FOLDER_DESKTOP},           {"{Documents}", FOLDER_DOCUMENTS},
};

struct SystemName {
    const char *name;
    int flag;
};
const SystemName kSystems[] = {
    {"server2008", SYS_SERVER6}, {"vista", SYS_DESKTOP6}, {"server2003", SYS_NT52},
    {"xp", SYS_XP},              {"2000", SYS_2000},      {"nt4", SYS_NT4},
    {"nt351", SYS_NT351},        {"me", SYS_ME},          {"98", SYS_98},
    {"95", SYS_95},
};

struct RootName {
    const char *short_name;
    const char *long_name;
    std::uint32_t value;
};
const RootName kRoots[] = {
    {"HKCR", "HKEY_CLASSES_ROOT", 0x80000000u},     {"HKCU", "HKEY_CURRENT_USER", 0x80000001u},
    {"HKLM", "HKEY_LOCAL_MACHINE", 0x80000002u},    {"HKU", "HKEY_USERS", 0x80000003u},
    {"HKPD", "HKEY_PERFORMANCE_DATA", 0x80000004u}, {"HKCC", "HKEY_CURRENT_CONFIG", 0x80000005u},
    {"HKDD", "HKEY_DYN_DATA", 0x80000006u},
};

const char *const kDotnet[] = {"none", "1.0", "1.1", "2.0", "3.0", "3.5"};

// to_code_page's "byte N" for input that is not UTF-8; a character is at most 4 bytes.
bool not_utf8(const std::string &bad) { return bad.size() > 4 && bad.compare(0, 5, "byte ") == 0; }

std::string join_names(const std::vector<std::string> &names)
{
    std::string out;
    for (std::size_t i = 0; i < names.size(); i++) {
        if (i)
            out += i + 1 == names.size() ? " or " : ", ";
        out += names[i];
    }
    return out;
}

// One reader per project file: the place of every message, the conversions, the checks.
class Loader {
public:
    Loader(Project &p, Diag &d) : p_(p), d_(d), label_(p.file.string()), base_(p.file.parent_path()) {}

    void run();

private:
    Project &p_;
    Diag &d_;
    std::string label_;
    fs::path base_;
    std::map<std::string, std::size_t> file_index_;  // folded installed path -> files[i]
    std::set<std::string> folders_;                  // folded folders that files lie in

    // "quorvel.toml:12: files[2].to"
    std::string at(const toml::node *n, const std::string &key) const
    {
        std::string s = label_;
        if (n && n->source().begin.line)
            s += ":" + std::to_string(n->source().begin.line);
        return s + ": " + key;
    }
    void error(const toml::node *n, const std::string &key, const std::string &what)
    {
        d_.error(at(n, key) + ": " + what);
    }

    void check_keys(const toml::table &t, const std::string &prefix, const std::vector<std::string> &allowed);
    const toml::table *table(const toml::table &root, const char *name, bool required);

    bool get_string(const toml::table &t, const std::string &prefix, const char *key, std::string *out,
                    const toml::node **where = nullptr);
    bool get_bool(const toml::table &t, const std::string &prefix, const char *key, bool *out);
    bool get_int(const toml::table &t, const std::string &prefix, const char *key, std::int64_t *out);
    const toml::array *get_array(const toml::table &t, const std::string &prefix, const char *key);

    // UTF-8 -> code page with the message for a character that does not fit.
    bool convert(const toml::node *n, const std::string &key, const std::string &utf8, std::string *out);
    bool no_control(const toml::node *n, const std::string &key, const std::string &s, bool allow_lines);
    bool read_text_file(const toml::node *n, const std::string &key, const std::string &name, std::string *out);
    // Parts -> code page bytes joined with backslashes. `subject` starts the message
    // ("DIR/x.txt: its installed path \"...\"") when the parts come from a source file.
    bool installed_path_bytes(const toml::node *n, const std::string &key, const std::vector<std::string> &parts,
                              std::string *out, const std::string &subject = "");

    void read_product(const toml::table &root);
    void read_texts(const toml::table &root);
    void read_install(const toml::table &root);
    void read_requirements(const toml::table &root);
    void read_bitmap(const toml::table &root, const char *name, BitmapFile *bmp);
    void read_files(const toml::table &root);
    void read_file_entry(const toml::table &t, const std::string &prefix);
    void add_file(const toml::node *n, const std::string &key, const fs::path &source,
                  const std::vector<std::string> &parts);
    void read_shortcuts(const toml::table &root);
    bool find_installed(const toml::node *n, const std::string &key, const std::string &path, std::string *out);
    void read_registry(const toml::table &root);
    void add_add_remove_programs(const toml::table &root);

    // [product] values kept for the Add/Remove Programs records
    bool arp_ = true;
    std::string version_, publisher_, url_, icon_;
    const toml::node *icon_node_ = nullptr;
};

void Loader::check_keys(const toml::table &t, const std::string &prefix, const std::vector<std::string> &allowed)
{
    for (auto &&[k, v] : t) {
        std::string key(k.str());
        if (std::find(allowed.begin(), allowed.end(), key) != allowed.end())
            continue;
        std::string what = "unknown key";
        std::string near = closest(key, allowed);
        if (!near.empty())
            what += "; did you mean \"" + near + "\"?";
        else
            what += "; the keys here are " + join_names(allowed);
        error(&v, prefix + key, what);
    }
}

const toml::table *Loader::table(const toml::table &root, const char *name, bool required)
{
    const toml::node *n = root.get(name);
    if (!n) {
        if (required)
            d_.error(label_ + ": [" + name + "]: missing; add the table [" + name + "]");
        return nullptr;
    }
    if (!n->is_table()) {
        error(n, name, std::string("must be a table; write it as [") + name + "]");
        return nullptr;
    }
    return n->as_table();
}

bool Loader::get_string(const toml::table &t, const std::string &prefix, const char *key, std::string *out,
                        const toml::node **where)
{
    const toml::node *n = t.get(key);
    if (where)
        *where = n;
    if (!n)
        return false;
    if (!n->is_string()) {
        error(n, prefix + key, "must be a string; write it in double quotes");
        return false;
    }
    *out = n->as_string()->get();
    return true;
}

bool Loader::get_bool(const toml::table &t, const std::string &prefix, const char *key, bool *out)
{
    const toml::node *n = t.get(key);
    if (!n)
        return false;
    if (!n->is_boolean()) {
        error(n, prefix + key, "must be true or false");
        return false;
    }
    *out = n->as_boolean()->get();
    return true;
}

bool Loader::get_int(const toml::table &t, const std::string &prefix, const char *key, std::int64_t *out)
{
    const toml::node *n = t.get(key);
    if (!n)
        return false;
    if (!n->is_integer()) {
        error(n, prefix + key, "must be a whole number");
        return false;
    }
    *out = n->as_integer()->get();
    return true;
}

const toml::array *Loader::get_array(const toml::table &t, const std::string &prefix, const char *key)
{
    const toml::node *n = t.get(key);
    if (!n)
        return nullptr;
    if (!n->is_array()) {
        error(n, prefix + key, "must be an array of strings, such as [\"bin/tool.exe\"]");
        return nullptr;
    }
    return n->as_array();
}

bool Loader::convert(const toml::node *n, const std::string &key, const std::string &utf8, std::string *out)
{
    std::string bad;
    std::optional<std::string> s = to_code_page(utf8, p_.code_page, &bad);
    if (!s) {
        if (not_utf8(bad))
            error(n, key, "is not valid UTF-8 (" + bad + "); save it as UTF-8");
        else
            error(n, key, "holds \"" + bad + "\", which code page " + std::to_string(p_.code_page) +
                              " cannot represent; remove it or choose another code_page");
        return false;
    }
    if (s->find('\0') != std::string::npos) {
        error(n, key, "holds a NUL character; remove it");
        return false;
    }
    *out = std::move(*s);
    return true;
}

bool Loader::no_control(const toml::node *n, const std::string &key, const std::string &s, bool allow_lines)
{
    for (unsigned char c : s)
        if (c < 0x20 && !(allow_lines && (c == '\r' || c == '\n' || c == '\t'))) {
            error(n, key, "holds a control character; remove it");
            return false;
        }
    return true;
}

bool Loader::read_text_file(const toml::node *n, const std::string &key, const std::string &name, std::string *out)
{
    fs::path path = base_ / name;
    std::ifstream in(path, std::ios::binary);
    if (!in || fs::is_directory(path)) {
        error(n, key, path.string() + " does not exist or cannot be read; check the path (it is relative to "
                          "the folder of " + label_ + ")");
        return false;
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    std::string text = ss.str();
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0)
        text.erase(0, 3);
    std::string bad;
    std::optional<std::string> s = to_code_page(crlf_lines(text), p_.code_page, &bad);
    if (!s) {
        if (not_utf8(bad))
            error(n, key, path.string() + " is not valid UTF-8 (" + bad + "); save it as UTF-8");
        else
            error(n, key, path.string() + " holds \"" + bad + "\", which code page " +
                              std::to_string(p_.code_page) + " cannot represent; remove it or choose another code_page");
        return false;
    }
    if (s->find('\0') != std::string::npos) {
        error(n, key, path.string() + " holds a NUL character; remove it");
        return false;
    }
    *out = std::move(*s);
    return true;
}

bool Loader::installed_path_bytes(const toml::node *n, const std::string &key, const std::vector<std::string> &parts,
                                  std::string *out, const std::string &subject)
{
    out->clear();
    for (const std::string &part : parts) {
        std::string bad;
        std::optional<std::string> bytes = to_code_page(part, p_.code_page, &bad);
        std::string what = subject.empty() ? "\"" + join_backslash(parts) + "\"" : subject;
        if (!bytes) {
            if (not_utf8(bad))
                error(n, key, what + " is not valid UTF-8 (" + bad + "); rename it");
            else
                error(n, key, what + " holds \"" + bad + "\", which code page " + std::to_string(p_.code_page) +
                                  " cannot represent; rename it or choose another code_page");
            return false;
        }
        // setup cuts paths at every backslash byte, also one inside a double-byte character.
        if (code_page_is_double_byte(p_.code_page) && bytes->find('\\') != std::string::npos) {
            error(n, key, what + " holds \"" + part + "\", whose code page " + std::to_string(p_.code_page) +
                              " encoding contains a backslash byte, which setup would take for a folder separator; "
                              "rename it");
            return false;
        }
        if (!out->empty())
            *out += '\\';
        *out += *bytes;
    }
    return true;
}

void Loader::run()
{
    toml::table root;
    try {
        root = toml::parse_file(p_.file.string());
    } catch (const toml::parse_error &e) {
        std::string where = label_;
        if (e.source().begin.line)
            where += ":" + std::to_string(e.source().begin.line);
        std::string what(e.description());
        if (what.find("File could not be opened") != std::string::npos || !fs::exists(p_.file))
            d_.error(label_ + ": cannot open the project file; check its name");
        else
            d_.error(where + ": " + what + "; fix the TOML syntax");
        return;
    }
    check_keys(root, "", {"code_page", "product", "texts", "install", "requirements", "splash", "banner",
                          "files", "shortcuts", "registry"});
    std::int64_t cp = 1252;
    if (get_int(root, "", "code_page", &cp) && !code_page_supported((int)cp))
        error(root.get("code_page"), "code_page",
              std::to_string(cp) + " is not an ANSI code page of Windows; use one of " + supported_code_pages());
    else
        p_.code_page = (int)cp;

    read_product(root);
    read_texts(root);
    read_install(root);
    read_requirements(root);
    read_bitmap(root, "splash", &p_.splash);
    read_bitmap(root, "banner", &p_.banner);
    read_files(root);
    read_shortcuts(root);
    read_registry(root);
    add_add_remove_programs(root);
    if (d_.ok())
        check_limits(p_, d_);
}

void Loader::read_product(const toml::table &root)
{
    const toml::table *t = table(root, "product", true);
    if (!t)
        return;
    check_keys(*t, "product.", {"name", "title", "version", "publisher", "url", "icon", "add_remove_programs"});
    std::string name;
    const toml::node *n = nullptr;
    if (!get_string(*t, "product.", "name", &name, &n)) {
        if (!n)
            error(t, "product.name", "missing; give the product's name, such as name = \"Acme Tool\"");
        return;
    }
    if (name.empty()) {
        error(n, "product.name", "is empty; give the product's name");
    } else if (convert(n, "product.name", name, &p_.product) && no_control(n, "product.name", name, false)) {
        if (p_.product.size() > PRODUCT_NAME_MAX)
            error(n, "product.name",
                  "is " + std::to_string(p_.product.size()) + " bytes long in code page " +
                      std::to_string(p_.code_page) + "; setup takes at most " + std::to_string(PRODUCT_NAME_MAX) +
                      ": shorten it");
        else if (name.find('\\') != std::string::npos)
            error(n, "product.name", "holds a backslash, which would add a level to the product's registry key; "
                                     "remove it");
    }
    std::string title = name + " Setup";
    const toml::node *tn = nullptr;
    get_string(*t, "product.", "title", &title, &tn);
    if (convert(tn ? tn : n, "product.title", title, &p_.title))
        no_control(tn ? tn : n, "product.title", title, false);

    get_bool(*t, "product.", "add_remove_programs", &arp_);
    const char *const keys[] = {"version", "publisher", "url", "icon"};
    std::string *values[] = {&version_, &publisher_, &url_, &icon_};
    for (int i = 0; i < 4; i++) {
        const toml::node *vn = nullptr;
        std::string v;
        if (!get_string(*t, "product.", keys[i], &v, &vn))
            continue;
        std::string key = std::string("product.") + keys[i];
        if (!arp_) {
            error(vn, key, "is written only into the Add/Remove Programs entry, which add_remove_programs = "
                           "false turns off; remove one of the two");
            continue;
        }
        if (v.empty()) {
            error(vn, key, "is empty; give a value or remove the key");
            continue;
        }
        if (i == 3) {
            icon_ = v;
            icon_node_ = vn;
        } else if (convert(vn, key, v, values[i])) {
            no_control(vn, key, v, false);
        }
    }
}

void Loader::read_texts(const toml::table &root)
{
    const toml::table *t = table(root, "texts", false);
    if (!t)
        return;
    check_keys(*t, "texts.", {"welcome", "welcome_file", "licence_file", "finish", "finish_file"});
    struct Pair {
        const char *inline_key;
        const char *file_key;
        std::string *out;
    } pairs[] = {{"welcome", "welcome_file", &p_.welcome}, {nullptr, "licence_file", &p_.licence},
                 {"finish", "finish_file", &p_.finish}};
    for (const Pair &pair : pairs) {
        std::string text, file;
        const toml::node *tn = nullptr, *fn = nullptr;
        bool has_text = pair.inline_key && get_string(*t, "texts.", pair.inline_key, &text, &tn);
        bool has_file = get_string(*t, "texts.", pair.file_key, &file, &fn);
        std::string file_key = std::string("texts.") + pair.file_key;
        if (has_text && has_file) {
            error(fn, "texts", std::string(pair.inline_key) + " and " + pair.file_key + " both give the text; keep one");
            continue;
        }
        if (has_text) {
            convert(tn, std::string("texts.") + pair.inline_key, crlf_lines(text), pair.out);
        } else if (has_file) {
            if (read_text_file(fn, file_key, file, pair.out) && pair.out->empty() && !pair.inline_key)
                error(fn, file_key, (base_ / file).string() +
                                        " is empty, which would leave out the Licence page; remove the key "
                                        "or write the licence");
        }
    }
}

void Loader::read_install(const toml::table &root)
{
    const toml::table *t = table(root, "install", true);
    if (!t)
        return;
    check_keys(*t, "install.", {"folder", "restart"});
    bool restart = false;
    get_bool(*t, "install.", "restart", &restart);
    p_.restart = restart ? RESTART_FLAG_YES : 0;

    std::string folder;
    const toml::node *n = nullptr;
    if (!get_string(*t, "install.", "folder", &folder, &n)) {
        if (!n)
            error(t, "install.folder", "missing; give the default install directory, such as folder = "
                                       "\"{ProgramFiles}\\\\Acme\"");
        return;
    }
    const std::string key = "install.folder";
    p_.folder_where = at(n, key);
    const std::string example = "; write a token and a folder, such as \"{ProgramFiles}\\\\Acme\", or a full path "
                                "such as \"C:\\\\Acme\"";
    if (!folder.empty() && folder[0] == '{') {
        std::size_t close = folder.find('}');
        std::string token = folder.substr(0, close == std::string::npos ? close : close + 1);
        const Token *found = nullptr;
        for (const Token &tk : kTokens)
            if (token == tk.name)
                found = &tk;
        if (!found) {
            std::vector<std::string> names;
            for (const Token &tk : kTokens)
                names.push_back(tk.name);
            std::string near = closest(token, names);
            error(n, key, "\"" + folder + "\" starts with the unknown token " + token + "; use " +
                              (near.empty() ? join_names(names) : near));
            return;
        }
        std::string rest = folder.substr(token.size());
        if (!rest.empty() && (rest[0] == '/' || rest[0] == '\\'))
            rest.erase(0, 1);
        if (rest.empty()) {
            error(n, key, "\"" + folder + "\" names the shared folder itself; add your product's folder, such as \"" +
                              token + "\\\\Acme\"");
            return;
        }
        std::vector<std::string> parts;
        std::string why;
        if (!split_relative_path(rest, false, &parts, &why)) {
            error(n, key, "\"" + folder + "\": the folder after " + token + " " + why + example);
            return;
        }
        std::string bytes;
        if (!installed_path_bytes(n, key, parts, &bytes))
            return;
        p_.folder_spec = std::string(1, (char)found->code) + bytes;
        p_.install_dir_bound = kTokenFolderAllowance + 1 + bytes.size();
        return;
    }
    // A literal path: a drive and a folder, or a UNC path; used by setup unchanged.
    std::string path = folder;
    std::replace(path.begin(), path.end(), '/', '\\');
    std::string head;
    std::string rest;
    if (path.size() >= 3 && std::isalpha((unsigned char)path[0]) && path[1] == ':' && path[2] == '\\') {
        head = path.substr(0, 3);
        rest = path.substr(3);
    } else if (path.compare(0, 2, "\\\\") == 0) {
        head = "\\\\";
        rest = path.substr(2);
    } else {
        error(n, key, "\"" + folder + "\" is neither a token nor a full path" + example);
        return;
    }
    std::vector<std::string> parts;
    std::string why;
    if (rest.empty() || !split_relative_path(rest, false, &parts, &why) || (head == "\\\\" && parts.size() < 3)) {
        if (rest.empty() || head == "\\\\")
            why = rest.empty() ? "names no folder" : "needs a server, a share and a folder";
        error(n, key, "\"" + folder + "\" " + why + example);
        return;
    }
    std::string bytes;
    if (!installed_path_bytes(n, key, parts, &bytes))
        return;
    p_.folder_spec = std::string(1, (char)FOLDER_LITERAL) + head + bytes;
    p_.install_dir_bound = head.size() + bytes.size();
}

void Loader::read_requirements(const toml::table &root)
{
    const toml::table *t = table(root, "requirements", false);
    if (!t)
        return;
    check_keys(*t, "requirements.", {"systems", "dotnet", "admin"});
    std::vector<std::string> names;
    for (const SystemName &s : kSystems)
        names.push_back(s.name);
    if (const toml::node *n = t->get("systems")) {
        if (n->is_string() && n->as_string()->get() == "all") {
            p_.all_systems = 1;
        } else if (n->is_array()) {
            p_.all_systems = 0;
            const toml::array &a = *n->as_array();
            if (a.empty())
                error(n, "requirements.systems", "is empty, so setup would run nowhere; write \"all\" or name "
                                                 "systems from " + join_names(names));
            for (const toml::node &e : a) {
                const SystemName *found = nullptr;
                std::string s = e.is_string() ? std::string(e.as_string()->get()) : std::string();
                for (const SystemName &sys : kSystems)
                    if (s == sys.name)
                        found = &sys;
                if (!found) {
                    std::string near = closest(s, names);
                    error(&e, "requirements.systems",
                          (e.is_string() ? "\"" + s + "\" is no system name" : std::string("holds a non-string")) +
                              (near.empty() ? "; use " + join_names(names) : "; did you mean \"" + near + "\"?"));
                    continue;
                }
                p_.system_flags[found->flag] = 1;
            }
        } else {
            error(n, "requirements.systems", "must be \"all\" or an array of system names, such as [\"xp\", "
                                             "\"vista\"]");
        }
    }
    if (const toml::node *n = t->get("dotnet")) {
        std::vector<std::string> versions(std::begin(kDotnet), std::end(kDotnet));
        std::string v;
        if (n->is_string()) {
            v = n->as_string()->get();
        } else if (n->is_floating_point()) {
            // dotnet = 3.5 written as a number: the versions are all of the form M.N.
            char buf[32];
            snprintf(buf, sizeof buf, "%.1f", n->as_floating_point()->get());
            v = buf;
        } else if (n->is_integer()) {
            v = std::to_string(n->as_integer()->get());
        }
        auto it = std::find(versions.begin() + 1, versions.end(), v);
        if (v == "none")
            p_.dotnet = DOTNET_NONE;
        else if (it == versions.end())
            error(n, "requirements.dotnet",
                  (v.empty() ? std::string("must be a version") : "\"" + v + "\" is no .NET Framework version that setup checks") +
                      "; use one of \"none\", \"1.0\", \"1.1\", \"2.0\", \"3.0\", \"3.5\"");
        else
            p_.dotnet = (std::uint8_t)(it - versions.begin());
    }
    bool admin = false;
    get_bool(*t, "requirements.", "admin", &admin);
    p_.admin = admin ? 1 : 0;
}

void Loader::read_bitmap(const toml::table &root, const char *name, BitmapFile *bmp)
{
    const toml::table *t = table(root, name, false);
    if (!t)
        return;
    bool splash = std::string(name) == "splash";
    std::string prefix = std::string(name) + ".";
    check_keys(*t, prefix, {"file", splash ? "seconds" : "align"});
    if (splash) {
        std::int64_t seconds = 2;
        if (get_int(*t, prefix, "seconds", &seconds) && (seconds < 1 || seconds > 256))
            error(t->get("seconds"), prefix + "seconds",
                  std::to_string(seconds) + " is outside 1 to 256; give the seconds the splash is shown");
        else
            bmp->setting = (std::uint8_t)(seconds - 1);
    } else {
        std::string align = "left";
        const toml::node *an = nullptr;
        get_string(*t, prefix, "align", &align, &an);
        if (align == "left")
            bmp->setting = BANNER_ALIGN_LEFT;
        else if (align == "center")
            bmp->setting = BANNER_ALIGN_CENTER;
        else if (align == "right")
            bmp->setting = BANNER_ALIGN_RIGHT;
        else
            error(an, prefix + "align", "\"" + align + "\" is no alignment; use \"left\", \"center\" or \"right\"");
    }
    std::string file;
    const toml::node *fn = nullptr;
    if (!get_string(*t, prefix, "file", &file, &fn)) {
        if (!fn)
            error(t, prefix + "file", "missing; give the BMP file, such as file = \"" + std::string(name) + ".bmp\"");
        return;
    }
    fs::path path = base_ / file;
    std::ifstream in(path, std::ios::binary);
    if (!in || fs::is_directory(path)) {
        error(fn, prefix + "file", path.string() + " does not exist or cannot be read; check the path (it is "
                                                   "relative to the folder of " + label_ + ")");
        return;
    }
    bmp->bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    BitmapView view;
    if (bmp->bytes.size() > 0xFFFFFFFFu || bmp->bytes.size() < 2 || bmp->bytes[0] != 'B' || bmp->bytes[1] != 'M') {
        error(fn, prefix + "file", path.string() + " is not a BMP file; save the picture as BMP");
        return;
    }
    if (!bitmap_read(bmp->bytes.data(), (unsigned)bmp->bytes.size(), &view)) {
        error(fn, prefix + "file", path.string() + ": its headers cannot be read or its colour table or pixel "
                                                   "data lie outside the file; save it again as an uncompressed BMP");
        return;
    }
    bmp->present = true;
    bmp->width = view.width;
    bmp->height = view.height;
    const unsigned char *info = view.info;
    unsigned info_size = package_read_u32(info);
    bmp->bits_per_pixel = info_size == 12 ? (unsigned)(info[10] | info[11] << 8) : (unsigned)(info[14] | info[15] << 8);
    if (!splash && (view.width > BANNER_AREA_WIDTH || view.height > 60))
        d_.warn(at(fn, prefix + "file") + ": " + path.string() + " is " + std::to_string(view.width) + " x " +
                std::to_string(view.height) + " pixels; the banner area shows at most 492 x 60 of it");
}

void Loader::read_files(const toml::table &root)
{
    const toml::node *n = root.get("files");
    if (!n || (n->is_array() && n->as_array()->empty())) {
        d_.error(label_ + ": [[files]]: missing; add at least one [[files]] table with a source (setup's install "
                          "script always starts with a file)");
        return;
    }
    if (!n->is_array_of_tables()) {
        error(n, "files", "must be an array of tables; write each entry as [[files]]");
        return;
    }
    std::size_t i = 0;
    for (const toml::node &e : *n->as_array())
        read_file_entry(*e.as_table(), "files[" + std::to_string(++i) + "].");
}

bool has_wildcard(const std::string &s) { return s.find_first_of("*?[") != std::string::npos; }

std::string glob_escape(const std::string &s)
{
    std::string out;
    for (char c : s) {
        if (c == '*' || c == '?' || c == '[' || c == '\\')
            out += '\\';
        out += c;
    }
    return out;
}

// Relative paths of every file below `dir`, as parts, with `prefix` in front. Symbolic
// links to folders are not followed (no loops, nothing from outside the tree).
bool walk_folder(const fs::path &dir, const std::vector<std::string> &prefix,
                 std::vector<std::pair<std::vector<std::string>, fs::path>> *out, std::string *why)
{
    std::error_code ec;
    fs::recursive_directory_iterator it(dir, fs::directory_options::none, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const fs::directory_entry &entry = *it;
        std::error_code sec;
        fs::file_status st = entry.status(sec);
        if (entry.is_symlink(sec) && fs::is_directory(st)) {
            it.disable_recursion_pending();
            continue;
        }
        if (fs::is_directory(st))
            continue;
        if (!fs::is_regular_file(st)) {
            *why = entry.path().string() + " is neither a file nor a folder (a broken link or a device); remove it";
            return false;
        }
        std::vector<std::string> parts = prefix;
        for (const fs::path &part : entry.path().lexically_relative(dir))
            parts.push_back(part.string());
        out->emplace_back(std::move(parts), entry.path());
    }
    if (ec) {
        *why = dir.string() + " cannot be read (" + ec.message() + ")";
        return false;
    }
    return true;
}

void Loader::read_file_entry(const toml::table &t, const std::string &prefix)
{
    check_keys(t, prefix, {"source", "to"});
    std::string source, to;
    const toml::node *sn = nullptr, *tn = nullptr;
    if (!get_string(t, prefix, "source", &source, &sn)) {
        if (!sn)
            error(&t, prefix + "source", "missing; give a file, a folder or a pattern, such as source = \"bin/*.exe\"");
        return;
    }
    get_string(t, prefix, "to", &to, &tn);
    std::vector<std::string> to_parts;
    std::string why;
    if (!split_relative_path(to, true, &to_parts, &why)) {
        error(tn, prefix + "to", "\"" + to + "\" " + why + "; give a folder relative to the install directory, "
                                 "such as \"bin\", or leave it out");
        return;
    }
    std::string to_bytes;
    if (!installed_path_bytes(tn, prefix + "to", to_parts, &to_bytes))
        return;
    std::vector<std::pair<std::vector<std::string>, fs::path>> found;
    const std::string key = prefix + "source";
    if (source.empty()) {
        error(sn, key, "is empty; give a file, a folder or a pattern");
        return;
    }
    if (has_wildcard(source)) {
        // The leading parts without a wildcard are the base that matches are placed by.
        fs::path pattern(source);
        fs::path fixed, rest;
        bool wild = false;
        for (const fs::path &part : pattern) {
            if (wild || has_wildcard(part.string())) {
                wild = true;
                rest /= part;
            } else {
                fixed /= part;
            }
        }
        fs::path base_dir = base_ / fixed;
        if (base_dir.empty())
            base_dir = ".";
        std::string full = glob_escape(base_dir.string()) + "/" + rest.string();
        glob_t g{};
        int r = glob(full.c_str(), GLOB_ERR, nullptr, &g);
        std::vector<std::string> matches(g.gl_pathv, g.gl_pathv + g.gl_pathc);
        globfree(&g);
        if (r == GLOB_NOMATCH || matches.empty()) {
            error(sn, key, "\"" + source + "\" matches no file; check the pattern (it is relative to the folder of " +
                               label_ + ")");
            return;
        }
        if (r != 0) {
            error(sn, key, "\"" + source + "\" cannot be searched (a folder on the way cannot be read)");
            return;
        }
        for (const std::string &m : matches) {
            fs::path mp(m);
            std::vector<std::string> parts = to_parts;
            for (const fs::path &part : mp.lexically_relative(base_dir))
                parts.push_back(part.string());
            if (fs::is_directory(mp)) {
                if (!walk_folder(mp, parts, &found, &why)) {
                    error(sn, key, why);
                    return;
                }
            } else if (fs::is_regular_file(mp)) {
                found.emplace_back(parts, mp);
            } else {
                error(sn, key, m + " is neither a file nor a folder (a broken link or a device); remove it");
                return;
            }
        }
    } else {
        fs::path path = base_ / source;
        std::error_code ec;
        fs::file_status st = fs::status(path, ec);
        if (!fs::exists(st)) {
            error(sn, key, path.string() + " does not exist; check the path (it is relative to the folder of " +
                               label_ + ")");
            return;
        }
        if (fs::is_directory(st)) {
            if (!walk_folder(path, to_parts, &found, &why)) {
                error(sn, key, why);
                return;
            }
            if (found.empty()) {
                error(sn, key, path.string() + " holds no file; add files or remove the entry");
                return;
            }
        } else if (fs::is_regular_file(st)) {
            std::vector<std::string> parts = to_parts;
            parts.push_back(path.filename().string());
            found.emplace_back(parts, path);
        } else {
            error(sn, key, path.string() + " is neither a file nor a folder; give a file or a folder");
            return;
        }
    }
    std::sort(found.begin(), found.end());
    for (const auto &f : found)
        add_file(sn, key, f.second, f.first);
}

void Loader::add_file(const toml::node *n, const std::string &key, const fs::path &source,
                      const std::vector<std::string> &parts)
{
    std::string why;
    for (std::size_t i = 0; i < parts.size(); i++)
        if (!check_name_part(parts[i], &why)) {
            error(n, key, source.string() + ": its installed path \"" + join_backslash(parts) + "\" " + why +
                              "; rename the file or folder");
            return;
        }
    PackagedFile f;
    f.source = source;
    f.path_utf8 = join_backslash(parts);
    f.where = at(n, key);
    if (!installed_path_bytes(n, key, parts, &f.path, source.string() + ": its installed path \"" + f.path_utf8 + "\""))
        return;
    std::error_code ec;
    f.size = fs::file_size(source, ec);
    if (ec) {
        error(n, key, source.string() + " cannot be read (" + ec.message() + ")");
        return;
    }
    std::string folded = fold_case(f.path);
    if (folded == fold_case("Uninstall.exe")) {
        error(n, key, source.string() + " would be installed as \"Uninstall.exe\", the name of the uninstaller "
                                        "that setup writes there; install it into a sub-folder or rename it");
        return;
    }
    // A folder of that name would keep setup from writing the uninstaller.
    if (parts.size() > 1 && fold_case(parts[0]) == fold_case("Uninstall.exe")) {
        error(n, key, source.string() + " would be installed as \"" + f.path_utf8 + "\", inside a folder named \"" +
                          parts[0] + "\", the name of the uninstaller that setup writes there; give it another "
                                     "destination");
        return;
    }
    auto dup = file_index_.find(folded);
    if (dup != file_index_.end()) {
        error(n, key, source.string() + " would be installed as \"" + f.path_utf8 + "\", like " +
                          p_.files[dup->second].source.string() + "; give one of them another destination");
        return;
    }
    if (folders_.count(folded)) {
        error(n, key, source.string() + " would be installed as \"" + f.path_utf8 +
                          "\", which other files use as a folder; give it another destination");
        return;
    }
    for (std::size_t cut = folded.find('\\'); cut != std::string::npos; cut = folded.find('\\', cut + 1)) {
        std::string folder = folded.substr(0, cut);
        auto clash = file_index_.find(folder);
        if (clash != file_index_.end()) {
            error(n, key, source.string() + " would be installed as \"" + f.path_utf8 + "\", inside \"" +
                              f.path_utf8.substr(0, cut) + "\", which is the file " +
                              p_.files[clash->second].source.string() + "; give one of them another destination");
            return;
        }
        folders_.insert(folder);
    }
    file_index_[folded] = p_.files.size();
    p_.files.push_back(std::move(f));
}

bool Loader::find_installed(const toml::node *n, const std::string &key, const std::string &path, std::string *out)
{
    std::vector<std::string> parts;
    std::string why;
    if (!split_relative_path(path, false, &parts, &why)) {
        error(n, key, "\"" + path + "\" " + why + "; give the installed path of a packaged file, such as \"bin/tool.exe\"");
        return false;
    }
    std::optional<std::string> bytes = to_code_page(join_backslash(parts), p_.code_page);
    auto it = bytes ? file_index_.find(fold_case(*bytes)) : file_index_.end();
    if (it == file_index_.end()) {
        std::string example = p_.files.empty() ? std::string() : ", such as \"" + p_.files.front().path_utf8 + "\"";
        error(n, key, "\"" + path + "\" names no packaged file; give the installed path of one of the [[files]]" + example);
        return false;
    }
    *out = p_.files[it->second].path;  // the file record's own spelling
    return true;
}

void Loader::read_shortcuts(const toml::table &root)
{
    const toml::table *t = table(root, "shortcuts", false);
    if (!t)
        return;
    check_keys(*t, "shortcuts.", {"group", "programs", "startmenu", "startup", "desktop", "quicklaunch"});
    std::string group;
    const toml::node *gn = nullptr;
    if (get_string(*t, "shortcuts.", "group", &group, &gn)) {
        std::vector<std::string> parts;
        std::string why;
        if (!split_relative_path(group, false, &parts, &why)) {
            error(gn, "shortcuts.group", "\"" + group + "\" " + why + "; give a folder name, such as \"Acme\"");
        } else if (parts.size() > 1) {
            // setup makes the group folder in the Programs folder with one call, so a
            // missing parent would lose the folder and every shortcut meant for it.
            error(gn, "shortcuts.group", "\"" + group + "\" has more than one folder level; setup creates only the "
                                         "group folder itself, not its parents: give one folder name, such as "
                                         "\"Acme Tool\"");
        } else {
            ShortcutEntry s;
            s.code = SHORTCUT_GROUP;
            s.text_utf8 = join_backslash(parts);
            s.where = at(gn, "shortcuts.group");
            if (installed_path_bytes(gn, "shortcuts.group", parts, &s.text))
                p_.shortcuts.push_back(s);  // always the first record
        }
    }
    struct Kind {
        const char *key;
        char code;
    } kinds[] = {{"programs", SHORTCUT_PROGRAMS},
                 {"startmenu", SHORTCUT_STARTMENU},
                 {"startup", SHORTCUT_STARTUP},
                 {"desktop", SHORTCUT_DESKTOP},
                 {"quicklaunch", SHORTCUT_QUICKLAUNCH}};
    for (const Kind &k : kinds) {
        const toml::array *a = get_array(*t, "shortcuts.", k.key);
        if (!a)
            continue;
        std::string key = std::string("shortcuts.") + k.key;
        for (const toml::node &e : *a) {
            if (!e.is_string()) {
                error(&e, key, "must hold strings, such as [\"bin/tool.exe\"]");
                continue;
            }
            ShortcutEntry s;
            s.code = k.code;
            if (!find_installed(&e, key, std::string(e.as_string()->get()), &s.text))
                continue;
            s.text_utf8 = from_code_page(s.text, p_.code_page);
            s.where = at(&e, key);
            p_.shortcuts.push_back(s);
        }
    }
}

void Loader::read_registry(const toml::table &root)
{
    const toml::node *n = root.get("registry");
    if (!n)
        return;
    if (!n->is_array_of_tables()) {
        error(n, "registry", "must be an array of tables; write each entry as [[registry]]");
        return;
    }
    std::size_t i = 0;
    for (const toml::node &e : *n->as_array()) {
        const toml::table &t = *e.as_table();
        std::string prefix = "registry[" + std::to_string(++i) + "].";
        check_keys(t, prefix, {"root", "key", "name", "string", "dword"});
        RegistryEntry r;
        r.where = at(&t, "registry[" + std::to_string(i) + "]");
        std::string root_name, key, name;
        const toml::node *rn = nullptr, *kn = nullptr, *nn = nullptr, *sn = nullptr;
        bool ok = true;
        if (!get_string(t, prefix, "root", &root_name, &rn)) {
            if (!rn)
                error(&t, prefix + "root", "missing; give one of HKCR, HKCU, HKLM, HKU, HKPD, HKCC, HKDD");
            ok = false;
        } else {
            const RootName *found = nullptr;
            for (const RootName &rt : kRoots)
                if (root_name == rt.short_name || root_name == rt.long_name)
                    found = &rt;
            if (!found) {
                error(rn, prefix + "root", "\"" + root_name + "\" is no root key; use one of HKCR, HKCU, HKLM, HKU, "
                                                              "HKPD, HKCC, HKDD");
                ok = false;
            } else {
                r.root = found->value;
            }
        }
        if (!get_string(t, prefix, "key", &key, &kn)) {
            if (!kn)
                error(&t, prefix + "key", "missing; give the key below the root, such as key = \"Software\\\\Acme\"");
            ok = false;
        } else if (key.empty() || key.front() == '\\' || key.back() == '\\' || key.find("\\\\") != std::string::npos) {
            error(kn, prefix + "key", "\"" + key + "\" is empty or has a leading, trailing or double backslash; "
                                                   "write it like \"Software\\\\Acme\\\\Tool\"");
            ok = false;
        } else if (!convert(kn, prefix + "key", key, &r.subkey) || !no_control(kn, prefix + "key", key, false)) {
            ok = false;
        }
        bool has_name = get_string(t, prefix, "name", &name, &nn);
        std::string data;
        bool has_string = get_string(t, prefix, "string", &data, &sn);
        std::int64_t dword = 0;
        bool has_dword = get_int(t, prefix, "dword", &dword);
        if (has_string && has_dword) {
            error(t.get("dword"), "registry[" + std::to_string(i) + "]", "string and dword both give the data; keep one");
            continue;
        }
        if (!has_string && !has_dword) {
            if (has_name) {
                error(nn, prefix + "name", "belongs to no value: give string or dword, or remove name for an entry "
                                           "that only creates the key");
                continue;
            }
            r.type = REG_TYPE_STRING;
            r.name_kind = REG_NAME_KEY_ONLY;
        } else {
            r.name_kind = has_name && !name.empty() ? REG_NAME_NAMED : REG_NAME_DEFAULT;
            if (r.name_kind == REG_NAME_NAMED &&
                (!convert(nn, prefix + "name", name, &r.name) || !no_control(nn, prefix + "name", name, false)))
                ok = false;
            if (has_dword) {
                r.type = REG_TYPE_DWORD;
                if (dword < 0 || dword > 0xFFFFFFFFll) {
                    error(t.get("dword"), prefix + "dword", std::to_string(dword) + " is outside 0 to 4294967295");
                    ok = false;
                }
                r.dword = (std::uint32_t)dword;
            } else {
                r.type = REG_TYPE_STRING;
                if (!convert(sn, prefix + "string", data, &r.data))
                    ok = false;
            }
        }
        if (ok)
            p_.registry.push_back(r);
    }
}

void Loader::add_add_remove_programs(const toml::table &root)
{
    (void)root;
    if (!arp_ || p_.product.empty())
        return;
    std::string key = kUninstallKeyPrefix + p_.product;
    auto add_string = [&](const char *name, const std::string &data) {
        RegistryEntry r;
        r.root = 0x80000002u;
        r.type = REG_TYPE_STRING;
        r.subkey = key;
        r.name_kind = REG_NAME_NAMED;
        r.name = name;
        r.data = data;
        r.where = label_ + ": product." + name;
        p_.registry.push_back(r);
    };
    auto add_dword = [&](const char *name, std::uint32_t v) {
        RegistryEntry r;
        r.root = 0x80000002u;
        r.type = REG_TYPE_DWORD;
        r.subkey = key;
        r.name_kind = REG_NAME_NAMED;
        r.name = name;
        r.dword = v;
        r.where = label_ + ": product." + name;
        p_.registry.push_back(r);
    };
    if (!version_.empty())
        add_string("DisplayVersion", version_);
    if (!publisher_.empty())
        add_string("Publisher", publisher_);
    if (!icon_.empty()) {
        std::string installed;
        if (find_installed(icon_node_, "product.icon", icon_, &installed))
            add_string("DisplayIcon", SETUP_PATH_TOKEN "\\" + installed);
    }
    add_string("InstallLocation", SETUP_PATH_TOKEN);
    if (!url_.empty())
        add_string("URLInfoAbout", url_);
    add_dword("NoModify", 1);
    add_dword("NoRepair", 1);
    std::uint64_t kib = (p_.files_size() + 1023) / 1024;
    add_dword("EstimatedSize", (std::uint32_t)std::min<std::uint64_t>(kib, 0xFFFFFFFFu));
}

}  // namespace

Project load_project(const fs::path &file, Diag &diag)
{
    Project p;
    p.file = file;
    Loader(p, diag).run();
    return p;
}

}  // namespace quorvel
