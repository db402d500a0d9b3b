#include "tool/image.h"

#include <fstream>

#include "common/package.h"
#include "setup/install/script.h"

namespace quorvel {
namespace {

// Lays out the image into `out`, or, without one, only counts its bytes: the size check
// runs the same layout as the build, before any packaged file is read.
class Writer {
public:
    explicit Writer(std::vector<std::uint8_t> *out) : out_(out) {}

    std::uint64_t size() const { return size_; }

    void u8(std::uint8_t v)
    {
        size_ += 1;
        if (out_)
            out_->push_back(v);
    }
    void u32(std::uint32_t v)
    {
        for (int i = 0; i < 4; i++)
            u8((std::uint8_t)(v >> (8 * i)));
    }
    void string(const std::string &s)
    {
        size_ += s.size() + 1;
        if (out_) {
            out_->insert(out_->end(), s.begin(), s.end());
            out_->push_back(0);
        }
    }
    void block(const BitmapFile &b)
    {
        u32(b.present ? (std::uint32_t)b.bytes.size() : 0);
        if (b.present) {
            u8(b.setting);
            size_ += b.bytes.size();
            if (out_)
                out_->insert(out_->end(), b.bytes.begin(), b.bytes.end());
        }
    }
    // The file's bytes as they are now; false when it cannot be read or no longer has the
    // size it was loaded with.
    bool content(const PackagedFile &f)
    {
        size_ += f.size;
        if (!out_)
            return true;
        std::size_t at = out_->size();
        out_->resize(at + f.size);
        std::ifstream in(f.source, std::ios::binary);
        return in.read((char *)out_->data() + at, (std::streamsize)f.size) && in.peek() == EOF;
    }

private:
    std::vector<std::uint8_t> *out_;
    std::uint64_t size_ = 0;
};

void write_header(const Project &p, Writer &w)
{
    w.block(p.splash);
    w.block(p.banner);
    w.u8(p.all_systems);
    for (int i = 0; i < SYS_FLAG_COUNT; i++)
        w.u8(p.system_flags[i]);
    w.u8(p.dotnet);
    w.u8(p.admin);
    w.string(p.title);
    w.string(p.product);
    w.string(p.welcome);
    w.string(p.licence);
    w.string(p.folder_spec);
}

bool write_script(const Project &p, Writer &w, Diag &diag)
{
    // File section: each record is path, size, content; the 0x00 after the last content
    // ends the section (a path is never empty, so no record can start with 0x00).
    for (const PackagedFile &f : p.files) {
        w.string(f.path);
        w.u32((std::uint32_t)f.size);
        if (!w.content(f)) {
            diag.error(f.source.string() + ": cannot be read, or it changed while the package was built; build again");
            return false;
        }
    }
    w.u8(0);

    for (const ShortcutEntry &s : p.shortcuts) {
        w.u8((std::uint8_t)s.code);
        w.string(s.text);
    }
    w.u8(0);

    for (const RegistryEntry &r : p.registry) {
        w.u32(r.root);
        w.u8(r.type);
        w.string(r.subkey);
        if (r.name_kind == REG_NAME_KEY_ONLY) {
            w.u8(REG_NAME_KEY_ONLY);
            continue;
        }
        if (r.name_kind == REG_NAME_DEFAULT)
            w.u8(REG_NAME_DEFAULT);
        else
            w.string(r.name);
        if (r.type == REG_TYPE_DWORD)
            w.u32(r.dword);
        else
            w.string(r.data);
    }

    w.string(p.finish);
    w.u8(p.restart);
    return true;
}

}  // namespace

std::size_t script_offset(const Project &p)
{
    Writer w(nullptr);
    write_header(p, w);
    return (std::size_t)w.size();
}

std::uint64_t image_size(const Project &p)
{
    Writer w(nullptr);
    write_header(p, w);
    Diag unused;  // counting reads no file, so it cannot fail
    write_script(p, w, unused);
    return w.size();
}

bool build_image(const Project &p, std::vector<std::uint8_t> *image, Diag &diag)
{
    image->clear();
    Writer w(image);
    write_header(p, w);
    return write_script(p, w, diag);
}

}  // namespace quorvel
