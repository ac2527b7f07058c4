// The headless verbs' one way of writing: each piece of text is one write(2)
// of its UTF-8 bytes to standard output or standard error, retried on short
// writes and interruptions, never buffered, so pieces from the verb and from
// the services it drives stay whole and in order.
#pragma once

#include <string>
#include <string_view>

namespace tessary::headless {

void writeOut(std::string_view text);
void writeErr(std::string_view text);

// Writes every byte of `text` to `fd`; false when the descriptor refuses.
bool writeAll(int fd, std::string_view text);

// While one exists, writes go into its two strings instead of the
// descriptors: handlers run in a test process are checked this way.
class OutputCapture {
 public:
  OutputCapture();
  ~OutputCapture();
  OutputCapture(const OutputCapture&) = delete;
  OutputCapture& operator=(const OutputCapture&) = delete;

  std::string out() const;
  std::string err() const;

  struct State;

 private:
  State* state_;
};

}  // namespace tessary::headless
