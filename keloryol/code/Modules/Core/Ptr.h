/*
 * Shares one heap object among several owners by calling addRef and release on the object itself;
 * the pointer holds no count of its own. Each non-null Ptr stands for one reference: copying adds
 * one, moving hands it over, and destroying or resetting gives it back. The release that brings
 * the count to zero destroys the object.
 */
#pragma once
//------------------------------------------------------------------------------
/**
    @class Oryol::Ptr
    @brief counted pointer to an Oryol::RefCounted object
*/
#include <utility>
#include "Core/RefCounted.h"
#include "Core/Assertion.h"

namespace Oryol {

template<class TYPE> class Ptr {
public:
    Ptr() = default;
    Ptr(std::nullptr_t) {}
    // A new RefCounted starts at 0, so the first Ptr brings it to 1. Wrapping the same raw pointer
    // again is fine, because the count sits in the object.
    Ptr(TYPE* p) : ptr(p) {
        if (ptr) ptr->addRef();
    }
    Ptr(const Ptr& rhs) : ptr(rhs.ptr) {
        if (ptr) ptr->addRef();
    }
    Ptr(Ptr&& rhs) noexcept : ptr(rhs.ptr) { rhs.ptr = nullptr; }
    template<class U> Ptr(const Ptr<U>& rhs) : ptr(rhs.get()) {
        if (ptr) ptr->addRef();
    }
    ~Ptr() { this->reset(); }
    Ptr& operator=(const Ptr& rhs) {
        if (rhs.ptr != this->ptr) {
            // The old object is released last: its destructor may run here and must find this Ptr
            // already updated.
            TYPE* old = this->ptr;
            this->ptr = rhs.ptr;
            if (this->ptr) this->ptr->addRef();
            if (old) old->release();
        }
        return *this;
    }
    Ptr& operator=(Ptr&& rhs) noexcept {
        if (&rhs != this) {
            TYPE* old = this->ptr;
            this->ptr = rhs.ptr;
            rhs.ptr = nullptr;
            if (old) old->release();
        }
        return *this;
    }
    // The temporary counts p before the old object is released, so assigning the pointer already
    // held goes 1, 2, 1.
    Ptr& operator=(TYPE* p) { return *this = Ptr(p); }

    void reset() {
        if (this->ptr) {
            TYPE* p = this->ptr;
            this->ptr = nullptr;
            p->release();
        }
    }
    bool isValid() const { return nullptr != this->ptr; }
    explicit operator bool() const { return nullptr != this->ptr; }
    TYPE* get() const { return this->ptr; }
    TYPE* operator->() const {
        o_assert(this->ptr);
        return this->ptr;
    }
    TYPE& operator*() const {
        o_assert(this->ptr);
        return *this->ptr;
    }
    bool operator==(const Ptr& rhs) const { return this->ptr == rhs.ptr; }
    bool operator!=(const Ptr& rhs) const { return this->ptr != rhs.ptr; }
    bool operator==(const TYPE* rhs) const { return this->ptr == rhs; }
    bool operator!=(const TYPE* rhs) const { return this->ptr != rhs; }

private:
    TYPE* ptr = nullptr;
};

/// create a reference-counted object on the engine heap
template<class TYPE, class... ARGS> Ptr<TYPE>
Create(ARGS&&... args) {
    return Ptr<TYPE>(new TYPE(std::forward<ARGS>(args)...));
}

} // namespace Oryol
