// Text helpers: conversion between UTF-8 (what project files and the host use) and the
// ANSI code page that setup and the uninstaller read, and the "did you mean" distance.
#ifndef QUORVEL_TOOL_TEXT_H
#define QUORVEL_TOOL_TEXT_H

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace quorvel {

// The ANSI code pages of the Windows versions that setup runs on.
bool code_page_supported(int code_page);
std::string supported_code_pages();  // "874, 932, 936, 949, 950, 1250..1258"
bool code_page_is_double_byte(int code_page);

// One invalid sequence in text that should be UTF-8: `length` bytes at `offset`, and what
// is wrong with them ("a UTF-16 surrogate" ...).
struct Utf8Error {
    std::size_t offset, length;
    const char *kind;
};
// Every invalid sequence, in order. A sequence whose lead byte announces more bytes than
// it has continuation bytes is one error; so is a complete sequence that encodes an
// overlong form, a surrogate or a value above U+10FFFF.
std::vector<Utf8Error> utf8_errors(const std::string &text);

// What bytes that are not UTF-8 look like, for a message: "UTF-16 text", "binary data,
// not text", "code page 1252 text" (every byte a character of `code_page`), or "text in
// neither UTF-8 nor code page 1252".
std::string looks_like(const std::string &bytes, int code_page);

// "" for text that is UTF-8 (and not UTF-16, whose ASCII range passes byte by byte), else
// the description of what is wrong that to_code_page gives as `bad` (below).
std::string utf8_problem(const std::string &text, int code_page);

// UTF-8 -> code page. nullopt when `utf8` is not valid UTF-8, or is UTF-16 (a NUL in every
// second byte); `bad` then receives a description that starts with "byte ": the invalid
// sequences with their byte offsets (counted from the start of their line when the text
// has several) and values in hex, and what the bytes look like. Raw bytes are never
// copied into it. nullopt too for a character that the code page cannot represent (`bad`
// receives that character, as UTF-8).
std::optional<std::string> to_code_page(const std::string &utf8, int code_page,
                                        std::string *bad = nullptr);

// `message` with each byte of an invalid UTF-8 sequence, and each control character other
// than a line end, written as \xNN: file names on Linux may be any bytes, and a message
// must not put them raw on a terminal.
std::string printable(const std::string &message);

// Code page -> UTF-8 for display; bytes that the code page does not define become
// U+FFFD. Never fails.
std::string from_code_page(const std::string &bytes, int code_page);

// True when every byte of `bytes` is a character that `code_page` defines and none is a
// control character: what the names and paths that setup writes look like.
bool is_code_page_text(const std::string &bytes, int code_page);

// Line ends LF and CR LF -> CR LF (what Windows edit controls need).
std::string crlf_lines(const std::string &text);

// Levenshtein distance; used to suggest a close name.
std::size_t edit_distance(const std::string &a, const std::string &b);

// The candidate closest to `word` when it is close enough to be a likely typo, else "".
std::string closest(const std::string &word, const std::vector<std::string> &candidates);

// Names joined for a message: "a, b or c", or with `last` = ", " simply "a, b, c".
std::string join_names(const std::vector<std::string> &names, const char *last = " or ");

// "abc" with quotes and C-like escapes for bytes < 0x20, for messages.
std::string quoted(const std::string &s);

// For messages: a UTF-8 text of more than `keep` bytes cut in the middle, its head and
// tail joined by "...", never inside a character, so that a hostile path of megabytes
// still gives a message of one line.
constexpr std::size_t kShownTextMax = 120;
std::string shortened(const std::string &utf8, std::size_t keep = kShownTextMax);

}  // namespace quorvel

#endif
