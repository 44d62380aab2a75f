// One value of any copyable type, or nothing. Casting to a type other than the held one ends
// the process.
#pragma once

#include <memory>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include "llog/llog.h"

namespace knife {

class Any {
public:
    Any() = default;

    // Arrays and functions are held as pointers (a string literal becomes const char*).
    template <typename T, typename = std::enable_if_t<!std::is_same_v<std::decay_t<T>, Any>>>
    Any(const T& value)  // NOLINT: implicit by design
        : holder_(new Derived<std::decay_t<const T>>(value)), type_(&typeid(std::decay_t<const T>)) {}

    Any(const Any& other) : holder_(other.holder_ ? other.holder_->Clone() : nullptr), type_(other.type_) {}
    Any(Any&& other) noexcept : holder_(std::move(other.holder_)), type_(other.type_) { other.type_ = &typeid(void); }

    Any& operator=(Any other) noexcept {
        std::swap(holder_, other.holder_);
        std::swap(type_, other.type_);
        return *this;
    }

    template <typename U>
    bool Is() const {
        return *type_ == typeid(U);
    }

    template <typename U>
    U& AnyCast() {
        LLOG_CHECK(Is<U>());
        return static_cast<Derived<U>*>(holder_.get())->value;
    }

    template <typename U>
    const U& AnyCast() const {
        LLOG_CHECK(Is<U>());
        return static_cast<const Derived<U>*>(holder_.get())->value;
    }

private:
    struct Base {
        virtual ~Base() = default;
        virtual Base* Clone() const = 0;
    };

    template <typename T>
    struct Derived : Base {
        explicit Derived(const T& v) : value(v) {}
        Base* Clone() const override { return new Derived<T>(value); }
        T value;
    };

    std::unique_ptr<Base> holder_;
    const std::type_info* type_ = &typeid(void);
};

}  // namespace knife
