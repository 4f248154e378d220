// Rewriting Chinese text so that byte order becomes the order of a dictionary.
#pragma once

#include <string_view>

#include "base/text.h"

namespace kvo {

// The room that the key of so many bytes of text may need.
constexpr size_t CollatedRoom(size_t length) { return length + length / 2 + 2; }

// Writes the key of `text` under a YKS_COLLATE_ mode, adds a zero and answers the length. An
// ideograph becomes the byte 0x7F and a code of two bytes, the same in every character set; all
// else is copied.
size_t CollateKeyBuild(std::string_view text, Charset charset, uint8_t mode, char* key);

}  // namespace kvo
