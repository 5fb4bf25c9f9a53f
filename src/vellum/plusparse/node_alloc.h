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

// Nodes that die soon (while the nodes made beside them live on) are cut from blocks of
// their own, so that they pin no block of the tree.
void *allocate(std::size_t bytes, bool shortLived = false);
void release(void *p) noexcept;

template <class T, bool ShortLived = false> struct Allocator {
    using value_type = T;
    template <class U> struct rebind {
        using other = Allocator<U, ShortLived>;
    };
    Allocator() noexcept = default;
    template <class U> Allocator(const Allocator<U, ShortLived> &) noexcept { }
    T *allocate(std::size_t n) { return static_cast<T *>(tree::allocate(n * sizeof(T), ShortLived)); }
    void deallocate(T *p, std::size_t) noexcept { tree::release(p); }
    template <class U> bool operator==(const Allocator<U, ShortLived> &) const noexcept { return true; }
    template <class U> bool operator!=(const Allocator<U, ShortLived> &) const noexcept { return false; }
};

template <class T, class... Args> MdNodePtr make(Args &&...args)
{
    static_assert(alignof(T) <= alignof(std::max_align_t), "node alignment");
    return std::allocate_shared<T>(Allocator<T>(), std::forward<Args>(args)...);
}

template <class T, class... Args> MdNodePtr makeShortLived(Args &&...args)
{
    static_assert(alignof(T) <= alignof(std::max_align_t), "node alignment");
    return std::allocate_shared<T>(Allocator<T, true>(), std::forward<Args>(args)...);
}

} // namespace vellum::tree
