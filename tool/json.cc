#include "tool/json.h"

namespace quorvel {

std::string Json::escape(const std::string &s)
{
    std::string out = "\"";
    for (unsigned char c : s) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                char buf[8];
                snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            } else {
                out += (char)c;
            }
        }
    }
    return out + "\"";
}

void Json::item(const char *key)
{
    if (!first_.empty()) {
        out_ << (first_.back() ? "\n" : ",\n");
        first_.back() = false;
        out_ << std::string(2 * first_.size(), ' ');
    }
    if (key)
        out_ << escape(key) << ": ";
}

Json &Json::begin_object(const char *key)
{
    item(key);
    out_ << "{";
    first_.push_back(true);
    return *this;
}

Json &Json::end_object()
{
    bool empty = first_.back();
    first_.pop_back();
    if (!empty)
        out_ << "\n" << std::string(2 * first_.size(), ' ');
    out_ << "}";
    return *this;
}

Json &Json::begin_array(const char *key)
{
    item(key);
    out_ << "[";
    first_.push_back(true);
    return *this;
}

Json &Json::end_array()
{
    bool empty = first_.back();
    first_.pop_back();
    if (!empty)
        out_ << "\n" << std::string(2 * first_.size(), ' ');
    out_ << "]";
    return *this;
}

Json &Json::value(const char *key, const std::string &s)
{
    item(key);
    out_ << escape(s);
    return *this;
}

Json &Json::value(const char *key, std::uint64_t n)
{
    item(key);
    out_ << n;
    return *this;
}

Json &Json::value(const char *key, std::int64_t n)
{
    item(key);
    out_ << n;
    return *this;
}

Json &Json::boolean(const char *key, bool b)
{
    item(key);
    out_ << (b ? "true" : "false");
    return *this;
}

Json &Json::null(const char *key)
{
    item(key);
    out_ << "null";
    return *this;
}

}  // namespace quorvel
