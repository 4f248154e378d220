// Carrying an incremental result on when it is read.
#pragma once

#include "history/rethistkit.h"

namespace kvo {

// Searches and sorts as far as a delivered position. The result's lock is held, and the handle's
// records are loaded and fresh.
bool HistResultExtend(HistHandle& handle, uint32_t position);

}  // namespace kvo
