// An object of a platform type kept inside its owner rather than on the
// heap: the owner's header cannot name the type, so it gives room for it,
// and the room is checked where the type is complete (the platform's file).
// Devices hold hundreds of locks and events; one allocation each made an
// open several hundred allocations long.
#pragma once
#include <cstddef>
#include <new>

namespace plat {

template <typename T, std::size_t Size, std::size_t Align = 8>
class InPlace {
public:
    InPlace() {
        static_assert(sizeof(T) <= Size, "the room is smaller than the platform's object");
        static_assert(alignof(T) <= Align, "the platform's object needs a stricter alignment");
        new (room_) T();
    }
    ~InPlace() { get()->~T(); }
    InPlace(const InPlace&) = delete;
    InPlace& operator=(const InPlace&) = delete;

    // Not laundered: std::launder wants the complete type, and owners' inline
    // members reach the object where only its declaration is known.  The
    // room holds no other object in its life, so the cast is the object.
    T* get() const { return reinterpret_cast<T*>(const_cast<unsigned char*>(room_)); }
    T* operator->() const { return get(); }

private:
    alignas(Align) unsigned char room_[Size];
};

}  // namespace plat
