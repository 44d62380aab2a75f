/*
 * Holds a copy of a value of arbitrary copyable type behind a small virtual base, together with
 * the type's identity. Copying clones the value, so two objects do not share content, while moving
 * hands over the pointer and leaves the source empty. Reading back requires exactly the stored
 * type.
 */
#pragma once
//------------------------------------------------------------------------------
/**
    @class Oryol::Any
    @brief a value of one of a few types, or nothing (message values)
*/
#include <typeindex>
#include <typeinfo>
#include <utility>
#include "Core/Assertion.h"

namespace Oryol {

class Any {
public:
    Any() = default;
    template<class T> Any(const T& value) : content(new Derived<T>(value)), type(typeid(T)) {}
    Any(const Any& rhs) : content(rhs.content ? rhs.content->clone() : nullptr), type(rhs.type) {}
    Any(Any&& rhs) noexcept : content(rhs.content), type(rhs.type) {
        rhs.content = nullptr;
        rhs.type = typeid(void);
    }
    ~Any() { delete this->content; }

    Any& operator=(const Any& rhs) {
        // Equal pointers mean self-assignment or two empty objects, and neither needs work.
        if (this->content == rhs.content) {
            return *this;
        }
        // Cloning comes before the delete, so if the copy throws, the old value is still intact.
        Base* newContent = rhs.content ? rhs.content->clone() : nullptr;
        delete this->content;
        this->content = newContent;
        this->type = rhs.type;
        return *this;
    }
    Any& operator=(Any&& rhs) noexcept {
        if (this != &rhs) {
            delete this->content;
            this->content = rhs.content;
            this->type = rhs.type;
            // Without this reset both objects would delete the same content.
            rhs.content = nullptr;
            rhs.type = typeid(void);
        }
        return *this;
    }

    bool Empty() const { return nullptr == this->content; }
    /// true when the held value has type U
    template<class U> bool Is() const { return this->type == std::type_index(typeid(U)); }
    /// the held value (asserts when it is not a U)
    template<class U> U& AnyCast() {
        // No conversion takes place: a stored int is not readable as a double. This check is what
        // justifies the static_cast.
        o_assert(Is<U>());
        return static_cast<Derived<U>*>(this->content)->value;
    }
    template<class U> const U& AnyCast() const {
        o_assert(Is<U>());
        return static_cast<const Derived<U>*>(this->content)->value;
    }

private:
    struct Base {
        virtual ~Base() = default;
        virtual Base* clone() const = 0;
    };
    template<class T> struct Derived : Base {
        explicit Derived(const T& v) : value(v) {}
        Base* clone() const override { return new Derived<T>(this->value); }
        T value;
    };

    Base* content = nullptr;
    std::type_index type = typeid(void);
};

} // namespace Oryol
