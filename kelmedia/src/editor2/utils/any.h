// A value of any copyable type, or nothing. Settings maps, event data and sample extras hold these.
#pragma once

#include <memory>
#include <type_traits>
#include <typeinfo>
#include <utility>

namespace vel {

class any {
public:
    class placeholder {
    public:
        virtual ~placeholder() = default;
        virtual placeholder* clone() const = 0;
        virtual const std::type_info& type() const = 0;
    };

    template <typename T>
    class holder : public placeholder {
    public:
        explicit holder(const T& value) : held(value) {}
        placeholder* clone() const override { return new holder(held); }
        const std::type_info& type() const override { return typeid(T); }
        T held;
    };

    any() noexcept = default;

    template <typename T, typename = std::enable_if_t<!std::is_same<std::decay_t<T>, any>::value>>
    any(const T& value) : content_(new holder<std::decay_t<T>>(value)) {}

    any(const any& other) : content_(other.content_ ? other.content_->clone() : nullptr) {}
    any(any&& other) noexcept = default;

    any& operator=(const any& other) {
        // Clone first: when cloning throws, the old value stays.
        std::unique_ptr<placeholder> fresh(other.content_ ? other.content_->clone() : nullptr);
        content_ = std::move(fresh);
        return *this;
    }
    any& operator=(any&& other) noexcept = default;

    template <typename T, typename = std::enable_if_t<!std::is_same<std::decay_t<T>, any>::value>>
    any& operator=(const T& value) {
        std::unique_ptr<placeholder> fresh(new holder<std::decay_t<T>>(value));
        content_ = std::move(fresh);
        return *this;
    }

    ~any() = default;

    bool empty() const { return !content_; }
    const std::type_info& type() const { return content_ ? content_->type() : typeid(void); }

private:
    template <typename T>
    friend T any_cast(const any& operand);

    std::unique_ptr<placeholder> content_;
};

namespace detail {
// Compares readable type names, so values made in another module still match.
bool SameTypeName(const std::type_info& a, const std::type_info& b);
// Logs the mismatch and throws std::bad_cast.
[[noreturn]] void ThrowBadAnyCast(const std::type_info& wanted, const std::type_info& held);
}  // namespace detail

template <typename T>
T any_cast(const any& operand) {
    using Value = std::decay_t<T>;
    const std::type_info& held = operand.type();
    if (!detail::SameTypeName(held, typeid(Value))) {
        detail::ThrowBadAnyCast(typeid(Value), held);
    }
    return static_cast<const any::holder<Value>*>(operand.content_.get())->held;
}

}  // namespace vel
