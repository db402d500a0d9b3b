/*
 * Turns a TOML project file into a Project, adding problems to the Diag and going on, so that one
 * load can report faults from several tables. load_project parses the file, settles the code page
 * that the text conversions depend on, and hands the root table to a Loader, whose readers fill
 * the shared Project one table after another. Later readers use what earlier ones stored: the
 * splash needs the systems, shortcuts need the file list, and the Add/Remove Programs values need
 * fields of [product]. The limits come last.
 */
#include "tool/project.h"

#include "common/package.h"
#include "tool/bitmap_file.h"
#include "tool/coded.h"
#include "tool/file_list.h"
#include "tool/files.h"
#include "tool/install_folder.h"
#include "tool/limits.h"
#include "tool/project_text.h"
#include "tool/registry.h"
#include "tool/text.h"
#include "tool/toml_access.h"
#include "tool/win_path.h"
#include "tool/wizard_title.h"

namespace fs = std::filesystem;

namespace quorvel {

namespace {

// The uninstaller that setup writes into the install directory: a shortcut may name it
// although no [[files]] entry packages it.
const char kUninstaller[] = "Uninstall.exe";

// Reads the tables of a parsed project file, in the order that their records take in the
// package, into the project; every problem goes to the TOML access's messages.
class Loader {
public:
    Loader(Project &p, TomlAccess &toml, ProjectText &text)
        : p_(p), toml_(toml), text_(text), base_(p.file.parent_path()), files_(toml, text, base_, p.files)
    {
    }

    void run(const toml::table &root);

private:
    void read_product(const toml::table &root);
    void read_texts(const toml::table &root);
    void read_install(const toml::table &root);
    void read_requirements(const toml::table &root);
    void read_setup_icon(const toml::table &product);
    // A warning when the name makes the Welcome page's title longer than it shows.
    void warn_welcome_title(const toml::node *n, const std::string &name);
    void read_shortcuts(const toml::table &root);

