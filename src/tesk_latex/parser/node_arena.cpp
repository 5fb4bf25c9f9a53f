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
    std::size_t size = m_block ? std::min(m_size * 2, kLargestBlock) : kFirstBlock;
    size = std::max(size, atLeast);
    void *raw = std::malloc(offsetof(Block, bytes) + size);
    if (!raw) throw std::bad_alloc();
    Block *b = static_cast<Block *>(raw);
    b->next = m_block;
    b->size = size;
    m_block = b;
    m_size = size;
    m_used = 0;
}

NodeArena::~NodeArena()
{
    for (Block *b = m_block; b;) {
        Block *next = b->next;
        std::free(b);
        b = next;
    }
}

} // namespace tesk::latex
