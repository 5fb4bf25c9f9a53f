#pragma once
// Storage for syntax-tree nodes. A parse makes tens of thousands of small nodes that mostly
// die together, so nodes (with their reference counts) are cut from 64 KB blocks one after
// another instead of each being its own heap allocation. A block counts the nodes living in
// it and goes back to the heap when the last one dies and no thread cuts from it any more;
// a block all of whose nodes died is cut again from its start. A node may die on any thread.
// Child lists stay ordinary heap blocks: a stream that rebuilds a long list at every update
// would otherwise leave its old copies pinned in blocks by the nodes that stay. Internal to
// vellum/plusparse.
#include "vellum/plusparse/ast.h"

#include <cstddef>
#include <memory>
#include <new>

namespace vellum::tree {

void *allocate(std::size_t bytes);
// The same from small blocks of their own, for nodes that die soon while the nodes made
// beside them live on (a parse's placeholders): their blocks go back to the heap as they die
// instead of being pinned by their neighbours. Freed by releaseShortLived with the same size.
void *allocateShortLived(std::size_t bytes);
void releaseShortLived(void *p, std::size_t bytes) noexcept;
// Gives the thread's short-lived block back (once its last node has died) instead of keeping
// it for the next parse.
void retireShortLived() noexcept;
void release(void *p) noexcept;

template <class T> struct Allocator {
    using value_type = T;
    Allocator() noexcept = default;
    template <class U> Allocator(const Allocator<U> &) noexcept { }
    T *allocate(std::size_t n) { return static_cast<T *>(tree::allocate(n * sizeof(T))); }
    void deallocate(T *p, std::size_t) noexcept { tree::release(p); }
    template <class U> bool operator==(const Allocator<U> &) const noexcept { return true; }
    template <class U> bool operator!=(const Allocator<U> &) const noexcept { return false; }
};

template <class T> struct ShortLivedAllocator : Allocator<T> {
    ShortLivedAllocator() noexcept = default;
    template <class U> ShortLivedAllocator(const ShortLivedAllocator<U> &) noexcept { }
    template <class U> struct rebind {
        using other = ShortLivedAllocator<U>;
    };
    T *allocate(std::size_t n) { return static_cast<T *>(tree::allocateShortLived(n * sizeof(T))); }
    void deallocate(T *p, std::size_t n) noexcept { tree::releaseShortLived(p, n * sizeof(T)); }
};

template <class T, class... Args> MdNodePtr make(Args &&...args)
{
    static_assert(alignof(T) <= alignof(std::max_align_t), "node alignment");
    return std::allocate_shared<T>(Allocator<T>(), std::forward<Args>(args)...);
}

template <class T, class... Args> MdNodePtr makeShortLived(Args &&...args)
{
    static_assert(alignof(T) <= alignof(std::max_align_t), "node alignment");
    return std::allocate_shared<T>(ShortLivedAllocator<T>(), std::forward<Args>(args)...);
}

} // namespace vellum::tree