    Project &p_;
    TomlAccess &toml_;
    ProjectText &text_;
    // Must stay declared before files_: members are initialised in declaration order, and files_
    // is built from base_. For a bare file name it is empty, which makes the paths relative to the
    // working directory.
    fs::path base_;
    FileList files_;
    AddRemoveFields arp_;  // from [product], written after the project's own registry
};

void Loader::run(const toml::table &root)
{
    read_product(root);
    read_texts(root);
    read_install(root);
    read_requirements(root);
    // Has to follow read_requirements: any earlier, smallest_screen would work from the default
    // all_systems = 1 and not from the systems that the project names.
    read_bitmap(toml_, base_, root, "splash", &p_.splash, &p_.inputs,
                smallest_screen(p_.all_systems, p_.system_flags));
    read_bitmap(toml_, base_, root, "banner", &p_.banner, &p_.inputs);
    files_.read(root);
    read_shortcuts(root);
    read_registry(toml_, text_, root, &p_.registry);
    add_remove_programs(arp_, toml_, files_, &p_);
}

void Loader::read_product(const toml::table &root)
{
    const toml::table *t = toml_.table(root, "product", true);
    if (!t)
        return;
    toml_.check_keys(*t, "product.",
                     {"name", "title", "version", "publisher", "url", "icon", "setup_icon", "add_remove_programs"});
    std::string name;
    const toml::node *n = nullptr;
    // Without a usable name the other keys are still read, for their own messages.
    const bool has_name = toml_.get_string(*t, "product.", "name", &name, &n);
    // A null n means that the key is absent. A value of the wrong type sets n and has its own
    // message from get_string, so it is not called missing as well.
    if (!n)
        toml_.missing(t, "product.name", "give the product's name, such as name = \"Acme Tool\"");
    // An empty name stops the chain here, so n is not null when convert gets it, and control
    // characters are looked for only in a name that the code page can hold.
    const bool name_ok = !name.empty() && text_.convert(n, "product.name", name, &p_.product) &&
                         text_.no_control(n, "product.name", name, false);
    if (has_name && name.empty()) {
        toml_.error(n, "product.name", "is empty; give the product's name");
    } else if (name_ok) {
        // The length is that of the converted bytes, but the backslash is looked for in the UTF-8
        // name. In code page 1252 an e with an acute accent counts as one byte, not as its two in
        // UTF-8. In code page 932 the second byte of a character can equal a backslash, so a
        // search of the converted bytes would refuse good names.
        if (p_.product.size() > PRODUCT_NAME_MAX)
            toml_.error(n, "product.name",
                        "is " + std::to_string(p_.product.size()) + " bytes long in code page " +
                            std::to_string(text_.code_page()) + "; setup takes at most " +
                            std::to_string(PRODUCT_NAME_MAX) + ": shorten it");
        else if (name.find('\\') != std::string::npos)
            toml_.error(n, "product.name",
                        "holds a backslash, which would add a level to the product's registry key; "
                        "remove it");
        else
            warn_welcome_title(n, name);
    }
    // The default that stays when the key is absent: the name "P" gives "P Setup". tn is then
    // null, and messages point at the name instead.
    std::string title = name + " Setup";
    const toml::node *tn = nullptr;
    toml_.get_string(*t, "product.", "title", &title, &tn);
    // A title made of the name holds the name's fault, which is reported at the name.
    if ((tn || name_ok) && text_.convert(tn ? tn : n, "product.title", title, &p_.title))
        text_.no_control(tn ? tn : n, "product.title", title, false);
    read_add_remove_fields(toml_, text_, *t, &arp_);
    read_setup_icon(*t);
}

void Loader::warn_welcome_title(const toml::node *n, const std::string &name)
{
    const std::string title = welcome_title(name);
    const unsigned pixels = title_pixels(title);
    if (pixels <= kTitlePixels)
        return;
    // What the title's fixed words leave for the name, measured with an empty name. If they took
    // 200 of 300 pixels, room would be 100, and an "e" 6 pixels wide would make that some 16
    // letters.
    const unsigned room = kTitlePixels - title_pixels(welcome_title(""));
    toml_.warn(n, "product.name",
               "makes the Welcome page's title \"" + title + "\" " + std::to_string(pixels) +
                   " pixels wide, and setup shows " + std::to_string(kTitlePixels) + ": the name has room for " +
                   std::to_string(room) + " pixels (some " + std::to_string(room / title_pixels("e")) +
                   " letters) and takes " + std::to_string(title_pixels(name)) +
                   "; the end of the title will not show: shorten the name to keep it whole");
}

void Loader::read_setup_icon(const toml::table &product)
{
    std::string file;
    const toml::node *n = nullptr;
    if (!toml_.get_string(product, "product.", "setup_icon", &file, &n))
        return;
    const std::string key = "product.setup_icon";
    // An absolute path in the key replaces base_ altogether; this is how std::filesystem joins
    // paths.
    fs::path path = base_ / file;
    std::vector<std::uint8_t> bytes;
    std::string why;
    // The directory test comes first because some systems let a directory be opened like a file.
    // The reason from read_file gives way to one message that fits both cases.
    if (fs::is_directory(path) || !quorvel::read_file(path, &bytes, &why)) {
        toml_.error(n, key, path.string() + " does not exist or cannot be read; check the path (it is relative to "
                                            "the folder of " + toml_.label() + ")");
        return;
    }
    // Recorded before the image is decoded, so the file counts as an input even when its contents
    // are refused; setup_icon_where is set only for an accepted icon.
    p_.inputs.push_back({path, toml_.at(n, key)});
    if (!read_icon_source(bytes, &p_.setup_icon, &why)) {
        toml_.error(n, key, path.string() + " " + why + "; give a square .png or .bmp, or an .ico");
        return;
    }
    p_.setup_icon_where = toml_.at(n, key);
}

void Loader::read_texts(const toml::table &root)
{
    const toml::table *t = toml_.table(root, "texts", false);
    if (!t)
        return;
    toml_.check_keys(*t, "texts.", {"welcome", "welcome_file", "licence_file", "finish", "finish_file"});
    // A null inline_key marks the licence, which can come only from a file. The loop uses that
    // null twice: to skip the inline lookup and to tell the licence from the other texts.
    struct Pair {
        const char *inline_key;
        const char *file_key;
        std::string *out;
    } pairs[] = {{"welcome", "welcome_file", &p_.welcome},
                 {nullptr, "licence_file", &p_.licence},
                 {"finish", "finish_file", &p_.finish}};
    for (const Pair &pair : pairs) {
        std::string text, file;
        const toml::node *tn = nullptr, *fn = nullptr;
        bool has_text = pair.inline_key && toml_.get_string(*t, "texts.", pair.inline_key, &text, &tn);
        bool has_file = toml_.get_string(*t, "texts.", pair.file_key, &file, &fn);
        std::string file_key = std::string("texts.") + pair.file_key;
        if (has_text && has_file) {
            toml_.error(fn, "texts",
                        std::string(pair.inline_key) + " and " + pair.file_key + " both give the text; keep one");
            continue;
        }
        if (has_text) {
            text_.convert(tn, std::string("texts.") + pair.inline_key, crlf_lines(text), pair.out);
        } else if (has_file) {
            p_.inputs.push_back({base_ / file, toml_.at(fn, file_key)});
            // Only the licence is refused when empty; an empty welcome or finish file passes here.
            // The emptiness test follows a successful read, so a file that cannot be read is not
            // also called empty.
            if (text_.read_file(fn, file_key, file, pair.out) && pair.out->empty() && !pair.inline_key)
                toml_.error(fn, file_key,
                            (base_ / file).string() +
                                " is empty, which would leave out the Licence page; remove the key "
                                "or write the licence");
        }
    }
}

void Loader::read_install(const toml::table &root)
{
    const toml::table *t = toml_.table(root, "install", true);
    if (!t)
        return;
    toml_.check_keys(*t, "install.", {"folder", "restart"});
    bool restart = false;
    toml_.get_bool(*t, "install.", "restart", &restart);
    p_.restart = restart ? RESTART_FLAG_YES : 0;

    std::string folder;
    const toml::node *n = nullptr;
    if (!toml_.get_string(*t, "install.", "folder", &folder, &n)) {
        if (!n)
            toml_.missing(t, "install.folder",
                          "give the default install directory, such as folder = \"{ProgramFiles}\\\\Acme\"");
        return;
    }
    const std::string key = "install.folder";
    p_.folder_where = toml_.at(n, key);
    InstallFolder spec;
    std::string why, bytes;
    if (!parse_install_folder(folder, &spec, &why)) {
        toml_.error(n, key, why);
        return;
    }
    if (!text_.path_bytes(n, key, spec.parts, &bytes))
        return;
    // One byte of folder code, then the head, then the converted parts, with no length stored
    // between them. For the bound below, a literal head of 3 bytes with 4 bytes of parts gives 7,
    // while a token with the same parts gives kTokenFolderAllowance + 5.
    p_.folder_spec = std::string(1, (char)spec.code) + spec.head + bytes;
    // A literal path is used as it is; a token's folder counts as its stand-in length.
    p_.install_dir_bound =
        spec.code == FOLDER_LITERAL ? spec.head.size() + bytes.size() : kTokenFolderAllowance + 1 + bytes.size();
}

// What is wrong with the entry `e` of requirements.systems, `s` when it is a string, and
// the name to write instead.
std::string unknown_system(const toml::node &e, const std::string &s, const std::vector<std::string> &names)
{
    if (!e.is_string())
        return "holds a non-string; use " + join_names(systems().described_names());
    std::string what = "\"" + s + "\" is no system name";
    std::string windows;
    // A known other name gives a surer answer than the nearest spelling, so it is tried first.
    // When `windows` is filled, the message also explains which system setup counts it as.
    // row->covers can be null and has to be tested before it goes into a string.
    if (const CodedName *row = find_system_alias(s, &windows)) {
        if (windows.empty())
            return what + "; write \"" + row->name + "\"";
        return what + "; setup counts " + windows + " as \"" + row->name + "\"" +
               (row->covers ? std::string(" (") + row->covers + ")" : std::string()) + ": write \"" + row->name +
               "\"";
    }
    std::string near = closest(s, names);
    if (!near.empty())
        return what + "; did you mean \"" + near + "\"?";
    return what + "; use " + join_names(systems().described_names());
}

void Loader::read_requirements(const toml::table &root)
{
    const toml::table *t = toml_.table(root, "requirements", false);
    if (!t)
        return;
    toml_.check_keys(*t, "requirements.", {"systems", "dotnet", "admin"});
    const CodedTable systems_table = systems();
    std::vector<std::string> names = systems_table.names();
    if (const toml::node *n = t->get("systems")) {
        if (n->is_string() && n->as_string()->get() == "all") {
            p_.all_systems = 1;
        } else if (n->is_array()) {
            // An array replaces the default of all systems with the flags alone. An unknown entry
            // is reported and skipped, so the names after it are still checked.
            p_.all_systems = 0;
            const toml::array &a = *n->as_array();
            if (a.empty())
                toml_.error(n, "requirements.systems",
                            "is empty, so setup would run nowhere; write \"all\" or name "
                            "systems from " +
                                join_names(systems_table.described_names()));
            for (const toml::node &e : a) {
                std::string s = e.is_string() ? std::string(e.as_string()->get()) : std::string();
                const CodedName *found = systems_table.find(s);
                if (!found) {
                    toml_.error(&e, "requirements.systems", unknown_system(e, s, names));
                    continue;
                }
                // The code is the index into the ten system_flags, so the codes of the table must
                // stay within 0 to 9. Naming a system twice just sets its flag again.
                p_.system_flags[found->code] = 1;
            }
        } else {
            // One name alone is an array of one: systems = ["xp"].
            std::string windows;
            const CodedName *one = n->is_string() ? find_system_alias(n->as_string()->get(), &windows) : nullptr;
            toml_.error(n, "requirements.systems",
                        one ? "must be \"all\" or an array of system names; write systems = [\"" +
                                  std::string(one->name) + "\"]"
                            : "must be \"all\" or an array of system names, such as [\"xp\", \"vista\"]");
        }
    }
    if (const toml::node *n = t->get("dotnet")) {
        std::string v;
        if (n->is_string()) {
            v = n->as_string()->get();
        } else if (n->is_floating_point()) {
            // dotnet = 3.5 written as a number: the versions are all of the form M.N.
            char buf[32];
            // One decimal gives "3.5" for 3.5 and "4.0" for 4.0, where std::to_string would give
            // "3.500000", which is not of the form M.N.
            snprintf(buf, sizeof buf, "%.1f", n->as_floating_point()->get());
            v = buf;
        } else if (n->is_integer()) {
            v = std::to_string(n->as_integer()->get());
        }
        // An integer such as 4 is looked up as "4". A value that is no string or number, such as
        // true, leaves v empty, which selects the "must be a version" wording.
        const CodedName *found = dotnet_versions().find(v);
        if (found)
            p_.dotnet = (std::uint8_t)found->code;
        else
            toml_.error(n, "requirements.dotnet",
                        (v.empty() ? std::string("must be a version")
                                   : "\"" + v + "\" is no .NET Framework version that setup checks") +
                            "; use one of " + join_names(dotnet_versions().names("\""), ", "));
    }
    bool admin = false;
    toml_.get_bool(*t, "requirements.", "admin", &admin);
    p_.admin = admin ? 1 : 0;
}

void Loader::read_shortcuts(const toml::table &root)
{
    const toml::table *t = toml_.table(root, "shortcuts", false);
    if (!t)
        return;
    toml_.check_keys(*t, "shortcuts.", shortcut_kinds().names());
    std::string group;
    const toml::node *gn = nullptr;
    if (toml_.get_string(*t, "shortcuts.", "group", &group, &gn)) {
        std::vector<std::string> parts;
        std::string why;
        if (!split_relative_path(group, false, &parts, &why)) {
            toml_.error(gn, "shortcuts.group", "\"" + group + "\" " + why + "; give a folder name, such as \"Acme\"");
        } else if (parts.size() > 1) {
            // setup makes the group folder in the Programs folder with one call, so a
            // missing parent would lose the folder and every shortcut meant for it.
            toml_.error(gn, "shortcuts.group",
                        "\"" + group +
                            "\" has more than one folder level; setup creates only the "
                            "group folder itself, not its parents: give one folder name, such as "
                            "\"Acme Tool\"");
        } else {
            ShortcutEntry s;
            s.code = SHORTCUT_GROUP;
            s.text_utf8 = join_backslash(parts);
            s.where = toml_.at(gn, "shortcuts.group");
            if (text_.path_bytes(gn, "shortcuts.group", parts, &s.text))
                p_.shortcuts.push_back(s);  // always the first record
        }
    }
    for (const CodedName &k : shortcut_kinds()) {
        // The group is a single string, already handled above. The records follow the order of the
        // shortcut_kinds table, not that of the keys in the file; within one kind they keep the
        // array's order.
        const toml::array *a = k.code == SHORTCUT_GROUP ? nullptr : toml_.get_array(*t, "shortcuts.", k.name);
        if (!a)
            continue;
        std::string key = std::string("shortcuts.") + k.name;
        for (const toml::node &e : *a) {
            if (!e.is_string()) {
                toml_.error(&e, key, "must hold strings, such as [\"bin/tool.exe\"]");
                continue;
            }
            ShortcutEntry s;
            s.code = (char)k.code;
            std::string target(e.as_string()->get());
            // Case is ignored and the constant's spelling is stored, so "uninstall.EXE" becomes
            // "Uninstall.exe". Without this branch the target would be looked up among the
            // packaged files, where it need not be.
            if (fold_case(target) == fold_case(kUninstaller))
                s.text = kUninstaller;  // written by setup itself after the links: "Uninstall" in the menu
            else if (!files_.find_installed(&e, key, target, &s.text))
                continue;
            // Converted back from the stored bytes, not copied from the project file, so messages
            // show the installed path: a target written as sub/B.EXE can appear as Sub\b.exe.
            s.text_utf8 = from_code_page(s.text, text_.code_page());
            s.where = toml_.at(&e, key);
            p_.shortcuts.push_back(s);
        }
    }
}

}  // namespace

Project load_project(const fs::path &file, Diag &diag)
{
    Project p;
    p.file = file;
    TomlAccess toml(file.string(), diag);
    toml::table root;
    if (!toml.parse(file, &root))
        return p;
    toml.check_keys(root, "",
                    {"code_page", "product", "texts", "install", "requirements", "splash", "banner", "files",
                     "shortcuts", "registry"});
    std::int64_t cp = 1252;
    // True also when the key is absent, since 1252 is then the intended default. It is false only
    // when the key is present but refused: p.code_page still says 1252 then, and ProjectText has
    // to know that the texts were not meant for it.
    bool cp_given = true;
    if (root.get("code_page") && !toml.get_int(root, "", "code_page", &cp)) {
        cp_given = false;
    } else if (!code_page_supported((int)cp)) {
        toml.error(root.get("code_page"), "code_page",
                   std::to_string(cp) + " is not an ANSI code page of Windows; use one of " + supported_code_pages());
        cp_given = false;
    } else {
        p.code_page = (int)cp;
    }
    ProjectText text(toml, p.code_page, file.parent_path(), cp_given);
    Loader(p, toml, text).run(root);
    toml.finish();
    // A refused key leaves a default or empty value behind, and limits measured on that would
    // mislead. toml.finish() runs before this test so that any error it adds counts too.
    if (diag.ok())
        check_limits(p, diag);
    return p;
}

}  // namespace quorvel
