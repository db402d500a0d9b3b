#include "tool/log_view.h"

#include "common/uninstall_log.h"
#include "common/package.h"
#include "tool/inspect.h"
#include "tool/json.h"
#include "tool/text.h"
#include "uninstall/entry.h"

namespace quorvel {

bool print_uninstall_log(const std::vector<std::uint8_t> &file, int code_page, bool json, std::ostream &out,
                         std::string *why)
{
    if (file.size() <= UNINSTALLER_SIZE) {
        *why = "it is " + std::to_string(file.size()) + " bytes long and holds no uninstall log (the log starts at "
               "byte " + std::to_string(UNINSTALLER_SIZE) + ")";
        return false;
    }
    std::vector<std::uint8_t> log(file.begin() + UNINSTALLER_SIZE, file.end());
    LogView v;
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
    for (char *e = v.files; *e; e = log_next_string(e)) {
        std::string entry = e;
        bool index = entry_help_index(&entry[0], (unsigned)entry.size());
        files.push_back({text(e), index ? text(entry.c_str()) : std::string()});
    }
    for (char *e = v.links; *e; e = log_next_string(e))
        links.push_back(text(e));
    struct Reg {
        char disposition;
        std::string root, key, value;
        LogValueKind kind;
    };
    std::vector<Reg> regs;
    unsigned char *cursor = v.registry;
    LogRegistryRecord r;
    while (log_next_registry(&cursor, &r))
        regs.push_back({r.disposition, root_key_name(r.root), text(r.subkey),
                        r.value_kind == LOG_VALUE_NAMED ? text(r.value_name) : std::string(), r.value_kind});
    std::string product = text(v.product), dir = text(v.install_dir), group = text(v.group);

    if (json) {
        Json j(out);
        j.begin_object().value("product", product).value("install_dir", dir);
        j.begin_array("files");
        for (const auto &f : files) {
            j.begin_object().value("path", f.path);
            if (f.help_index.empty())
                j.null("help_index");
            else
                j.value("help_index", f.help_index);
            j.end_object();
        }
        j.end_array();
        j.value("group", group);
        j.begin_array("links");
        for (const auto &l : links)
            j.value(nullptr, l);
        j.end_array();
        j.begin_array("registry");
        for (const auto &g : regs) {
            j.begin_object()
                .value("disposition", g.disposition == LOG_KEY_CREATED ? "created" : "opened")
                .value("root", g.root)
                .value("key", g.key);
            if (g.kind == LOG_VALUE_NAMED)
                j.value("value", g.value);
            else if (g.kind == LOG_VALUE_DEFAULT)
                j.value("value", "(default)");
            else
                j.null("value");
            j.end_object();
        }
        j.end_array();
        j.value("uninstall_key", "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + product);
        j.value("log_size", (std::uint64_t)log.size());
        j.end_object();
        j.finish();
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
    for (const auto &g : regs) {
        out << "  " << g.root << "\\" << g.key << ": ";
        std::string value = g.kind == LOG_VALUE_NAMED ? "value " + quoted(g.value)
                            : g.kind == LOG_VALUE_DEFAULT ? std::string("the default value") : std::string();
        if (g.disposition == LOG_KEY_CREATED)
            out << (value.empty() ? "" : value + ", then ") << "the key (setup created it)\n";
        else
            out << (value.empty() ? "nothing (the key existed before)" : value) << "\n";
    }
    out << "uninstall key  HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" << product << "\n";
    return true;
}

}  // namespace quorvel
