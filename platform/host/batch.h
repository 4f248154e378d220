// `kvo batch`: every export of the engine as a JSON request and its reply. See docs/host.md.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>

#include "server.h"

namespace host {

// The reply to one request: valid JSON in UTF-8 on one line, whatever the request is.
std::string AnswerLine(const Server& server, std::string_view line);

// Answers each line at once, until the input ends.
void RunBatch(const Server& server, std::istream& in, std::ostream& out);

}  // namespace host
