// The --json documents: nlohmann's ordered_json, whose objects keep their keys in the
// order they were set, so a document reads in the same order as the text output.
#ifndef QUORVEL_TOOL_JSON_H
#define QUORVEL_TOOL_JSON_H

#include <nlohmann/json.hpp>
#include <ostream>

namespace quorvel {

using ordered_json = nlohmann::ordered_json;

// Writes `doc` indented by two spaces and ends the line. A string that is not valid
// UTF-8 has its bad bytes written as U+FFFD, the same mark that text conversion gives a
// byte the code page does not define, instead of failing halfway through the output.
void print_json(const ordered_json &doc, std::ostream &out);

}  // namespace quorvel

#endif
