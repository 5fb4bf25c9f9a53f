#pragma once
// Storage for syntax-tree nodes. A parse makes tens of thousands of small nodes that mostly
// die together, so nodes (with their reference counts) are cut from 16 KB blocks one after
// another instead of each being its own heap allocation. A block counts the nodes living in
// it and goes back to the heap when the last one dies and no thread cuts from it any more;
// a full block all of whose nodes died is cut again from its start. A node may die on any
// thread. Child lists of up to four that a whole text's parse makes are cut beside the nodes
// (ListsAmongNodes); the others stay ordinary heap blocks: a stream that rebuilds a list at
// every update would otherwise leave its old copies pinned in blocks by the nodes that stay.
// Internal to vellum/plusparse.
#include "vellum/plusparse/ast.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

namespace vellum::tree {

// allocate and release are declared with the nodes (ast.h).
// The same from small blocks of their own, for nodes that die soon while the nodes made
// beside them live on (a parse's placeholders): their blocks go back to the heap as they die
// instead of being pinned by their neighbours. Freed by releaseShortLived with the same size.
void *allocateShortLived(std::size_t bytes);
void releaseShortLived(void *p, std::size_t bytes) noexcept;
// Gives the thread's short-lived block back (once its last node has died) instead of keeping
// it for the next parse.
void retireShortLived() noexcept;
// Cuts the thread's blocks again from their starts if their nodes have all died (a tree
// dropped before the next parse), instead of going on after the dead ones: a parse calls it
// before it starts.
void reuseDeadBlocks() noexcept;

// While one lives on a thread, the short child lists made there are cut beside the nodes:
// the parse of a whole text, which makes each list once. Elsewhere (a stream's parse, which
// rebuilds its last lists at every update) they are heap blocks of their own, so that their
// old copies pin no block of the nodes that stay.
class ListsAmongNodes {
public:
    ListsAmongNodes();
    ~ListsAmongNodes();
    ListsAmongNodes(const ListsAmongNodes &) = delete;
    ListsAmongNodes &operator=(const ListsAmongNodes &) = delete;

private:
    bool m_before;
};

using Disposer = void (*)(const MdNode *) noexcept;
// A slot for m_dispose: nodes whose type is not their kind's own, or that come from other
// storage, are destroyed by the disposer recorded at their making. At most a few dozen.
std::uint8_t disposerSlot(Disposer d);

template <class T, class... Args> MdNodePtr make(Args &&...args) { return makeNode<T>(std::forward<Args>(args)...); }

template <class T> void disposeShortLived(const MdNode *n) noexcept
{
    const T *t = static_cast<const T *>(n);
    t->~T();
    releaseShortLived(const_cast<T *>(t), sizeof(T));
}

// The disposer slot of the short-lived nodes of type T, which tells them from other nodes of
// their kind.
template <class T> std::uint8_t shortLivedSlot()
{
    static const std::uint8_t slot = disposerSlot(&disposeShortLived<T>);
    return slot;
}

template <class T, class... Args> MdNodePtr makeShortLived(Args &&...args)
{
    static_assert(alignof(T) <= 8, "node alignment");
    const std::uint8_t slot = shortLivedSlot<T>();
    void *m = allocateShortLived(sizeof(T));
    T *n;
    try {
        n = new (m) T(std::forward<Args>(args)...);
    } catch (...) {
        releaseShortLived(m, sizeof(T));
        throw;
    }
    n->m_dispose = slot;
    n->m_refs.store(1, std::memory_order_relaxed);
    return MdNodePtr::adopt(n);
}

} // namespace vellum::tree
