// The text of a document in a foreign format.
#pragma once

#include "base/text.h"
#include "kvokernel.h"

namespace kvo {

// Replaces a document of the handle's current record by its text. One whose format no filter
// knows stays as it is.
bool ColumnTextFilter(tagYKS_DATADesc& data, tagYKS_DATAColumn& document, Charset charset);

}  // namespace kvo
