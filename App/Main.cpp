// Process entry. The window application and the headless verbs join this
// entry as they are built; for now it answers --help and refuses the rest.
#include <cstdio>
#include <string_view>

namespace {

constexpr std::string_view kUsage =
    "Usage: tessary [--help]\n"
    "\n"
    "Tessary keeps a private, on-device record of your meetings, dictations and\n"
    "imported recordings and answers questions over them.\n"
    "\n"
    "Options:\n"
    "  --help    Show this text and exit.\n";

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg != "--help") {
      std::fprintf(stderr, "tessary: unknown option '%s'\n\n%s", argv[i], kUsage.data());
      return 64;
    }
  }
  std::fputs(kUsage.data(), stdout);
  return 0;
}
