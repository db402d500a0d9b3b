/*
 * Collects registry records from two places in the project. The [[registry]] tables are checked
 * one by one and appended at once, while the [product] values wait in AddRemoveFields, with their
 * nodes, until add_remove_programs turns them into records. That last step needs the product name
 * and the files of the project to be in place, because it builds the key from the name, looks up
 * the icon and adds up the sizes. The nodes point into the parsed TOML, which has to live until
 * then.
 */
#include "tool/registry.h"

#include <algorithm>

#include "common/windows_paths.h"
#include "setup/install/script.h"
#include "common/package.h"
#include "tool/coded.h"
#include "tool/text.h"

namespace quorvel {

void read_add_remove_fields(TomlAccess &toml, ProjectText &text, const toml::table &product, AddRemoveFields *out)
{
    // Read ahead of the loop, which refuses the four other keys when the entry is off.
    toml.get_bool(product, "product.", "add_remove_programs", &out->enabled);
    const char *const keys[] = {"version", "publisher", "url", "icon"};
    // The three arrays run in step: index i means the same key in each, and the icon has to stay
    // at index 3, which the loop tests for.
    std::string *values[] = {&out->version, &out->publisher, &out->url, &out->icon};
    const toml::node **nodes[] = {&out->version_node, &out->publisher_node, &out->url_node, &out->icon_node};
    for (int i = 0; i < 4; i++) {
        const toml::node *vn = nullptr;
        std::string v;
        // The four keys are optional, so one that is not delivered is passed over.
        if (!toml.get_string(product, "product.", keys[i], &v, &vn))
            continue;
        std::string key = std::string("product.") + keys[i];
        if (!out->enabled) {
            toml.error(vn, key,
                       "is written only into the Add/Remove Programs entry, which add_remove_programs = "
                       "false turns off; remove one of the two");
            continue;
        }
        // add_remove_programs takes an empty string for a key that was not given, so an empty
        // value would vanish without a word if it were let through.
        if (v.empty()) {
            toml.error(vn, key, "is empty; give a value or remove the key");
            continue;
        }
        *nodes[i] = vn;
        // The icon is not converted here: it is a name to look up among the packaged files, and
        // the record gets the path that the lookup returns.
        if (i == 3)
            out->icon = v;
        else if (text.convert(vn, key, v, values[i]))
            text.no_control(vn, key, v, false);
    }
}

namespace {

// One [[registry]] table, the `i`th; false (with the messages) when it is refused.
bool read_entry(TomlAccess &toml, ProjectText &text, const toml::table &t, std::size_t i, const std::string &roots,
                RegistryEntry *r)
{
    std::string prefix = "registry[" + std::to_string(i) + "].";
    toml.check_keys(t, prefix, {"root", "key", "name", "string", "dword"});
    r->where = toml.at(&t, "registry[" + std::to_string(i) + "]");
    std::string root_name, key, name;
    const toml::node *rn = nullptr, *kn = nullptr, *nn = nullptr, *sn = nullptr;
    // Faults in root, key, name and data are gathered here, so one run can report several of them.
    // The early returns below are for entries whose kind cannot be settled.
    bool ok = true;
    // get_string fails both for a key that is absent and for one of the wrong type. The node tells
    // them apart: it stays null only when the key is absent, and then the message is still to be
    // given.
    if (!toml.get_string(t, prefix, "root", &root_name, &rn)) {
        if (!rn)
            toml.missing(&t, prefix + "root", "give one of " + roots);
        ok = false;
    } else {
        const RootKey *found = find_root_key(root_name);
        if (!found) {
            toml.error(rn, prefix + "root", "\"" + root_name + "\" is no root key; use one of " + roots);
            ok = false;
        } else {
            r->root = found->value;
        }
    }
    // In the next branch the test for an empty key has to come first, as front() and back() are
    // undefined on an empty string.
    if (!toml.get_string(t, prefix, "key", &key, &kn)) {
        if (!kn)
            toml.missing(&t, prefix + "key", "give the key below the root, such as key = \"Software\\\\Acme\"");
        ok = false;
    } else if (key.empty() || key.front() == '\\' || key.back() == '\\' || key.find("\\\\") != std::string::npos) {
        toml.error(kn, prefix + "key",
                   "\"" + key +
                       "\" is empty or has a leading, trailing or double backslash; "
                       "write it like \"Software\\\\Acme\\\\Tool\"");
        ok = false;
    } else if (!text.convert(kn, prefix + "key", key, &r->subkey) || !text.no_control(kn, prefix + "key", key, false)) {
        ok = false;
    }
    bool has_name = toml.get_string(t, prefix, "name", &name, &nn);
    std::string data;
    bool has_string = toml.get_string(t, prefix, "string", &data, &sn);
    std::int64_t dword = 0;
    bool has_dword = toml.get_int(t, prefix, "dword", &dword);
    if (has_string && has_dword) {
        toml.error(t.get("dword"), "registry[" + std::to_string(i) + "]",
                   "string and dword both give the data; keep one");
        return false;
    }
    // A string or dword of the wrong type has its message; the entry is no key-only one.
    if (!has_string && !has_dword && (t.get("string") || t.get("dword")))
        return false;
    if (!has_string && !has_dword) {
        if (has_name) {
            toml.error(nn, prefix + "name",
                       "belongs to no value: give string or dword, or remove name for an entry "
                       "that only creates the key");
            return false;
        }
        // An entry that only creates its key still carries a type in its record; string with empty
        // data fills the place.
        r->type = REG_TYPE_STRING;
        r->name_kind = REG_NAME_KEY_ONLY;
    } else {
        // An absent name and name = "" mean the same, the key's default value, so r->name stays
        // empty for both.
        r->name_kind = has_name && !name.empty() ? REG_NAME_NAMED : REG_NAME_DEFAULT;
        if (r->name_kind == REG_NAME_NAMED &&
            (!text.convert(nn, prefix + "name", name, &r->name) || !text.no_control(nn, prefix + "name", name, false)))
            ok = false;
        if (has_dword) {
            r->type = REG_TYPE_DWORD;
            // The number is read as 64 bits so that -1 or 4294967296 is seen as it was written,
            // before the cast below would wrap it to 4294967295 or 0.
            if (dword < 0 || dword > 0xFFFFFFFFll) {
                toml.error(t.get("dword"), prefix + "dword", std::to_string(dword) + " is outside 0 to 4294967295");
                ok = false;
            }
            r->dword = (std::uint32_t)dword;
        } else {
            r->type = REG_TYPE_STRING;
            if (!text.convert(sn, prefix + "string", data, &r->data))
                ok = false;
        }
    }
    return ok;
}

}  // namespace

void read_registry(TomlAccess &toml, ProjectText &text, const toml::table &root, std::vector<RegistryEntry> *out)
{
    const toml::node *n = root.get("registry");
    if (!n)
        return;
    // Past this test each element is known to be a table, so the loop can dereference as_table()
    // without a check.
    if (!n->is_array_of_tables()) {
        toml.error(n, "registry", "must be an array of tables; write each entry as [[registry]]");
        return;
    }
    const std::string roots = join_names(root_key_names(), ", ");
    std::size_t i = 0;
    for (const toml::node &e : *n->as_array()) {
        RegistryEntry r;
        // The count goes up for refused entries too, so registry[2] is the second table in the
        // file whatever became of the first. Numbering starts at 1.
        if (read_entry(toml, text, *e.as_table(), ++i, roots, &r))
            out->push_back(r);
    }
}

void add_remove_programs(const AddRemoveFields &fields, TomlAccess &toml, FileList &files, Project *p)
{
    // With no product name the subkey would be the bare prefix, and the values would land in the
    // key that holds the entries of other programs.
    if (!fields.enabled || p->product.empty())
        return;
    const std::uint32_t hklm = find_root_key("HKLM")->value;  // where setup registers the uninstaller
    // A value from a [product] key is named by that key in messages; the others by their name.
    auto add = [&](const char *name, std::uint8_t type, const std::string &data, std::uint32_t dword,
                   const toml::node *from = nullptr, const char *key = nullptr) {
        RegistryEntry r;
        r.root = hklm;
        r.type = type;
        r.subkey = UNINSTALL_KEY_PREFIX + p->product;
        r.name_kind = REG_NAME_NAMED;
        r.name = name;
        r.data = data;
        r.dword = dword;
        r.where = from ? toml.at(from, std::string("product.") + key) : toml.label() + ": product." + name;
        p->registry.push_back(r);
    };
    auto add_string = [&](const char *name, const std::string &data, const toml::node *from = nullptr,
                          const char *key = nullptr) { add(name, REG_TYPE_STRING, data, 0, from, key); };
    auto add_dword = [&](const char *name, std::uint32_t v) { add(name, REG_TYPE_DWORD, std::string(), v); };
    if (!fields.version.empty())
        add_string("DisplayVersion", fields.version, fields.version_node, "version");
    if (!fields.publisher.empty())
        add_string("Publisher", fields.publisher, fields.publisher_node, "publisher");
    if (!fields.icon.empty()) {
        std::string installed;
        // When the lookup fails only DisplayIcon is left out; the other values are still appended.
        // `installed` has the packaged file's own spelling, so bin\TOOL.ico becomes bin\tool.ico.
        if (files.find_installed(fields.icon_node, "product.icon", fields.icon, &installed))
            add_string("DisplayIcon", SETUP_PATH_TOKEN "\\" + installed, fields.icon_node, "icon");
    }
    add_string("InstallLocation", SETUP_PATH_TOKEN);
    if (!fields.url.empty())
        add_string("URLInfoAbout", fields.url, fields.url_node, "url");
    add_dword("NoModify", 1);
    add_dword("NoRepair", 1);
    // Rounds up to whole KiB: 2025 bytes give (2025 + 1023) / 1024 = 2, and a single byte gives 1.
    std::uint64_t kib = (p->files_size() + 1023) / 1024;
    // Capped before the cast, so a size beyond 32 bits stays at the largest value and does not
    // wrap to a small one.
    add_dword("EstimatedSize", (std::uint32_t)std::min<std::uint64_t>(kib, 0xFFFFFFFFu));
}

}  // namespace quorvel
