/*
 * Lists what an installed uninstaller will remove, as text or as JSON. The file is first checked
 * for the uninstaller's shape, then the log behind the program is parsed and its files, links and
 * registry records are copied into lists, with their texts converted from the code page to UTF-8.
 * Both forms of output are printed from these lists, so a damaged log is refused before anything
 * is written.
 */
#include "tool/log_view.h"

#include <cctype>

#include "common/uninstall_log.h"
#include "common/windows_paths.h"
#include "common/package.h"
#include "tool/coded.h"
#include "tool/file_kind.h"
#include "tool/inspect.h"
#include "tool/json.h"
#include "tool/text.h"
#include "uninstall/entry.h"

namespace quorvel {

namespace {

// Registry key names compare without regard to letter case, as Windows compares them (the
// log's texts are shown as UTF-8 here; letters outside ASCII are compared as they are).
bool same_key(const std::string &a, const std::string &b)
{
    if (a.size() != b.size())
        return false;
    // The casts matter: tolower is undefined for a negative char, which is what a byte of a UTF-8
    // sequence is where char is signed.
    for (std::size_t i = 0; i < a.size(); i++)
        if (std::tolower((unsigned char)a[i]) != std::tolower((unsigned char)b[i]))
            return false;
    return true;
}

}  // namespace

bool print_uninstall_log(const std::vector<std::uint8_t> &file, int code_page, bool json, std::ostream &out,
                         std::string *why)
{
    // Any file may be handed here; only one of the uninstaller's shape is read as a log.
    *why = why_not_installed_uninstaller(file, code_page);
    if (!why->empty())
        return false;
    // The log is whatever follows the first UNINSTALLER_SIZE bytes, so this has to come after the
    // check of the file's shape.
    std::vector<std::uint8_t> log(file.begin() + UNINSTALLER_SIZE, file.end());
    LogView v;
    // The size is tested before it is narrowed to unsigned; a log of 4 GiB would otherwise be
    // passed on as one of length 0.
    if (log.size() > 0xFFFFFFFFu || !log_parse(log.data(), (unsigned)log.size(), &v)) {
        *why = "the uninstall log is damaged: it ends before its lists are closed";
        return false;
    }
    auto text = [&](const char *s) { return from_code_page(s, code_page); };
    // Each file entry, and the help index that the uninstaller deletes beside a help file
    // (empty when it deletes none), by the uninstaller's own rule.
    struct File {
        std::string path, help_index;
    };
    std::vector<File> files;
    std::vector<std::string> links;
    // An empty string closes the list. The help index rule rewrites the name in place, so it works
    // on a copy and the log's own entry stays intact for the path and for the step to the next
    // one. The result is read through c_str(), up to its NUL, as it may be shorter than the copy.
    for (char *e = v.files; *e; e = log_next_string(e)) {
        std::string entry = e;
        bool index = entry_help_index(&entry[0], (unsigned)entry.size());
        files.push_back({text(e), index ? text(entry.c_str()) : std::string()});
    }
    for (char *e = v.links; *e; e = log_next_string(e))
        links.push_back(text(e));
    // The text is empty both for a default value and for no value at all; only the kind tells them
    // apart.
    struct Reg {
        char disposition;
        std::string root, key, value;
        LogValueKind kind;
    };
    std::vector<Reg> regs;
    unsigned char *cursor = v.registry;
    LogRegistryRecord r;
    // The reader fills the same record each time and moves the cursor on, so the fields are copied
    // out; the text output later looks back at earlier records.
    while (log_next_registry(&cursor, &r))
        regs.push_back({r.disposition, root_key_name(r.root), text(r.subkey),
                        r.value_kind == LOG_VALUE_NAMED ? text(r.value_name) : std::string(), r.value_kind});
    std::string product = text(v.product), dir = text(v.install_dir), group = text(v.group);

    if (json) {
        ordered_json j = {{"product", product}, {"install_dir", dir}};
        ordered_json file_list = ordered_json::array(), registry = ordered_json::array();
        for (const auto &f : files)
            file_list.push_back(
                {{"path", f.path}, {"help_index", f.help_index.empty() ? ordered_json() : ordered_json(f.help_index)}});
        for (const auto &g : regs) {
            ordered_json r = {{"disposition", g.disposition == LOG_KEY_CREATED ? "created" : "opened"},
                              {"root", g.root},
                              {"key", g.key}};
            // A record that names no value gets null, which keeps it apart from a value whose name
            // is empty.
            r["value"] = g.kind == LOG_VALUE_NAMED     ? ordered_json(g.value)
                         : g.kind == LOG_VALUE_DEFAULT ? ordered_json("(default)")
                                                       : ordered_json();
            registry.push_back(std::move(r));
        }
        j["files"] = std::move(file_list);
        j["group"] = group;
        j["links"] = links;
        j["registry"] = std::move(registry);
        j["uninstall_key"] = "HKLM\\" UNINSTALL_KEY_PREFIX + product;
        j["log_size"] = (std::uint64_t)log.size();
        print_json(j, out);
        return true;
    }
    out << "product        " << product << "\n"
        << "install dir    " << dir << "\n"
        << "files (" << files.size() << "), relative to the install directory, with their folders when empty:\n";
    for (const auto &f : files) {
        out << "  " << f.path << "\n";
        if (!f.help_index.empty())
            out << "  " << f.help_index << " (its help index, when present)\n";
    }
    out << "then Uninstall.exe and the install directory when empty\n"
        << "shortcuts (" << links.size() << "):\n";
    for (const auto &l : links)
        out << "  " << l << "\n";
    out << "group folder   " << (group.empty() ? std::string("none") : group + " (when empty)") << "\n"
        << "registry (" << regs.size() << "):\n";
    for (std::size_t i = 0; i < regs.size(); i++) {
        const Reg &g = regs[i];
        out << "  " << g.root << "\\" << g.key << ": ";
        // Empty here means that the record has no value. A named one is never empty, thanks to the
        // word in front of the quoted name.
        std::string value = g.kind == LOG_VALUE_NAMED ? "value " + quoted(g.value)
                            : g.kind == LOG_VALUE_DEFAULT ? std::string("the default value") : std::string();
        if (g.disposition == LOG_KEY_CREATED) {
            out << (value.empty() ? "" : value + ", then ") << "the key (setup created it)\n";
            continue;
        }
        // A key that an earlier record created was there, but only because of setup: the
        // uninstaller removes it with that record.
        std::size_t creator = i;
        // Starting from i itself means "none found", and the search ends at the first match. If
        // record 1 created HKCU\K and record 3 opened HKCU\k, the third line refers to record 1,
        // as records are shown counted from 1.
        for (std::size_t k = 0; k < i && creator == i; k++)
            if (regs[k].disposition == LOG_KEY_CREATED && regs[k].root == g.root && same_key(regs[k].key, g.key))
                creator = k;
        if (creator != i)
            out << (value.empty() ? std::string("nothing more") : value) << " (setup created the key, in record "
                << creator + 1 << ", which removes it)\n";
        else
            out << (value.empty() ? "nothing (the key existed before)" : value) << "\n";
    }
    out << "uninstall key  HKLM\\" UNINSTALL_KEY_PREFIX << product << "\n";
    return true;
}

}  // namespace quorvel
