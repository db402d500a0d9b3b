// A small JSON writer: objects and arrays with indentation, strings escaped. Keys come in
// the order they are written, so the output is stable.
#ifndef QUORVEL_TOOL_JSON_H
#define QUORVEL_TOOL_JSON_H

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace quorvel {

class Json {
public:
    explicit Json(std::ostream &out) : out_(out) {}
    Json &begin_object(const char *key = nullptr);
    Json &end_object();
    Json &begin_array(const char *key = nullptr);
    Json &end_array();
    Json &value(const char *key, const std::string &s);  // s is UTF-8
    Json &value(const char *key, const char *s) { return value(key, std::string(s)); }
    Json &value(const char *key, std::uint64_t n);
    Json &value(const char *key, std::int64_t n);
    Json &value(const char *key, int n) { return value(key, (std::int64_t)n); }
    Json &value(const char *key, unsigned n) { return value(key, (std::uint64_t)n); }
    Json &boolean(const char *key, bool b);
    Json &null(const char *key);
    void finish() { out_ << "\n"; }

    static std::string escape(const std::string &s);

private:
    void item(const char *key);
    std::ostream &out_;
    std::vector<bool> first_;  // per open level: no item yet
};

}  // namespace quorvel

#endif
