// Text helpers: conversion between UTF-8 (what project files and the host use) and the
// ANSI code page that setup and the uninstaller read, and the "did you mean" distance.
#ifndef QUORVEL_TOOL_TEXT_H
#define QUORVEL_TOOL_TEXT_H

#include <optional>
#include <string>
#include <vector>

namespace quorvel {

// The ANSI code pages of the Windows versions that setup runs on.
bool code_page_supported(int code_page);
std::string supported_code_pages();  // "874, 932, 936, 949, 950, 1250..1258"
bool code_page_is_double_byte(int code_page);

// UTF-8 -> code page. nullopt when `utf8` is not valid UTF-8 (`bad` then receives
// "byte N", N the first byte that is no UTF-8) or holds a character that the code page
// cannot represent (`bad` receives that character, as UTF-8).
std::optional<std::string> to_code_page(const std::string &utf8, int code_page,
                                        std::string *bad = nullptr);

// Code page -> UTF-8 for display; bytes that the code page does not define become
// U+FFFD. Never fails.
std::string from_code_page(const std::string &bytes, int code_page);

// Line ends LF and CR LF -> CR LF (what Windows edit controls need).
std::string crlf_lines(const std::string &text);

// Levenshtein distance; used to suggest a close name.
std::size_t edit_distance(const std::string &a, const std::string &b);

// The candidate closest to `word` when it is close enough to be a likely typo, else "".
std::string closest(const std::string &word, const std::vector<std::string> &candidates);

// "abc" with quotes and C-like escapes for bytes < 0x20, for messages.
std::string quoted(const std::string &s);

// For messages: a UTF-8 text of more than `keep` bytes cut in the middle, its head and
// tail joined by "...", never inside a character, so that a hostile path of megabytes
// still gives a message of one line.
constexpr std::size_t kShownTextMax = 120;
std::string shortened(const std::string &utf8, std::size_t keep = kShownTextMax);

}  // namespace quorvel

#endif
