#include "Gemma4/Tensors/SafeTensors.h"

#include <ATen/ops/empty.h>
#include <ATen/ops/from_blob.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstring>
#include <limits>
#include <system_error>
#include <tuple>
#include <utility>

#include "Core/Base/TessaryError.h"
#include "Core/Files/AtomicFile.h"
#include "Core/Json/DecodingError.h"
#include "Core/Json/JsonText.h"

static_assert(std::endian::native == std::endian::little, "safetensors data is little-endian");

namespace tessary::gemma4 {
namespace {

struct DTypeRow {
  DType dtype;
  std::string_view name;
  std::size_t size;
  c10::ScalarType scalar;
};

constexpr std::array<DTypeRow, 11> kDTypes{{
    {DType::F32, "F32", 4, c10::ScalarType::Float},
    {DType::F16, "F16", 2, c10::ScalarType::Half},
    {DType::BF16, "BF16", 2, c10::ScalarType::BFloat16},
    {DType::F64, "F64", 8, c10::ScalarType::Double},
    {DType::U32, "U32", 4, c10::ScalarType::Int},
    {DType::I32, "I32", 4, c10::ScalarType::Int},
    {DType::I64, "I64", 8, c10::ScalarType::Long},
    {DType::I16, "I16", 2, c10::ScalarType::Short},
    {DType::I8, "I8", 1, c10::ScalarType::Char},
    {DType::U8, "U8", 1, c10::ScalarType::Byte},
    {DType::BOOL, "BOOL", 1, c10::ScalarType::Bool},
}};

const DTypeRow& rowOf(DType dtype) {
  for (const DTypeRow& row : kDTypes) {
    if (row.dtype == dtype) return row;
  }
  throw TessaryError::invalidInput("unknown tensor dtype");
}

// Anything beyond this is not a header but a damaged or hostile file.
constexpr std::uint64_t kMaxHeaderBytes = 100u * 1024u * 1024u;

[[noreturn]] void failFile(const std::filesystem::path& path, const std::string& reason) {
  throw TessaryError::invalidInput("the weights file " + path.string() + " is damaged: " + reason);
}

std::uint64_t elementCount(const std::vector<std::int64_t>& shape, bool* overflow) {
  std::uint64_t count = 1;
  for (std::int64_t extent : shape) {
    const auto e = static_cast<std::uint64_t>(extent);
    if (e != 0 && count > std::numeric_limits<std::uint64_t>::max() / e) {
      *overflow = true;
      return 0;
    }
    count *= e;
  }
  return count;
}

}  // namespace

std::string_view dtypeName(DType dtype) {
  return rowOf(dtype).name;
}

std::optional<DType> dtypeNamed(std::string_view name) {
  for (const DTypeRow& row : kDTypes) {
    if (row.name == name) return row.dtype;
  }
  return std::nullopt;
}

std::size_t dtypeSize(DType dtype) {
  return rowOf(dtype).size;
}

c10::ScalarType scalarTypeOf(DType dtype) {
  return rowOf(dtype).scalar;
}

DType dtypeOf(c10::ScalarType type) {
  for (const DTypeRow& row : kDTypes) {
    // I32 comes before nothing else of type Int except U32, which must be asked for.
    if (row.scalar == type && row.dtype != DType::U32) return row.dtype;
  }
  throw TessaryError::unsupported(std::string("tensors of type ") + c10::toString(type) +
                                  " cannot be stored as safetensors");
}

struct SafeTensorsFile::Mapping {
  void* address = nullptr;
  std::size_t length = 0;
  ~Mapping() {
    if (address) ::munmap(address, length);
  }
};

SafeTensorsFile SafeTensorsFile::open(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    throw std::filesystem::filesystem_error("cannot open weights file", path,
                                            std::error_code(errno, std::generic_category()));
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int error = errno;
    ::close(fd);
    throw std::filesystem::filesystem_error("cannot read weights file", path,
                                            std::error_code(error, std::generic_category()));
  }
  const auto size = static_cast<std::uint64_t>(st.st_size);
  if (size < 8) {
    ::close(fd);
    failFile(path, "it is shorter than its 8-byte header length");
  }
  auto mapping = std::make_shared<Mapping>();
  // Private and writable: a tensor view written in place copies its page
  // instead of faulting, and the file itself never changes.
  void* address = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE, fd, 0);
  const int mapError = errno;
  ::close(fd);
  if (address == MAP_FAILED) {
    throw std::filesystem::filesystem_error("cannot map weights file", path,
                                            std::error_code(mapError, std::generic_category()));
  }
  mapping->address = address;
  mapping->length = size;
  const auto* bytes = static_cast<const std::uint8_t*>(address);

  std::uint64_t headerLength = 0;
  std::memcpy(&headerLength, bytes, 8);
  if (headerLength > kMaxHeaderBytes || headerLength > size - 8) {
    failFile(path, "its header length " + std::to_string(headerLength) + " does not fit the file");
  }

  json::Value header;
  try {
    header = json::parse(std::string_view(reinterpret_cast<const char*>(bytes + 8), headerLength));
  } catch (const json::DecodingError&) {
    failFile(path, "its header is not valid JSON");
  }
  if (!header.is_object()) failFile(path, "its header is not a JSON object");

  SafeTensorsFile file;
  file.path_ = path;
  file.mapping_ = std::move(mapping);
  file.data_ = bytes + 8 + headerLength;
  const std::uint64_t dataSize = size - 8 - headerLength;

  for (const auto& [name, entry] : header.items()) {
    const std::string tensor = "tensor \"" + json::excerpt(name) + "\"";
    if (name == "__metadata__") {
      if (!entry.is_object()) failFile(path, "__metadata__ is not an object");
      for (const auto& [key, value] : entry.items()) {
        if (!value.is_string()) failFile(path, "metadata value \"" + json::excerpt(key) + "\" is not text");
        file.metadata_.emplace_hint(file.metadata_.end(), key, value.get_ref<const std::string&>());
      }
      continue;
    }
    const auto dtypeValue = entry.is_object() ? entry.find("dtype") : entry.end();
    const auto shape = entry.is_object() ? entry.find("shape") : entry.end();
    const auto offsets = entry.is_object() ? entry.find("data_offsets") : entry.end();
    if (dtypeValue == entry.end() || shape == entry.end() || offsets == entry.end()) {
      failFile(path, tensor + " lacks its dtype, shape or data_offsets");
    }
    const auto dtype =
        dtypeValue->is_string() ? dtypeNamed(dtypeValue->get_ref<const std::string&>()) : std::nullopt;
    if (!dtype) failFile(path, tensor + " has an unsupported dtype " + json::briefDescription(*dtypeValue));

    SafeTensorInfo info{*dtype, {}, 0, 0};
    if (!shape->is_array()) failFile(path, tensor + " has no shape list");
    for (const json::Value& extent : *shape) {
      if (!extent.is_number_integer() || extent.get<std::int64_t>() < 0) {
        failFile(path, tensor + " has a malformed shape");
      }
      info.shape.push_back(extent.get<std::int64_t>());
    }
    if (!offsets->is_array() || offsets->size() != 2 || !(*offsets)[0].is_number_unsigned() ||
        !(*offsets)[1].is_number_unsigned()) {
      failFile(path, tensor + " has malformed data_offsets");
    }
    info.begin = (*offsets)[0].get<std::uint64_t>();
    info.end = (*offsets)[1].get<std::uint64_t>();
    if (info.begin > info.end || info.end > dataSize) {
      failFile(path, tensor + " lies outside the file's data");
    }
    bool overflow = false;
    const std::uint64_t count = elementCount(info.shape, &overflow);
    const std::uint64_t elementSize = dtypeSize(info.dtype);
    if (overflow || count > std::numeric_limits<std::uint64_t>::max() / elementSize ||
        count * elementSize != info.end - info.begin) {
      failFile(path, tensor + " does not match its byte range");
    }
    file.names_.push_back(name);
    file.infos_.emplace(name, std::move(info));
  }
  // The parsed header keeps no key order; the data's order is the order the
  // tensors were written in.
  std::sort(file.names_.begin(), file.names_.end(), [&](const std::string& a, const std::string& b) {
    const SafeTensorInfo& x = file.infos_.at(a);
    const SafeTensorInfo& y = file.infos_.at(b);
    return std::tie(x.begin, x.end, a) < std::tie(y.begin, y.end, b);
  });
  return file;
}

