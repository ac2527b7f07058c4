// One channel's raw sample file of the meeting spool, open for appending:
// 32-bit floats in native byte order, no header.
//
// Writes go to a tracked end position rather than the file's current end, so
// the file always holds whole samples: a stray partial sample left by a crash
// and the remains of a failed write are overwritten by the next write instead
// of shifting every later sample out of alignment.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

namespace tessary::capture {

class ChannelSpoolFile {
 public:
  // Opens the file for writing, creating it when missing; an existing file is
  // appended to. Throws std::filesystem::filesystem_error.
  explicit ChannelSpoolFile(const std::filesystem::path& path);
  ~ChannelSpoolFile();
  ChannelSpoolFile(ChannelSpoolFile&& other) noexcept;
  ChannelSpoolFile& operator=(ChannelSpoolFile&&) = delete;
  ChannelSpoolFile(const ChannelSpoolFile&) = delete;
  ChannelSpoolFile& operator=(const ChannelSpoolFile&) = delete;

  // Appends `silence` zero samples and then `samples`. All or nothing: on
  // failure the end position stays where it was and the partial tail is cut
  // off as far as possible. Throws std::filesystem::filesystem_error.
  void append(std::int64_t silence, std::span<const float> samples);

  // A second descriptor of the open file, so it can be flushed to storage
  // while this one goes on writing; -1 when none can be made. The caller
  // closes it.
  int duplicateDescriptor() const;

  // Samples the file holds up to the end position.
  std::int64_t sampleCount() const { return endOffset_ / 4; }

 private:
  std::filesystem::path path_;
  int fd_ = -1;
  std::int64_t endOffset_ = 0;
};

}  // namespace tessary::capture
