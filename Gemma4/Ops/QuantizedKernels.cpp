#include "Gemma4/Ops/QuantizedKernels.h"

namespace tessary::gemma4 {

const QuantizedKernels& quantizedKernels(KernelIsa isa) {
  // Never a set the processor lacks.
  if (isa > detectedKernelIsa()) isa = detectedKernelIsa();
  if (isa >= KernelIsa::avx512) {
    if (const QuantizedKernels* k = avx512QuantizedKernels()) return *k;
  }
  if (isa >= KernelIsa::avx2) {
    if (const QuantizedKernels* k = avx2QuantizedKernels()) return *k;
  }
  return portableQuantizedKernels();
}

}  // namespace tessary::gemma4
