#pragma once
// Making nodes in the tree's storage (ast.h): a node and its reference counts are cut from
// the current block in one piece. Internal to vellum/plusparse.
#include "vellum/plusparse/ast.h"

#include <cstddef>
#include <memory>
#include <new>

namespace vellum::tree {

template <class T, class... Args> MdNodePtr make(Args &&...args)
{
    static_assert(alignof(T) <= alignof(std::max_align_t), "node alignment");
    return std::allocate_shared<T>(Allocator<T>(), std::forward<Args>(args)...);
}

} // namespace vellum::tree