const SafeTensorInfo& SafeTensorsFile::info(const std::string& name) const {
  const auto found = infos_.find(name);
  if (found == infos_.end()) throw TessaryError::notFound("tensor \"" + name + "\" in " + path_.string());
  return found->second;
}

at::Tensor SafeTensorsFile::tensor(const std::string& name) const {
  const SafeTensorInfo& i = info(name);
  const auto options = at::TensorOptions().dtype(scalarTypeOf(i.dtype));
  const std::uint8_t* start = data_ + i.begin;
  const std::size_t byteCount = i.end - i.begin;
  if (byteCount == 0) return at::empty(i.shape, options);
  if (reinterpret_cast<std::uintptr_t>(start) % dtypeSize(i.dtype) != 0) {
    at::Tensor copy = at::empty(i.shape, options);
    std::memcpy(copy.data_ptr(), start, byteCount);
    return copy;
  }
  std::shared_ptr<Mapping> keepAlive = mapping_;
  return at::from_blob(
      const_cast<std::uint8_t*>(start), i.shape, [keepAlive](void*) {}, options);
}

TensorMap SafeTensorsFile::tensors() const {
  TensorMap result;
  for (const std::string& name : names_) result.emplace(name, tensor(name));
  return result;
}

std::string encodeSafeTensors(const std::vector<StoredTensor>& tensors,
                              const std::map<std::string, std::string>& metadata) {
  json::Json header = json::Json::object();
  if (!metadata.empty()) {
    json::Json meta = json::Json::object();
    for (const auto& [key, value] : metadata) meta[key] = value;
    header["__metadata__"] = std::move(meta);
  }
  std::vector<at::Tensor> contiguous;
  contiguous.reserve(tensors.size());
  std::uint64_t offset = 0;
  for (const StoredTensor& stored : tensors) {
    if (stored.name == "__metadata__" || header.contains(stored.name)) {
      throw TessaryError::invalidInput("the tensor name \"" + stored.name + "\" is used twice or reserved");
    }
    const DType dtype = stored.dtype.value_or(dtypeOf(stored.tensor.scalar_type()));
    at::Tensor data = stored.tensor.to(at::kCPU, scalarTypeOf(dtype)).contiguous();
    const std::uint64_t length = static_cast<std::uint64_t>(data.numel()) * dtypeSize(dtype);
    json::Json entry = json::Json::object();
    entry["dtype"] = std::string(dtypeName(dtype));
    entry["shape"] = data.sizes().vec();
    entry["data_offsets"] = json::Json::array({offset, offset + length});
    header[stored.name] = std::move(entry);
    offset += length;
    contiguous.push_back(std::move(data));
  }
  std::string headerText = json::serialize(header);
  while ((8 + headerText.size()) % 8 != 0) headerText.push_back(' ');

  std::string bytes;
  bytes.reserve(8 + headerText.size() + offset);
  const std::uint64_t headerLength = headerText.size();
  bytes.append(reinterpret_cast<const char*>(&headerLength), 8);
  bytes += headerText;
  for (const at::Tensor& data : contiguous) {
    bytes.append(static_cast<const char*>(data.data_ptr()), data.numel() * data.element_size());
  }
  return bytes;
}

void writeSafeTensors(const std::filesystem::path& path, const std::vector<StoredTensor>& tensors,
                      const std::map<std::string, std::string>& metadata) {
  files::writeFileAtomically(path, encodeSafeTensors(tensors, metadata));
}

TensorMap loadSafeTensors(const std::filesystem::path& path) {
  return SafeTensorsFile::open(path).tensors();
}

}  // namespace tessary::gemma4
