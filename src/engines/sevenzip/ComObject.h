#pragma once

#include <atomic>
#include <type_traits>
#include <utility>

#include "engines/sevenzip/LibraryInterfaces.h"

// One counted reference to an object of the library's object model; released
// when the pointer goes, so no error path can leak or free too early.
template <class Interface>
class TComPtr {
 public:
  TComPtr() = default;
  explicit TComPtr(Interface* object) : object_(object) {
    if (object_) object_->AddRef();
  }
  TComPtr(const TComPtr& other) : TComPtr(other.object_) {}
  TComPtr(TComPtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  TComPtr& operator=(TComPtr other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }
  ~TComPtr() { Reset(); }

  // Takes over a reference that the library already counted for us.
  static TComPtr Adopt(Interface* object) {
    TComPtr pointer;
    pointer.object_ = object;
    return pointer;
  }

  Interface* Get() const { return object_; }
  Interface* operator->() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }

  void Reset() {
    if (object_) std::exchange(object_, nullptr)->Release();
  }
  // Hands our reference to whoever asked for the object.
  template <class Target>
  Target* Detach() {
    Target* target = object_;
    object_ = nullptr;
    return target;
  }

  template <class Other>
  TComPtr<Other> Query() const {
    void* found = nullptr;
    if (!object_ || object_->QueryInterface(Other::kIid, &found) != lib7z::S_OK) return {};
    return TComPtr<Other>::Adopt(static_cast<Other*>(found));
  }

 private:
  Interface* object_ = nullptr;
};

// The reference-counted base of the objects this program hands to the library.
// Counts are atomic: the library calls some of them from its worker threads.
template <class... Interfaces>
class TInterfacedObject : public Interfaces... {
 public:
  TInterfacedObject() = default;
  TInterfacedObject(const TInterfacedObject&) = delete;
  TInterfacedObject& operator=(const TInterfacedObject&) = delete;

  lib7z::HRESULT QueryInterface(const lib7z::GUID& iid, void** out) noexcept override {
    if (out == nullptr) return lib7z::E_INVALIDARG;
    *out = nullptr;
    if (iid == lib7z::IUnknown::kIid) {
      *out = static_cast<lib7z::IUnknown*>(&FirstInterface(static_cast<Interfaces*>(this)...));
    } else {
      (FindInterface(static_cast<Interfaces*>(this), iid, out) || ...);
    }
    if (*out == nullptr) return lib7z::E_NOINTERFACE;
    AddRef();
    return lib7z::S_OK;
  }

  std::uint32_t AddRef() noexcept override { return ++references_; }

  std::uint32_t Release() noexcept override {
    const std::uint32_t left = --references_;
    if (left == 0) delete this;
    return left;
  }

 protected:
  virtual ~TInterfacedObject() = default;

 private:
  template <class First, class... Rest>
  static First& FirstInterface(First* first, Rest*...) {
    return *first;
  }

  // The interface itself or one of the interfaces it extends.
  template <class Interface>
  static bool FindInterface(Interface* object, const lib7z::GUID& iid, void** out) {
    if (iid == Interface::kIid) {
      *out = object;
      return true;
    }
    if constexpr (std::is_same_v<typename Interface::Base, lib7z::IUnknown>) {
      return false;
    } else {
      return FindInterface(static_cast<typename Interface::Base*>(object), iid, out);
    }
  }

  std::atomic<std::uint32_t> references_{0};
};

// A new object with its first reference held by the returned pointer.
template <class Object, class... Arguments>
TComPtr<Object> MakeCom(Arguments&&... arguments) {
  return TComPtr<Object>(new Object(std::forward<Arguments>(arguments)...));
}
