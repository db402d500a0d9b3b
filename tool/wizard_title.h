// How much of a text the wizard's page title shows: the title is one line of a fixed width,
// and setup cuts a longer text off (the static control wraps it onto a line that it hides).
//
// The rule, at 96 dpi, the size at which the dialog is smallest against its font: the
// title control is 302 dialog units of the dialog's MS Sans Serif 8 wide, 453 pixels (6
// pixels for 4 units). setup draws into it in bold Arial 16 pixels high, stretched to an
// average character width of 7 pixels (wizard.cpp). The width of a text is the sum of its
// characters' advance widths in Arial Bold (2048 units to the em; Liberation Sans Bold has
// the same widths), scaled so that the font's average width, 983 units, is 7 pixels, each
// rounded to a whole pixel as the system places characters. A character beyond ASCII counts
// as 1251 units (the accented lowercase letters are 1139 to 1251, capitals more), one of
// U+1100 and above (the scripts of the double-byte code pages) as a whole em.
#ifndef QUORVEL_TOOL_WIZARD_TITLE_H
#define QUORVEL_TOOL_WIZARD_TITLE_H

#include <string>

namespace quorvel {

// The title's width in pixels.
constexpr unsigned kTitlePixels = 453;

// The width of `utf8` in the title's font, in pixels.
unsigned title_pixels(const std::string &utf8);

// The Welcome page's title for the product `name` (UTF-8), as setup formats it.
std::string welcome_title(const std::string &name);

}  // namespace quorvel

#endif
