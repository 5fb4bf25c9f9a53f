#include "tesk_latex/parser/node_arena.h"

#include <algorithm>
#include <cstdlib>

namespace tesk::latex {

thread_local NodeArena *NodeArena::t_current = nullptr;

namespace {

// Small formulas (most of them) take one small block; large ones grow to blocks that
// stay below the size the C library maps from the system on its own.
constexpr std::size_t kFirstBlock = 2048;
constexpr std::size_t kLargestBlock = 96 * 1024;

} // namespace

void NodeArena::grow(std::size_t atLeast)
{
    std::size_t size = block_ ? std::min(size_ * 2, kLargestBlock) : kFirstBlock;
    size = std::max(size, atLeast);
    void *raw = std::malloc(offsetof(Block, bytes) + size);
    if (!raw) throw std::bad_alloc();
    Block *b = static_cast<Block *>(raw);
    b->next = block_;
    b->size = size;
    block_ = b;
    size_ = size;
    used_ = 0;
}

NodeArena::~NodeArena()
{
    for (Block *b = block_; b;) {
        Block *next = b->next;
        std::free(b);
        b = next;
    }
}

} // namespace tesk::latex
