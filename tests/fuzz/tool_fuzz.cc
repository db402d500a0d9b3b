// The authoring tool's readers in process, on any bytes: as a package behind a stub they go
// through verify (the container, the CRC-32, the decoder, the image checks), inspect (text
// and JSON) and extract's path checks; as a log behind an uninstaller they go through the
// log view (text and JSON).
//
// Beyond the sanitizers: every path that extract would write lies below its target folder,
// and a package that verify accepts is one that setup's own check accepts.
#include <sstream>
#include <string>
#include <vector>

#include "setup/install/script.h"
#include "setup/startup/crc32.h"
#include "common/header.h"
#include "common/package.h"
#include "tests/fuzz/log_check.h"
#include "tool/container.h"
#include "tool/extract.h"
#include "tool/inspect.h"
#include "tool/log_view.h"

namespace {

void check_paths(const quorvel::Decoded &d, int code_page)
{
    HeaderView h;
    if (!header_locate(d.image.data(), (unsigned)d.image.size(), &h) ||
        !script_check(h.script, d.image.data() + d.image.size()))
        fuzz::fail("verify accepted an image that setup's check refuses");
    ScriptCursor c;
    script_begin(&c, h.script, d.image.data() + d.image.size());
    FileRecord f;
    bool last = false;
    while (!last && script_read_file(&c, &f, &last)) {
        std::filesystem::path rel;
        std::string why;
        if (!quorvel::safe_relative_path(f.path, code_page, &rel, &why)) {
            if (why.size() > 600)
                fuzz::fail("extract's refusal is not kept short");
            continue;
        }
        if (rel.empty() || rel.is_absolute() || rel.has_root_name())
            fuzz::fail("extract would write a path that is not below its folder");
        for (const auto &part : rel)
            if (part == ".." || part == "." || part.empty())
                fuzz::fail("extract would write a path that leaves its folder");
    }
}

}  // namespace

// A package that claims a larger image is left out: the tool would only allocate more
// before the same decoder runs (decoder_fuzz covers it), and zero-filling up to the
// tool's 1 GiB limit on every such run would make the fuzzer crawl.
constexpr std::uint32_t kImageMax = 4u << 20;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace quorvel;
    if (size >= PACKAGE_HEAD_SIZE && package_read_u32(data + PACKAGE_UNPACKED_OFFSET) > kImageMax)
        return 0;
    std::vector<std::uint8_t> file(STUB_SIZE, 0);
    file[0] = 'M';
    file[1] = 'Z';
    file.insert(file.end(), data, data + size);
    // The CRC-32 is made right, so that every input gets past it to the readers behind
    // (a wrong one is refused before them, as the unit tests show).
    if (size > PACKAGE_HEAD_SIZE) {
        std::uint32_t crc = package_crc32(data + PACKAGE_UNPACKED_OFFSET, (unsigned)(size - PACKAGE_UNPACKED_OFFSET));
        for (int i = 0; i < 4; i++)
            file[STUB_SIZE + PACKAGE_CRC_OFFSET + i] = (std::uint8_t)(crc >> (8 * i));
    }
    std::string why;
    Decoded d;
    if (decode_package(file, &d, &why) && check_image(d.image, &why)) {
        for (int code_page : {1252, 932})
            check_paths(d, code_page);
        PackageInfo info;
        if (!read_package_info(file, 1252, &info, &why))
            fuzz::fail("inspect refuses what verify accepts");
        std::ostringstream out;
        print_package_text(info, out);
        print_package_json(info, out);
    } else if (why.empty() || why.size() > 600) {
        fuzz::fail("verify's refusal is empty or not kept short");
    }

    std::vector<std::uint8_t> log(UNINSTALLER_SIZE, 'U');
    log.insert(log.end(), data, data + size);
    for (bool json : {false, true}) {
        std::ostringstream out;
        std::string why_log;
        if (!print_uninstall_log(log, 932, json, out, &why_log) && why_log.empty())
            fuzz::fail("the log view refuses without a reason");
    }
    return 0;
}
