/*
 * Builds setup files out of a stub and a compressed stream, and takes them apart again. make_setup
 * appends head, stream and padding and computes the CRC-32 last. Reading runs the other way:
 * decode_package has locate_package find the span behind the stub, narrows it to the length for
 * which the CRC-32 holds, and unpacks the stream into the image. check_image then walks such an
 * image, first the header, then the bitmaps and the script that the header points to. Each step
 * relies on bounds that the one before it has checked, and a refusal puts its reason into *why.
 */
#include "tool/container.h"

#include <algorithm>

#include "setup/install/script.h"
#include "setup/startup/container.h"
#include "setup/startup/crc32.h"
#include "common/header.h"
#include "common/package.h"
#include "setup/startup/unpack.h"
#include "tool/limits.h"
#include "tool/pe_layout.h"
#include "tool/text.h"

namespace quorvel {
namespace {

using namespace pe;

// Writes the low byte first whatever the byte order of the host, and needs no alignment:
// 0x01020304 becomes 04 03 02 01.
void put32(std::uint8_t *p, std::uint32_t v)
{
    for (int i = 0; i < 4; i++)
        p[i] = (std::uint8_t)(v >> (8 * i));
}

constexpr unsigned kSecurityDirectory = 4;  // the certificate table's entry among the data directories

// The CRC-32 over a package of any size; the stub's function takes an unsigned length.
std::uint32_t crc_of(const std::uint8_t *data, std::size_t size) { return package_crc32(data, (unsigned)size); }

// Paths in a damaged image are shown as if written in the Western code page: the
// package does not say which one its author used.
constexpr int kDisplayCodePage = 1252;

// The file record path that makes script_check refuse the script for its length, or null.
const unsigned char *overlong_file_path(const unsigned char *script, const unsigned char *end)
{
    ScriptCursor c;
    script_begin(&c, script, end);
    FileRecord f;
    bool last = false;
    const unsigned char *at = c.p;
    while (!last && c.p < end && *c.p) {
        // Keeps the start of the record about to be read, so that its path can still be measured
        // if the read fails.
        at = c.p;
        if (!script_read_file(&c, &f, &last))
            break;
    }
    // A script that was read without an error has no path to name.
    if (!c.bad)
        return nullptr;
    // The reader can fail for other reasons too, so the path of the failing record is measured
    // here. Only a terminated path above FILE_PATH_MAX is returned; for the rest the result is
    // null and check_image leaves the verdict to script_end.
    const unsigned char *nul = std::find(at, end, 0);
    return nul != end && (std::size_t)(nul - at) > FILE_PATH_MAX ? at : nullptr;
}

}  // namespace

std::vector<std::uint8_t> make_setup(const std::vector<std::uint8_t> &stub, std::uint32_t unpacked_size,
                                     const std::vector<std::uint8_t> &stream)
{
    std::vector<std::uint8_t> out = stub;
    std::size_t package = out.size();
    // Reserves the head now and fills it in last, because the CRC-32 in it covers the stream and
    // the padding that follow.
    out.resize(package + PACKAGE_HEAD_SIZE);
    out.insert(out.end(), stream.begin(), stream.end());
    // The size of the whole file counts here, not that of the package: 1003 bytes get five zeros
    // and become 1008.
    while (out.size() % 8)
        out.push_back(0);
    // Has to be stored before the CRC-32 is computed, which starts at this field and runs to the
    // end of the padding.
    put32(&out[package + PACKAGE_UNPACKED_OFFSET], unpacked_size);
    put32(&out[package + PACKAGE_CRC_OFFSET],
          crc_of(&out[package + PACKAGE_UNPACKED_OFFSET], out.size() - package - PACKAGE_UNPACKED_OFFSET));
    return out;
}

// *span is reset first and filled in only when the file has passed, so after a refusal it holds
// its defaults.
bool locate_package(const std::vector<std::uint8_t> &file, PackageSpan *span, std::string *why)
{
    *span = PackageSpan();
    // The least that can follow the stub is the head and one stream byte. This check also covers
    // the header reads below, which are kept inside the first STUB_SIZE bytes.
    if (file.size() < STUB_SIZE + PACKAGE_HEAD_SIZE + 1) {
        *why = "it is " + std::to_string(file.size()) + " bytes long, too short to hold a package behind the " +
               std::to_string(STUB_SIZE) + "-byte setup program";
        return false;
    }
    if (file[0] != 'M' || file[1] != 'Z') {
        *why = "it is not a Windows program (no MZ header)";
        return false;
    }
    std::size_t end = file.size();
    std::size_t pe = le32(file, kLfanewOffset);
    // A file without a PE signature inside the stub is not refused here; it counts as unsigned and
    // its package runs to the end of the file.
    if (pe + 4 + kCoffSize + 2 <= STUB_SIZE && le32(file, pe) == kSignature) {
        std::size_t opt = pe + 4 + kCoffSize;
        std::uint32_t magic = le16(file, opt);
        // PE32+ has wider fields in its optional header, which moves the count of data directories
        // from offset 92 to 108. The directories follow the 4-byte count.
        std::size_t count_at = magic == kPe32PlusMagic ? opt + 108 : opt + 92;
        std::size_t dirs = count_at + 4;
        // The header may declare fewer directories than usual. With a count of 4 or less there is
        // no Security entry, and the bytes at its place mean something else.
        if ((magic == kPe32Magic || magic == kPe32PlusMagic) && dirs + 8 * (kSecurityDirectory + 1) <= STUB_SIZE &&
            le32(file, count_at) > kSecurityDirectory) {
            // The Security directory holds a file offset, not an address.
            std::uint32_t at = le32(file, dirs + 8 * kSecurityDirectory);
            std::uint32_t size = le32(file, dirs + 8 * kSecurityDirectory + 4);
            // Two zeros mean that there is no table. If either value is set, the pair has to
            // describe a range inside the file.
            if (at != 0 || size != 0) {
                // The offset is compared with the file size before the subtraction, which would
                // wrap around otherwise. A table of 65 bytes with 64 bytes left in the file is
                // refused.
                if (at < STUB_SIZE + PACKAGE_HEAD_SIZE + 1 || at > file.size() || size > file.size() - at) {
                    *why = "its certificate table (offset " + std::to_string(at) + ", " + std::to_string(size) +
                           " bytes) does not lie behind the package inside the file";
                    return false;
                }
                end = at;
                span->signed_file = true;
                span->certificate_size = size;
            }
        }
    }
    span->offset = STUB_SIZE;
    // On both ways here the end lies at least PACKAGE_HEAD_SIZE + 1 bytes behind the stub, so
    // decode_package can read the head without a check of its own.
    span->size = end - STUB_SIZE;
    return true;
}

bool decode_package(const std::vector<std::uint8_t> &file, Decoded *out, std::string *why)
{
    if (!locate_package(file, &out->span, why))
        return false;
    const std::uint8_t *pkg = file.data() + out->span.offset;
    std::size_t size = out->span.size;
    // package_length and unpack take their lengths as unsigned; a larger span would be cut by the
    // casts below.
    if (size > 0xFFFFFFFFu) {
        *why = "its package is " + std::to_string(size) + " bytes long, more than a 32-bit setup can read";
        return false;
    }
    out->stored_crc = package_read_u32(pkg + PACKAGE_CRC_OFFSET);
    out->unpacked_size = package_read_u32(pkg + PACKAGE_UNPACKED_OFFSET);
    // setup's own check, which in a signed file lets the package end before the zero bytes
    // a signer may put in front of its table; the span then ends where the CRC-32 held.
    std::size_t matched = package_length(pkg, (unsigned)size, out->span.signed_file);
    // Zero means that no accepted length gave the stored CRC-32. The value computed here covers
    // the whole span and serves the message and the caller.
    if (!matched) {
        out->computed_crc = crc_of(pkg + PACKAGE_UNPACKED_OFFSET, size - PACKAGE_UNPACKED_OFFSET);
        char crc[64];
        snprintf(crc, sizeof crc, "stored %08X, computed %08X", out->stored_crc, out->computed_crc);
        *why = std::string("CRC-32 mismatch (") + crc + "): the package is damaged";
        return false;
    }
    size = matched;
    out->computed_crc = out->stored_crc;
    // The match can be shorter than the span that locate_package approved, so the room for a
    // stream byte is checked again: a head of 8 bytes and one zero byte can match at 8.
    if (size < PACKAGE_HEAD_SIZE + 1) {
        *why = "the CRC-32 holds for the first " + std::to_string(size) + " bytes of the package only, which leave no "
               "room for the compressed stream: the package is damaged";
        return false;
    }
    out->span.size = size;
    // The size comes from the file, so it is bounded before the image is allocated with it.
    if (out->unpacked_size == 0 || out->unpacked_size > kMaxImageSize) {
        *why = "the unpacked size " + std::to_string(out->unpacked_size) + " is " +
               (out->unpacked_size ? "more than a 32-bit setup can allocate" : "zero");
        return false;
    }
    // The buffer is exactly as large as the stored size, so a stream that decodes to more
    // overflows it and is reported as damage; one that decodes to less is caught by the comparison
    // after it.
    out->image.assign(out->unpacked_size, 0);
    std::size_t stream_size = size - PACKAGE_STREAM_OFFSET;
    int n = unpack(pkg + PACKAGE_STREAM_OFFSET, (unsigned)stream_size, out->image.data(), out->unpacked_size);
    if (n == UNPACK_DAMAGED) {
        *why = "the compressed stream is damaged: it breaks the format or decodes to more than the unpacked size " +
               std::to_string(out->unpacked_size);
        return false;
    }
    if ((std::uint32_t)n != out->unpacked_size) {
        *why = "the compressed stream decodes to " + std::to_string(n) + " bytes, not the unpacked size " +
               std::to_string(out->unpacked_size);
        return false;
    }
    return true;
}

bool check_image(const std::vector<std::uint8_t> &image, std::string *why)
{
    HeaderView h;
    if (!header_locate(image.data(), (unsigned)image.size(), &h)) {
        *why = "the package header ends before its last field (default folder)";
        return false;
    }
    BitmapView v;
    // A length of zero means that the package has no such bitmap, which is allowed. The view in v
    // is not used further; only the success of the read counts.
    if (h.splash.length && !bitmap_read(h.splash.bmp, h.splash.length, &v)) {
        *why = "the splash bitmap cannot be read: its headers or pixel data lie outside its block";
        return false;
    }
    if (h.banner.length && !bitmap_read(h.banner.bmp, h.banner.length, &v)) {
        *why = "the banner bitmap cannot be read: its headers or pixel data lie outside its block";
        return false;
    }
    const unsigned char *image_end = image.data() + image.size();
    // Asked before script_end, which would refuse the same script but could give only the general
    // reason.
    if (const unsigned char *path = overlong_file_path(h.script, image_end)) {
        // The terminator is certain to be found, because overlong_file_path returns a path only
        // after finding its zero byte before image_end.
        std::size_t n = std::find(path, image_end, 0) - path;
        // Shortened once escaped: a path of control bytes is four times as long in a message.
        *why = "the install script is damaged: the file path " +
               shortened(quoted(from_code_page(std::string((const char *)path, n), kDisplayCodePage))) + " is " +
               std::to_string(n) + " bytes long; setup could never create it (Windows paths hold 259 bytes, " +
               "3 of them at least for the install directory, which leaves " + std::to_string(FILE_PATH_MAX) + ")";
        return false;
    }
    const unsigned char *end = script_end(h.script, image_end);
    if (!end) {
        *why = "the install script is damaged: an empty file section, a record that runs past the end of the image, "
               "an unknown value type, or no finish text and restart flag";
        return false;
    }
    // Anything behind the restart flag would be a sign of a writer that disagrees with the
    // reader about the layout.
    std::size_t used = (std::size_t)(end - image.data());
    if (used != image.size()) {
        *why = std::to_string(image.size() - used) + " bytes follow the restart flag at the end of the image";
        return false;
    }
    return true;
}

}  // namespace quorvel
