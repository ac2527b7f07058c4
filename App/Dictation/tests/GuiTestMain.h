// The main of a GoogleTest program whose tests need a QGuiApplication: the
// application is made only when the tests run, not when they are listed
// (listing has no display).
#pragma once

#include <gtest/gtest.h>

#include <QGuiApplication>

#include <string>

namespace tessary::dictation::testing {

inline int runGuiTests(int argc, char** argv) {
  bool listing = false;
  for (int i = 1; i < argc; ++i) listing = listing || std::string(argv[i]).rfind("--gtest_list_tests", 0) == 0;
  ::testing::InitGoogleTest(&argc, argv);
  if (listing) return RUN_ALL_TESTS();
  QGuiApplication app(argc, argv);
  return RUN_ALL_TESTS();
}

}  // namespace tessary::dictation::testing
