// Safetensors files: an 8-byte little-endian header length, a JSON header
// naming each tensor's dtype, shape and byte range, then the raw data. Files
// are memory-mapped and their tensors are zero-copy views that keep the
// mapping alive; nothing but this format (and JSON) is ever read as weights.
#pragma once

#include <ATen/core/Tensor.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessary::gemma4 {

// The element types this runtime reads and writes. U32 has no libtorch
// counterpart: its words are held bit for bit in int32 tensors.
enum class DType { F32, F16, BF16, F64, U32, I32, I64, I16, I8, U8, BOOL };

std::string_view dtypeName(DType dtype);
std::optional<DType> dtypeNamed(std::string_view name);
std::size_t dtypeSize(DType dtype);
c10::ScalarType scalarTypeOf(DType dtype);
// The stored dtype of a tensor's scalar type (int32 as I32).
DType dtypeOf(c10::ScalarType type);

using TensorMap = std::map<std::string, at::Tensor>;

struct SafeTensorInfo {
  DType dtype;
  std::vector<std::int64_t> shape;
  std::uint64_t begin = 0;  // byte range inside the data section
  std::uint64_t end = 0;
};

class SafeTensorsFile {
 public:
  // Maps the file and checks its header: every range inside the data,
  // matching its dtype and shape. Throws TessaryError::invalidInput naming
  // the file for anything malformed, std::filesystem::filesystem_error when
  // it cannot be opened.
  static SafeTensorsFile open(const std::filesystem::path& path);

  const std::filesystem::path& path() const { return path_; }
  const std::map<std::string, std::string>& metadata() const { return metadata_; }
  // Tensor names in the order of their data in the file, which for files we
  // write is the order the tensors were given in.
  const std::vector<std::string>& names() const { return names_; }
  bool contains(const std::string& name) const { return infos_.count(name) != 0; }
  const SafeTensorInfo& info(const std::string& name) const;

  // A view of the stored bytes (copied only when misaligned for its type);
  // U32 comes back as int32. Throws TessaryError::notFound for an unknown name.
  at::Tensor tensor(const std::string& name) const;
  TensorMap tensors() const;

 private:
  struct Mapping;
  std::filesystem::path path_;
  std::shared_ptr<Mapping> mapping_;
  const std::uint8_t* data_ = nullptr;
  std::map<std::string, std::string> metadata_;
  std::vector<std::string> names_;
  std::map<std::string, SafeTensorInfo> infos_;
};

// One tensor to write; `dtype` overrides the stored type (U32 for packed
// words held as int32), else the tensor's own type is used.
struct StoredTensor {
  std::string name;
  at::Tensor tensor;
  std::optional<DType> dtype{};
};

// The bytes of a safetensors file holding `tensors` in the given order; the
// header is padded with spaces so that the data starts 8-byte aligned.
std::string encodeSafeTensors(const std::vector<StoredTensor>& tensors,
                              const std::map<std::string, std::string>& metadata = {});

// Writes the file atomically.
void writeSafeTensors(const std::filesystem::path& path, const std::vector<StoredTensor>& tensors,
                      const std::map<std::string, std::string>& metadata = {});

// Reads every tensor of one file.
TensorMap loadSafeTensors(const std::filesystem::path& path);

}  // namespace tessary::gemma4
