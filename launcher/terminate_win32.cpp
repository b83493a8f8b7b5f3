#include <cstdlib>
#include <exception>

// The library's default terminate handler prints the type of the exception,
// demangled, which links the whole C++ demangler into the exe. The launcher
// is built without exceptions, so a terminate can only come from the library
// itself, and ending the process is all there is to do.
namespace __gnu_cxx {
void __verbose_terminate_handler() { std::abort(); }
} // namespace __gnu_cxx
