// Builds one visitor for std::visit from several lambdas, one per case.
#pragma once

namespace tessary {

template <class... Fs>
struct Overloaded : Fs... {
  using Fs::operator()...;
};

}  // namespace tessary
