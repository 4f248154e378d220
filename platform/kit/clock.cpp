#include <atomic>

#include "error.h"
#include "system.h"

using namespace kit;

namespace {

std::atomic<int64_t (*)()> substitute_clock;

}  // namespace

int64_t y_time(void) {
  const auto substitute = substitute_clock.load();
  return substitute ? substitute() : os::Now();
}

int y_localtime(int64_t seconds, struct tm* local) {
  return os::LocalTime(seconds, *local) || Fail(Y_ERROR_ARGUMENT);
}

const char* y_ctime(int64_t seconds, char text[Y_CTIME_SIZE]) {
  std::tm local;
  if (!os::LocalTime(seconds, local) ||
      std::strftime(text, Y_CTIME_SIZE, "%Y.%m.%d %H:%M:%S", &local) == 0) {
    text[0] = '\0';
  }
  return text;
}

void Y_SetClock(int64_t (*clock)(void)) { substitute_clock = clock; }
