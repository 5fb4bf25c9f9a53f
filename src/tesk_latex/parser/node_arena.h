#pragma once
// The memory of one parse's nodes: the parser makes thousands of small nodes and frees them
// all together, so they are cut from a few large blocks instead of one heap allocation each.
// Nodes stay ordinary shared pointers: the arena counts the nodes it handed out and frees
// its blocks when the last of them (and the parse itself) has let go, on whatever thread
// that happens. A node kept past its tree keeps the whole arena alive; nothing dangles.
#include <atomic>
#include <cstddef>
#include <memory>
#include <new>
#include <utility>

namespace tesk::latex {

class NodeArena {
public:
    NodeArena(const NodeArena &) = delete;
    NodeArena &operator=(const NodeArena &) = delete;

    // Memory for one object; only the thread that runs the parse allocates.
    void *allocate(std::size_t bytes, std::size_t align)
    {
        std::size_t at = (used_ + align - 1) & ~(align - 1);
        if (!block_ || at + bytes > size_) {
            grow(bytes + align);
            at = (used_ + align - 1) & ~(align - 1);
        }
        used_ = at + bytes;
        live_.fetch_add(1, std::memory_order_relaxed);
        return block_->data() + at;
    }
    // One object handed out is gone; the last one frees the arena.
    void release()
    {
        if (live_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
    }

    // The arena that nodes made on this thread now come from, or null (plain heap).
    static NodeArena *current() { return t_current; }

    // Makes a new arena current for one parse and gives up the parse's hold at the end.
    class Scope {
    public:
        Scope() : arena_(new NodeArena), previous_(t_current) { t_current = arena_; }
        ~Scope()
        {
            t_current = previous_;
            arena_->release();
        }
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;

    private:
        NodeArena *arena_;
        NodeArena *previous_;
    };

private:
    struct Block {
        Block *next;
        std::size_t size;
        alignas(std::max_align_t) unsigned char bytes[1];
        unsigned char *data() { return bytes; }
    };

    NodeArena() = default;
    ~NodeArena();
    void grow(std::size_t atLeast);

    Block *block_ = nullptr;
    std::size_t size_ = 0, used_ = 0;
    // The parse's own hold counts as one.
    std::atomic<long> live_{1};
    static thread_local NodeArena *t_current;
};

template <class T> struct NodeArenaAllocator {
    using value_type = T;
    NodeArena *arena;
    explicit NodeArenaAllocator(NodeArena *a) : arena(a) { }
    template <class U> NodeArenaAllocator(const NodeArenaAllocator<U> &o) : arena(o.arena) { }
    T *allocate(std::size_t n) { return static_cast<T *>(arena->allocate(n * sizeof(T), alignof(T))); }
    void deallocate(T *, std::size_t) { arena->release(); }
    template <class U> bool operator==(const NodeArenaAllocator<U> &o) const { return arena == o.arena; }
};

// A node from the current parse's arena (or from the heap outside a parse).
template <class T, class... Args> std::shared_ptr<T> makeNode(Args &&...args)
{
    if (NodeArena *a = NodeArena::current())
        return std::allocate_shared<T>(NodeArenaAllocator<T>(a), std::forward<Args>(args)...);
    return std::make_shared<T>(std::forward<Args>(args)...);
}

} // namespace tesk::latex
