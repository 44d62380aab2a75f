// A test seam's value for a scope: the innermost guard's value is in force while it lives, and
// the one before it (an outer guard's, or the program's own) once it is gone, however the scope
// is left. Tag tells the seams apart.
#pragma once

namespace vel_testing {

template <typename Tag, typename Value>
class ScopedSeam {
public:
    // apply(&value) puts a value in force; apply(nullptr) the program's own.
    using Apply = void (*)(const Value*);

    ScopedSeam(Value value, Apply apply) : outer_(Innermost()), value_(value), apply_(apply) {
        Innermost() = this;
        apply_(&value_);
    }
    ~ScopedSeam() {
        Innermost() = outer_;
        apply_(outer_ ? &outer_->value_ : nullptr);
    }
    ScopedSeam(const ScopedSeam&) = delete;
    ScopedSeam& operator=(const ScopedSeam&) = delete;

    const Value& value() const { return value_; }

private:
    static const ScopedSeam*& Innermost() {
        static const ScopedSeam* innermost = nullptr;
        return innermost;
    }

    const ScopedSeam* outer_;
    Value value_;
    Apply apply_;
};

}  // namespace vel_testing
