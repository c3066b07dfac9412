// Ownership of C library handles: a unique_ptr whose deleter is the library's own free
// function. Header-only; a folder that uses it links the library whose handles it owns.
#pragma once

#include <memory>

namespace lexorin::handles {

// Calls `Free` on a non-null pointer (unique_ptr skips null ones).
template <auto Free>
struct FreeWith {
  template <class T>
  void operator()(T* p) const {
    Free(p);
  }
};

template <class T, auto Free>
using Owned = std::unique_ptr<T, FreeWith<Free>>;

}  // namespace lexorin::handles
