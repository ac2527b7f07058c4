// The accessibility verbs: what the desktop's accessibility bus shows of the
// focused field of another application, and how the guarded replacement of
// dictation behaves there. Each takes the whole argument list, reports
// everything in its output and returns.
#pragma once

#include <string>
#include <vector>

namespace tessary::headless {

using AccessibilityArguments = std::vector<std::string>;

void runAXProbe(const AccessibilityArguments& arguments);
void runRewriteProbe(const AccessibilityArguments& arguments);
void runAXWriteTest(const AccessibilityArguments& arguments);
void runAXWarmTest(const AccessibilityArguments& arguments);
void runAXEnableTest(const AccessibilityArguments& arguments);

}  // namespace tessary::headless
