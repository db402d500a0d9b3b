/*
 * Reads an accepted uninstall log entry by entry and feeds each entry to setup's writer, then
 * compares the two byte for byte. The writing order must be that of the log: product, folder,
 * files, group, links, registry. A failed check ends the process through fail.
 */
#include "tests/fuzz/log_check.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/uninstall_log.h"

namespace fuzz {

void fail(const char *what)
{
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

std::size_t check_log_rewrites_alike(const std::uint8_t *log, std::size_t size)
{
    // The reader works in place and the uninstaller rewrites entries as it goes: a copy.
    std::vector<unsigned char> bytes(log, log + size);
    LogView v;
    if (!log_parse(bytes.data(), (unsigned)size, &v))
        fail("check_log_rewrites_alike: the log is not accepted");
    // One byte more than the log, so that a writer that puts out too much shows up as a wrong
    // length.
    std::vector<unsigned char> out(size + 1);
    LogWriter w;
    log_writer_init(&w, out.data(), (unsigned)out.size());
    bool ok = log_append_string(&w, v.product) && log_append_string(&w, v.install_dir);
    for (char *f = v.files; ok && *f; f = log_next_string(f))
        ok = log_append_string(&w, f);
    ok = ok && log_close_list(&w) && log_append_string(&w, v.group);
    for (char *l = v.links; ok && *l; l = log_next_string(l))
        ok = log_append_string(&w, l);
    ok = ok && log_close_list(&w);
    unsigned char *cursor = v.registry;
    LogRegistryRecord r;
    while (ok && log_next_registry(&cursor, &r)) {
        ok = log_begin_registry(&w, r.disposition, r.root, r.subkey);
        if (ok && r.value_kind == LOG_VALUE_DEFAULT)
            ok = log_append_default_marker(&w);
        else if (ok && r.value_kind == LOG_VALUE_NAMED)
            ok = log_append_value_name(&w, r.value_name);
        ok = ok && log_end_registry(&w);
    }
    ok = ok && log_finish(&w);
    // The cursor rests on the byte that ends the registry list; + 1 counts it.
    std::size_t used = (std::size_t)(cursor - bytes.data()) + 1;
    // Compares with the untouched input, not the working copy, and tests used > size first so that
    // memcmp stays inside it.
    if (!ok || w.cursor != used || used > size || std::memcmp(out.data(), log, used) != 0)
        fail("an accepted log written again with setup's writer gives other bytes");
    return used;
}

}  // namespace fuzz
