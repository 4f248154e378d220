// The text of a document: what is indexed, traced and delivered in its place.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kernel {

// Both replace `text` by the text of a document in `charset`, without its markup and with its
// character references resolved. A paragraph of HTML, or an element of XML, is a line of the text.
// False when the document ends inside markup; `text` then holds what came before.
bool HtmlText(std::string_view document, int32_t charset, std::string& text);
bool XmlText(std::string_view document, int32_t charset, std::string& text);

// Replaces `text` by the text of a document in any format. A format beyond the kernel's own goes by
// `format_name` to the filter module, and has no text when no module knows it. False, with the
// error set, when the module fails.
bool DocumentText(uint16_t format, const char* format_name, std::string_view document,
                  int32_t charset, std::string& text);

}  // namespace kernel
