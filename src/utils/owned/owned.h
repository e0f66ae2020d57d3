// `Owned<T>`: a nullable holder of one record that copies deeply, so that
// records holding others (a frame its payload, a network message its nested
// parts) stay plain values that copy, compare and move like any struct.
//
// A record with a `Clone()` (a polymorphic one, held through its base) is
// copied by cloning, any other by copy construction:
//
//   Owned<lorawan::Payload> p = std::make_unique<MACPayload>();  // Clone()s on copy
//   Owned<api::Rates> r = api::Rates{};                           // copies a Rates
//
// `Base` is the type the holder keeps its record as; the network codec
// passes its record base so that its engine reaches a nested record through
// `Holder<Base>` without knowing the record's class.
#pragma once

#include <concepts>
#include <cstddef>
#include <memory>
#include <type_traits>
#include <typeinfo>
#include <utility>

namespace vyn::owned {

template <class T>
concept Cloneable = requires(const T& value) {
  { value.Clone() } -> std::convertible_to<std::unique_ptr<T>>;
};

// The part of every holder that does not depend on the held class.
template <class Base>
class Holder {
 public:
  explicit operator bool() const { return p_ != nullptr; }
  bool has_value() const { return p_ != nullptr; }
  Base* base() const { return p_.get(); }
  // Creates the record when absent and returns it. `make` is a factory
  // (`make()` gives the record) or a record type description whose member
  // `make()` does, as the codec's field tables hold.
  template <class Make>
  Base* Ensure(Make&& make) {
    if (!p_) {
      if constexpr (requires { make.make(); }) {
        p_ = make.make();
      } else {
        p_ = std::forward<Make>(make)();
      }
    }
    return p_.get();
  }
  void reset() { p_.reset(); }
  void Adopt(std::unique_ptr<Base> record) { p_ = std::move(record); }

 protected:
  std::unique_ptr<Base> p_;
};

template <class T, class Base = T>
class Owned : public Holder<Base> {
  static_assert(std::derived_from<T, Base>);

 public:
  Owned() = default;
  Owned(std::nullptr_t) {}
  Owned(T value)
    requires(!std::is_abstract_v<T>)
  {
    this->p_ = std::make_unique<T>(std::move(value));
  }
  template <std::derived_from<T> U>
  Owned(std::unique_ptr<U> record) {
    this->p_ = std::move(record);
  }
  Owned(const Owned& other) : Holder<Base>() { this->p_ = Copy(other); }
  Owned& operator=(const Owned& other) {
    if (this != &other) this->p_ = Copy(other);
    return *this;
  }
  Owned(Owned&&) noexcept = default;
  Owned& operator=(Owned&&) noexcept = default;

  T* get() const { return static_cast<T*>(this->p_.get()); }
  T& operator*() const { return *get(); }
  T* operator->() const { return get(); }
  // Sets a fresh empty record, replacing any, and returns it.
  T& emplace() {
    this->p_ = std::make_unique<T>();
    return *get();
  }
  // The record, or a shared empty one when absent (the getters' zero value).
  const T& value_or_empty() const {
    static const T empty;
    return this->p_ ? *get() : empty;
  }
  // The record as kind U, or null when it is of another kind (or absent).
  // A final kind is told by its type alone, which costs a comparison
  // instead of a walk through the class hierarchy.
  template <class U>
  U* As() const {
    if constexpr (std::is_final_v<U> && std::derived_from<U, T>) {
      T* record = get();
      return record != nullptr && typeid(*record) == typeid(U) ? static_cast<U*>(record) : nullptr;
    } else {
      return dynamic_cast<U*>(get());
    }
  }

 private:
  static std::unique_ptr<Base> Copy(const Owned& other) {
    if (!other) return nullptr;
    if constexpr (Cloneable<T>) {
      return other->Clone();
    } else {
      return std::make_unique<T>(*other);
    }
  }
};

}  // namespace vyn::owned
