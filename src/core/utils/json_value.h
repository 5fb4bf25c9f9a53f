#pragma once

// A JSON value held by value in a header that sees only core/utils/json_fwd.h, so the
// header's users do not parse the whole JSON library. It copies deeply and compares by
// value; a default one is an empty object. A file that builds or reads the value includes
// core/utils/json.h and reaches it with get().
//
// Everything is in this header (the runner uses it without linking the app): the
// operations that need the whole JSON type are made where a value is stored, in a file
// that has it, and carried with the value.

#include "core/utils/json_fwd.h"

#include <type_traits>
#include <utility>

class JsonValue {
 public:
  JsonValue() = default;
  // From a document (implicitly, so `holder = document;` reads as it would for a Json).
  template <class J, class = std::enable_if_t<std::is_same_v<std::decay_t<J>, Json>>>
  // Spelled with J, not Json: a compiler may check a non-dependent `new Json` where the
  // template is defined, and only the forward declaration is seen here.
  JsonValue(J&& value) : value_(new std::decay_t<J>(std::forward<J>(value))), ops_(&kOps<std::decay_t<J>>) {}

  JsonValue(const JsonValue& other)
      : value_(other.value_ ? other.ops_->copy(other.value_) : nullptr), ops_(other.ops_) {}
  JsonValue(JsonValue&& other) noexcept : value_(std::exchange(other.value_, nullptr)), ops_(other.ops_) {}
  JsonValue& operator=(JsonValue other) noexcept {
    std::swap(value_, other.value_);
    std::swap(ops_, other.ops_);
    return *this;
  }
  ~JsonValue() {
    if (value_) ops_->destroy(value_);
  }

  // The value; an empty object when none was stored.
  template <class J = Json>
  const J& get() const {
    static const J empty = J::object();
    return value_ ? *static_cast<const J*>(value_) : empty;
  }
  template <class J = Json>
  J& get() {
    if (!value_) {
      value_ = new J(J::object());
      ops_ = &kOps<J>;
    }
    return *static_cast<J*>(value_);
  }

  // None stored counts as the empty object it reads as.
  bool operator==(const JsonValue& other) const {
    if (value_ && other.value_) return ops_->equal(value_, other.value_);
    if (value_) return ops_->isEmptyObject(value_);
    if (other.value_) return other.ops_->isEmptyObject(other.value_);
    return true;
  }

 private:
  struct Ops {
    void* (*copy)(const void*);
    void (*destroy)(void*);
    bool (*equal)(const void*, const void*);
    bool (*isEmptyObject)(const void*);
  };
  template <class J>
  static constexpr Ops kOps{
      [](const void* v) -> void* { return new J(*static_cast<const J*>(v)); },
      [](void* v) { delete static_cast<J*>(v); },
      [](const void* a, const void* b) { return *static_cast<const J*>(a) == *static_cast<const J*>(b); },
      [](const void* v) {
        const J& j = *static_cast<const J*>(v);
        return j.is_object() && j.empty();
      },
  };

  void* value_ = nullptr;
  const Ops* ops_ = nullptr;
};
