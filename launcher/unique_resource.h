#pragma once

// One owner for every kind of system handle: moved, never copied, released
// by its close function when it goes. Each kind is one line naming the raw
// type, the close function and the value that means "nothing held". An API
// that hands a new handle back through a pointer writes it straight into its
// owner through put(), so no raw handle is ever left to wrap.

#include <cstdint>
#include <type_traits>
#include <utility>

namespace norvane {

template <class T, auto Close, std::intptr_t Empty = 0> class UniqueResource {
public:
  UniqueResource() = default;
  explicit UniqueResource(T value) : value_(value) {}
  UniqueResource(UniqueResource&& other) noexcept : value_(other.release()) {}
  UniqueResource& operator=(UniqueResource&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  UniqueResource(const UniqueResource&) = delete;
  UniqueResource& operator=(const UniqueResource&) = delete;
  ~UniqueResource() { reset(); }

  static T empty() {
    if constexpr (std::is_pointer_v<T>) {
      return reinterpret_cast<T>(Empty);
    } else {
      return static_cast<T>(Empty);
    }
  }

  T get() const { return value_; }
  bool valid() const { return value_ != empty(); }
  explicit operator bool() const { return valid(); }

  // Closes what is held and takes `value` instead.
  void reset(T value = empty()) {
    T old = std::exchange(value_, value);
    if (old != empty()) (void)Close(old);
  }
  // Gives up ownership without closing.
  T release() { return std::exchange(value_, empty()); }
  // Closes what is held and gives the address of the now empty handle, for
  // the API to fill.
  T* put() {
    reset();
    return &value_;
  }

private:
  T value_ = empty();
};

} // namespace norvane
