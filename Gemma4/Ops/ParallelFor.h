// at::parallel_for for our kernels. libtorch's OpenMP backend lives inline
// in its headers, so a file built without OpenMP gets a loop that quietly
// runs on one thread; refuse to build such a file instead.
#pragma once

#include <ATen/Parallel.h>

#ifndef _OPENMP
#error "kernels that split work with at::parallel_for must be built with OpenMP (see Gemma4/CMakeLists.txt)"
#endif
