// Starting and stopping the engine. Neither runs beside a request.
#pragma once

#include <cstdint>

namespace kvo {

// A second start changes nothing. One that fails leaves nothing started.
bool EngineStart(float age_factor, const uint32_t* age_limits);
void EngineStop();

}  // namespace kvo
