#include <cstdarg>
#include <cstddef>
#include <cstdlib>
#include <exception>
#include <new>

// The library's default terminate handler prints the type of the exception,
// demangled, which links the whole C++ demangler into the exe. The launcher
// is built without exceptions, so a terminate can only come from the library
// itself, and ending the process is all there is to do.
namespace __gnu_cxx {
void __verbose_terminate_handler() { std::abort(); }
} // namespace __gnu_cxx

// Likewise for the library's own throws (out of memory, a string too long):
// nothing in the launcher could catch them, so they end the process here,
// which keeps the exception machinery, its error classes and a second string
// implementation out of the exe (about 40 KB).
namespace std {
void __throw_bad_alloc() { std::abort(); }
void __throw_bad_array_new_length() { std::abort(); }
void __throw_bad_function_call() { std::abort(); }
void __throw_length_error(const char*) { std::abort(); }
void __throw_logic_error(const char*) { std::abort(); }
void __throw_out_of_range(const char*) { std::abort(); }
void __throw_out_of_range_fmt(const char*, ...) { std::abort(); }
void __throw_invalid_argument(const char*) { std::abort(); }
} // namespace std

// operator new as the library has it, but ending the process where it would
// throw std::bad_alloc.
void* operator new(std::size_t size) {
  if (void* p = std::malloc(size ? size : 1)) return p;
  std::abort();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
