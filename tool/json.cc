#include "tool/json.h"

namespace quorvel {

void print_json(const ordered_json &doc, std::ostream &out)
{
    // ensure_ascii off: texts stay readable UTF-8 rather than \u escapes.
    out << doc.dump(2, ' ', false, ordered_json::error_handler_t::replace) << "\n";
}

}  // namespace quorvel
