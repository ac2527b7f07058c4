#include "Core/Files/PathSafety.h"

#include "Core/Base/TessaryError.h"

namespace tessary::files {
namespace fs = std::filesystem;

namespace {

std::string shown(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '\0') {
      out += "\\0";
    } else {
      out.push_back(c);
    }
  }
  return out + "\"";
}

fs::path withoutTrailingSeparator(fs::path path) {
  std::string text = path.native();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return fs::path(std::move(text));
}

}  // namespace

std::string checkedPathComponent(std::string_view id) {
  const auto refuse = [&](const std::string& reason) {
    throw TessaryError::invalidInput("the identifier " + shown(id) + " cannot name a file: " + reason);
  };
  if (id.empty()) refuse("it is empty");
  if (id == "." || id == "..") refuse("it names a folder");
  if (id.find('/') != std::string_view::npos) refuse("it contains \"/\"");
  if (id.find('\0') != std::string_view::npos) refuse("it contains a NUL byte");
  return std::string(id);
}

fs::path resolvedPath(const fs::path& path) {
  std::error_code error;
  fs::path absolute = fs::absolute(path, error);
  if (error) absolute = path;
  fs::path resolved = fs::weakly_canonical(absolute, error);
  if (error) resolved = absolute.lexically_normal();
  return withoutTrailingSeparator(std::move(resolved));
}

bool isSameOrInside(const fs::path& path, const fs::path& root) {
  const std::string candidate = resolvedPath(path).native();
  const std::string base = resolvedPath(root).native();
  if (candidate == base) return true;
  if (base == "/") return !candidate.empty() && candidate.front() == '/';
  return candidate.size() > base.size() && candidate.compare(0, base.size(), base) == 0 &&
         candidate[base.size()] == '/';
}

fs::path confinedPath(const fs::path& root, const fs::path& stored) {
  if (stored.native().find('\0') != std::string::npos) {
    throw TessaryError::invalidInput("the stored path " + shown(stored.native()) + " contains a NUL byte");
  }
  const fs::path candidate = resolvedPath(stored.is_absolute() ? stored : root / stored);
  if (!isSameOrInside(candidate, root)) {
    throw TessaryError::invalidInput("the stored path " + shown(stored.native()) + " leads outside " +
                                     shown(resolvedPath(root).native()));
  }
  return candidate;
}

}  // namespace tessary::files
