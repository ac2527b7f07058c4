// Points XDG_DATA_HOME at a fresh temporary folder before any test runs, so
// the production data root of this process ($XDG_DATA_HOME/Tessary) is a
// throwaway folder the tests may create, link to and inspect.
#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>

namespace {

class TestDataHome {
 public:
  TestDataHome() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tessary-vault-home-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
    ::setenv("XDG_DATA_HOME", path_.c_str(), 1);
  }
  ~TestDataHome() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TestDataHome(const TestDataHome&) = delete;
  TestDataHome& operator=(const TestDataHome&) = delete;

 private:
  std::filesystem::path path_;
};

const TestDataHome testDataHome;

}  // namespace
