// mklog: an installed Uninstall.exe for the tests, without an installation. It reads a
// plain description of what an installation did, writes the uninstall log with the same
// writer setup uses, and puts it behind a copy of the uninstaller program:
//
//   mklog <Uninstall.exe> <description> <output.exe>
//
// Description, one element per line, in any order (the log's order is fixed); blank lines
// and lines starting with # are skipped; everything after the keyword and one blank is
// taken as it is:
//
//   product Quorvel Demo                 the product name (required, once)
//   dir C:\Program Files\Quorvel Demo    the install directory (required, once)
//   file Sub\readme.txt                  a file entry, relative to the install directory
//   group C:\...\Programs\Quorvel Demo   the group folder slot (at most once; else empty)
//   link C:\...\Desktop\Demo.lnk         a link entry
//   reg C HKCU Software\Quorvel Demo|Name
//       a registry undo record: disposition O or C, root key (HKCR HKCU HKLM HKU HKPD
//       HKCC HKDD or a number), subkey, then optionally "|" and the value element: "@"
//       for the default value, anything else a value name; without "|" no value element
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/uninstall_log.h"
#include "common/package.h"
#include "setup/runtime.h"

namespace {

struct Registry {
    char disposition;
    unsigned root;
    std::string subkey;
    int kind; // LogValueKind
    std::string name;
};

struct Description {
    std::string product, dir, group;
    bool has_product = false, has_dir = false, has_group = false;
    std::vector<std::string> files, links;
    std::vector<Registry> registry;
};

bool parse_root(const std::string &s, unsigned *root)
{
    static const std::map<std::string, unsigned> names = {
        { "HKCR", 0x80000000u }, { "HKCU", 0x80000001u }, { "HKLM", 0x80000002u }, { "HKU", 0x80000003u },
        { "HKPD", 0x80000004u }, { "HKCC", 0x80000005u }, { "HKDD", 0x80000006u },
    };
    auto it = names.find(s);
    if (it != names.end()) {
        *root = it->second;
        return true;
    }
    char *end = nullptr;
    unsigned long v = std::strtoul(s.c_str(), &end, 0);
    if (s.empty() || *end)
        return false;
    *root = unsigned(v);
    return true;
}

// Returns an empty string on success, otherwise what is wrong with the line.
std::string parse_line(const std::string &line, Description *d)
{
    size_t blank = line.find(' ');
    std::string key = line.substr(0, blank);
    std::string rest = blank == std::string::npos ? "" : line.substr(blank + 1);
    auto once = [&](std::string *field, bool *seen) -> std::string {
        if (*seen)
            return "\"" + key + "\" given twice";
        *seen = true;
        *field = rest;
        return "";
    };
    if (key == "product")
        return once(&d->product, &d->has_product);
    if (key == "dir")
        return once(&d->dir, &d->has_dir);
    if (key == "group")
        return once(&d->group, &d->has_group);
    if (key == "file" || key == "link") {
        if (rest.empty())
            return "an empty " + key + " entry would end its list";
        (key == "file" ? d->files : d->links).push_back(rest);
        return "";
    }
    if (key == "reg") {
        std::istringstream in(rest);
        std::string disposition, root;
        in >> disposition >> root;
        Registry r{};
        if (disposition != "O" && disposition != "C")
            return "the disposition must be O or C, not \"" + disposition + "\"";
        r.disposition = disposition[0];
        if (!parse_root(root, &r.root))
            return "unknown root key \"" + root + "\"";
        std::string subkey;
        std::getline(in >> std::ws, subkey);
        size_t bar = subkey.find('|');
        r.kind = LOG_VALUE_NONE;
        if (bar != std::string::npos) {
            r.name = subkey.substr(bar + 1);
            subkey.resize(bar);
            if (r.name == "@")
                r.kind = LOG_VALUE_DEFAULT;
            else if (r.name.empty() || r.name[0] == LOG_VALUE_DEFAULT_MARKER)
                return "a value name is never empty nor starts with 0x01";
            else
                r.kind = LOG_VALUE_NAMED;
        }
        r.subkey = subkey;
        d->registry.push_back(r);
        return "";
    }
    return "unknown keyword \"" + key + "\" (product dir file group link reg)";
}

bool write_log(const Description &d, LogWriter *w)
{
    bool ok = log_append_string(w, d.product.c_str()) && log_append_string(w, d.dir.c_str());
    for (const std::string &f : d.files)
        ok = ok && log_append_string(w, f.c_str());
    ok = ok && log_close_list(w) && log_append_string(w, d.group.c_str());
    for (const std::string &l : d.links)
        ok = ok && log_append_string(w, l.c_str());
    ok = ok && log_close_list(w);
    for (const Registry &r : d.registry) {
        ok = ok && log_begin_registry(w, r.disposition, r.root, r.subkey.c_str());
        if (r.kind == LOG_VALUE_DEFAULT)
            ok = ok && log_append_default_marker(w);
        if (r.kind == LOG_VALUE_NAMED)
            ok = ok && log_append_value_name(w, r.name.c_str());
        ok = ok && log_end_registry(w);
    }
    return ok && log_finish(w);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::cerr << "usage: mklog <Uninstall.exe> <description> <output.exe>\n";
        return 2;
    }
    std::ifstream program_in(argv[1], std::ios::binary);
    std::vector<char> program((std::istreambuf_iterator<char>(program_in)), {});
    if (!program_in.good() && !program_in.eof()) {
        std::cerr << argv[1] << ": cannot be read\n";
        return 1;
    }
    if (program.size() != UNINSTALLER_SIZE) {
        std::cerr << argv[1] << ": " << program.size() << " bytes, but the log starts at "
                  << UNINSTALLER_SIZE << ": not the uninstaller program\n";
        return 1;
    }
    std::ifstream text(argv[2]);
    if (!text) {
        std::cerr << argv[2] << ": cannot be read\n";
        return 1;
    }
    Description d;
    std::string line;
    for (int number = 1; std::getline(text, line); number++) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        std::string error = parse_line(line, &d);
        if (!error.empty()) {
            std::cerr << argv[2] << ":" << number << ": " << error << "\n";
            return 1;
        }
    }
    if (!d.has_product || !d.has_dir) {
        std::cerr << argv[2] << ": \"product\" and \"dir\" are required\n";
        return 1;
    }
    std::vector<unsigned char> buffer(LOG_BUFFER_SIZE);
    LogWriter w;
    log_writer_init(&w, buffer.data(), unsigned(buffer.size()));
    if (!write_log(d, &w)) {
        std::cerr << argv[2] << ": the log does not fit in " << LOG_BUFFER_SIZE << " bytes\n";
        return 1;
    }
    std::ofstream out(argv[3], std::ios::binary | std::ios::trunc);
    out.write(program.data(), std::streamsize(program.size()));
    out.write(reinterpret_cast<const char *>(buffer.data()), std::streamsize(w.cursor));
    out.close();
    if (!out) {
        std::cerr << argv[3] << ": cannot be written\n";
        return 1;
    }
    return 0;
}
