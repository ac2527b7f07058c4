#include "Transcription/Toolkit/RecognizerTypes.h"

namespace tessary::speechkit {

std::vector<WordTiming> wordTimings(std::span<const TokenTiming> tokens) {
  std::vector<WordTiming> words;
  for (const TokenTiming& token : tokens) {
    if (token.token.empty()) continue;
    const bool startsWord = words.empty() || token.token.front() == ' ';
    if (startsWord) {
      words.push_back(
          {token.token.front() == ' ' ? token.token.substr(1) : token.token, token.start, token.end});
    } else {
      words.back().word += token.token;
      words.back().end = token.end;
    }
  }
  return words;
}

}  // namespace tessary::speechkit
