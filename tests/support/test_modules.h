// While one of these lives, the kit finds the optional modules that tests/modules builds.
#pragma once

#include <stdlib.h>

class TestModules {
 public:
  TestModules() { putenv(present_); }
  ~TestModules() { putenv(absent_); }
  TestModules(const TestModules&) = delete;
  TestModules& operator=(const TestModules&) = delete;

 private:
  // The environment keeps these very texts.
  static inline char present_[] = "JXR_MODULE_DIR=" KVO_TEST_MODULE_DIR;
  static inline char absent_[] = "JXR_MODULE_DIR=";
};
