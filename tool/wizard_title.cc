/*
 * Estimates how many pixels a UTF-8 title takes and builds the Welcome title to be measured.
 * title_pixels decodes one character at a time, picks its width in font units and adds it up in
 * whole pixels. welcome_title puts the name into the wizard's own text, so its result can be
 * passed to title_pixels.
 */
#include "tool/wizard_title.h"

#include <cmath>
#include <cstdint>

#include "setup/wizard/texts.h"

namespace quorvel {
namespace {

// Arial Bold's advance widths of ' ' to '~', in 2048ths of an em.
const std::uint16_t kAsciiUnits[95] = {
    569,  682,  971,  1139, 1139, 1821, 1479, 487,  682,  682,  797,  1196, 569,  682,  569,  569,
    1139, 1139, 1139, 1139, 1139, 1139, 1139, 1139, 1139, 1139, 682,  682,  1196, 1196, 1196, 1251,
    1997, 1479, 1479, 1479, 1479, 1366, 1251, 1593, 1479, 569,  1139, 1479, 1251, 1706, 1479, 1593,
    1366, 1593, 1479, 1366, 1251, 1479, 1366, 1933, 1366, 1366, 1251, 682,  569,  682,  1196, 1139,
    682,  1139, 1251, 1139, 1251, 1139, 682,  1251, 1251, 569,  569,  1139, 569,  1821, 1251, 1251,
    1251, 1251, 797,  1139, 682,  1251, 1139, 1593, 1139, 1139, 1024, 797,  573,  797,  1196,
};
const unsigned kOtherUnits = 1251;
const unsigned kWideUnits = 2048;
const double kPixelsPerUnit = 7.0 / 983;  // the average width, 983 units, stretched to 7 pixels

}  // namespace

unsigned title_pixels(const std::string &utf8)
{
    unsigned pixels = 0;
    for (std::size_t i = 0; i < utf8.size();) {
        unsigned char c = (unsigned char)utf8[i];
        std::size_t length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        std::uint32_t cp = c;
        if (length > 1) {
            // Keeps the lead byte's payload bits: for C3 A9 the mask is 0x1F, leaving 3, and the
            // next byte makes it 0xE9.
            cp = c & (0x7F >> length);
            for (std::size_t k = 1; k < length && i + k < utf8.size(); k++)
                cp = cp << 6 | ((unsigned char)utf8[i + k] & 0x3F);
        }
        unsigned units = cp >= 0x20 && cp < 0x7F ? kAsciiUnits[cp - 0x20] : cp >= 0x1100 ? kWideUnits : kOtherUnits;
        // Rounded per character, not once at the end: 29 letters e take 29 * 8 = 232 pixels, while
        // rounding their sum would give 235.
        pixels += (unsigned)std::lround(units * kPixelsPerUnit);
        i += length;
    }
    return pixels;
}

std::string welcome_title(const std::string &name)
{
    std::string format = wizard_text(T_WELCOME_TITLE);
    std::size_t at = format.find("%s");
    return at == std::string::npos ? format : format.substr(0, at) + name + format.substr(at + 2);
}

}  // namespace quorvel
