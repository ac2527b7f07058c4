// Incremental SHA-256 over streamed bytes, for checking downloaded files.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace tessary::inference {

class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  void update(std::string_view bytes);
  // Lower-case hexadecimal digest; the hasher starts over afterwards.
  std::string finishHex();

  static std::string hexDigest(std::string_view bytes);

 private:
  struct Context;
  std::unique_ptr<Context> context_;
};

}  // namespace tessary::inference
