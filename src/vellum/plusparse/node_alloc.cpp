#include "vellum/plusparse/node_alloc.h"

#include <atomic>
#include <cstdint>
#include <cstddef>
#include <cstdlib>
#include <limits>
#include <mutex>

namespace vellum::tree {

namespace {

constexpr std::size_t kBlock = 16 * 1024;
// Placeholders die in the order they were made, a few at a time: small blocks go back soon.
constexpr std::size_t kShortBlock = 4 * 1024;
constexpr std::size_t kHeader = 16;
// While a thread cuts from a block, the block's count holds this many references for it,
// more than the block has room for nodes: the count cannot fall to zero under the cutter,
// and cutting a node changes no shared state. Retiring gives back what was not cut.
constexpr std::uint32_t kCharge = 1u << 20;
static_assert(kBlock / 8 < kCharge, "a block's nodes outnumber its charge");

// The head of a block: how many references to it live (its nodes', and its cutter's
// charge). A block of `size` bytes starts at a multiple of `size`, so a node finds its
// block's head.
struct Block {
    std::atomic<std::uint32_t> state{0};
    // The buffer of the texts cut here that find it at the block's head (set by the first such
    // text, until the block is cut again from its start): each holds a reference on it.
    const QArrayData *buffer = nullptr;
};
static_assert(
    offsetof(Block, buffer) == kBlockBufferAt && sizeof(Block) <= kHeader, "a text's buffer at its block's head");
static_assert(kBlock == kNodeBlock, "texts find their blocks' heads");

Block *newBlock(std::size_t align, std::size_t bytes, std::uint32_t refs)
{
    void *m = std::aligned_alloc(align, bytes);
    if (!m) throw std::bad_alloc();
    Block *b = new (m) Block;
    b->state.store(refs, std::memory_order_relaxed);
    return b;
}

void freeBlock(Block *b)
{
    b->~Block();
    std::free(b);
}

Block *blockOf(void *p, std::size_t size)
{
    return reinterpret_cast<Block *>(reinterpret_cast<std::uintptr_t>(p) & ~std::uintptr_t(size - 1));
}

void releaseIn(Block *b) noexcept
{
    if (b->state.fetch_sub(1, std::memory_order_acq_rel) == 1) freeBlock(b);
}

// The block the current thread cuts nodes of `Size`-byte blocks from. Plain data, so that
// the thread's cutters need no guard at each use: what the thread still holds of its blocks
// is given back at its end by a Retirer, made the first time the thread makes a block.
template <std::size_t Size> struct Cutter {
    Block *block;
    char *next;
    char *end;
    std::uint32_t made; // nodes cut since the charge was made
    bool lists;         // short child lists are cut here too (ListsAmongNodes)

    void retire()
    {
        if (!block) return;
        // The charge less the nodes cut is what the cutter still holds.
        const std::uint32_t held = kCharge - made;
        if (block->state.fetch_sub(held, std::memory_order_acq_rel) == held) freeBlock(block);
        block = nullptr;
        next = end = nullptr;
    }

    void *cut(std::size_t bytes)
    {
        // Nodes hold pointers and counts at most: eight-byte alignment is theirs.
        bytes = (bytes + 7) & ~std::size_t(7);
        // Most nodes fit after the last one; a full block is cut again from its start once its
        // nodes have all died (cutElsewhere). The end of the cut is reckoned on the address as
        // a number: before a thread's first block its pointers are null, and no pointer may be
        // moved from null (nor past its block's end).
        const std::uintptr_t p = reinterpret_cast<std::uintptr_t>(next);
        const std::uintptr_t q = p + bytes;
        if (__builtin_expect(block != nullptr && q <= reinterpret_cast<std::uintptr_t>(end), 1)) {
            ++made;
            next = reinterpret_cast<char *>(q);
            return reinterpret_cast<void *>(p);
        }
        return cutElsewhere(bytes);
    }

    // Once every node of the block has died (the count is the cutter's alone) it is cut again
    // from its start; no other thread can touch the count then.
    void reuseIfDead()
    {
        if (block && made && block->state.load(std::memory_order_acquire) == kCharge - made) {
            block->state.store(kCharge, std::memory_order_relaxed);
            block->buffer = nullptr;
            made = 0;
            next = reinterpret_cast<char *>(block) + kHeader;
        }
    }

    // Room for a text that finds its buffer at the block's head: in the block while it is that
    // buffer's, else null (the text holds its buffer itself).
    void *cutText(const QArrayData *buffer)
    {
        const std::uintptr_t p = reinterpret_cast<std::uintptr_t>(next);
        const std::uintptr_t q = p + sizeof(MdText);
        if (__builtin_expect(
                block != nullptr && block->buffer == buffer && q <= reinterpret_cast<std::uintptr_t>(end), 1)) {
            ++made;
            next = reinterpret_cast<char *>(q);
            return reinterpret_cast<void *>(p);
        }
        return cutTextElsewhere(buffer);
    }
    [[gnu::noinline]] void *cutTextElsewhere(const QArrayData *buffer);

    // The cut of a node that starts a block, or a block anew.
    [[gnu::noinline]] void *cutElsewhere(std::size_t bytes);
};

thread_local constinit Cutter<kBlock> t_cutter{nullptr, nullptr, nullptr, 0, false};
thread_local constinit Cutter<kShortBlock> t_shortLived{nullptr, nullptr, nullptr, 0, false};

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define VELLUM_MAIN_CUTTERS 1
// The thread that loads the library (the one that parses most) cuts from two plain globals,
// which it tells by its thread pointer (a register): a thread-local of a shared library is
// found through a call to the loader at each use. Other threads cut from their own. Read
// before it is set (a static initialiser of another source making nodes), it matches no
// thread, and that thread cuts from its thread-locals.
const void *const g_mainThread = __builtin_thread_pointer();
constinit Cutter<kBlock> g_mainCutter{nullptr, nullptr, nullptr, 0, false};
constinit Cutter<kShortBlock> g_mainShortLived{nullptr, nullptr, nullptr, 0, false};

inline bool onMainThread() { return __builtin_thread_pointer() == g_mainThread; }
inline Cutter<kBlock> &nodeCutter() { return onMainThread() ? g_mainCutter : t_cutter; }
inline Cutter<kShortBlock> &shortLivedCutter() { return onMainThread() ? g_mainShortLived : t_shortLived; }
#else
inline Cutter<kBlock> &nodeCutter() { return t_cutter; }
inline Cutter<kShortBlock> &shortLivedCutter() { return t_shortLived; }
#endif

struct Retirer {
    ~Retirer()
    {
        t_cutter.retire();
        t_shortLived.retire();
#if defined(VELLUM_MAIN_CUTTERS)
        if (onMainThread()) {
            g_mainCutter.retire();
            g_mainShortLived.retire();
        }
#endif
    }
};

// Makes the thread's Retirer once.
void retireAtThreadEnd()
{
    static thread_local Retirer retirer;
    (void)retirer;
}

template <std::size_t Size> void *Cutter<Size>::cutElsewhere(std::size_t bytes)
{
    if (block) {
        reuseIfDead();
        if (std::size_t(end - next) < bytes) retire();
    }
    if (!block) {
        retireAtThreadEnd();
        block = newBlock(Size, Size, kCharge);
        made = 0;
        next = reinterpret_cast<char *>(block) + kHeader;
        end = reinterpret_cast<char *>(block) + Size;
    }
    ++made;
    void *p = next;
    next += bytes;
    return p;
}

template <std::size_t Size> void *Cutter<Size>::cutTextElsewhere(const QArrayData *buffer)
{
    // A block whose nodes have all died is any buffer's again; one that is another's takes
    // texts that hold their own while it has room.
    if (block) reuseIfDead();
    if (block && block->buffer && block->buffer != buffer && std::size_t(end - next) >= sizeof(MdText)) return nullptr;
    void *p = cut(sizeof(MdText));
    blockOf(p, Size)->buffer = buffer; // a new block, or this one with none yet
    return p;
}

[[gnu::noinline]] void *allocateLarge(std::size_t bytes)
{
    // Far larger than any node: a block of its own, its one reference the node's.
    const std::size_t size = (bytes + kHeader + kBlock - 1) / kBlock * kBlock;
    Block *b = newBlock(kBlock, size, 1);
    return reinterpret_cast<char *>(b) + kHeader;
}

} // namespace

void *allocate(std::size_t bytes)
{
    if (bytes + kHeader > kBlock / 4) return allocateLarge(bytes);
    return nodeCutter().cut(bytes);
}

static_assert(kSmallest + kHeader <= kBlock / 4, "what allocateSmall takes is cut from blocks");
void *allocateSmall(std::size_t bytes) { return nodeCutter().cut(bytes); }

void *allocateList(std::size_t bytes)
{
    Cutter<kBlock> &c = nodeCutter();
    return c.lists ? c.cut(bytes) : nullptr;
}

ListsAmongNodes::ListsAmongNodes() : m_before(nodeCutter().lists) { nodeCutter().lists = true; }
ListsAmongNodes::~ListsAmongNodes() { nodeCutter().lists = m_before; }

struct TextMaker {
    // A text of the thread's block's buffer `d` at `offset`, which is to take over one
    // reference on it, or null when it needs a node of its own.
    static MdText *inBlock(QArrayData *d, qsizetype offset, qsizetype size)
    {
        if (!d || offset > qsizetype(std::numeric_limits<std::uint32_t>::max())) return nullptr;
        void *m = nodeCutter().cutText(d);
        if (!m) return nullptr;
        auto *n = new (m) MdText(MdText::Holds::block, std::uint32_t(offset), std::uint32_t(size) | MdText::kUtf8);
        n->m_refs.store(1, std::memory_order_relaxed);
        return n;
    }
};

MdNodePtr makeTextIn(const QByteArray &owner, qsizetype at, qsizetype size)
{
    if (size <= 0) return makeNode<MdOwnText>(QByteArray());
    QByteArray::DataPointer &dp = const_cast<QByteArray &>(owner).data_ptr();
    QArrayData *d = dp.d_ptr();
    if (d) {
        if (MdText *n = TextMaker::inBlock(d, owner.constData() + at - reinterpret_cast<const char *>(d), size)) {
            d->ref();
            return MdNodePtr::adopt(n);
        }
    }
    QByteArray::DataPointer slice = dp;
    slice.ptr += at;
    slice.size = size;
    return makeNode<MdOwnText>(QByteArray(std::move(slice)));
}

MdNodePtr makeText(QByteArray t)
{
    QByteArray::DataPointer &dp = t.data_ptr();
    if (QArrayData *d = dp.d_ptr(); d && !t.isEmpty()) {
        if (MdText *n = TextMaker::inBlock(
                d, reinterpret_cast<const char *>(dp.data()) - reinterpret_cast<const char *>(d), dp.size)) {
            // The array's reference is the node's now: the array is left empty without giving it up.
            alignas(QByteArray::DataPointer) unsigned char room[sizeof(QByteArray::DataPointer)];
            (new (room) QByteArray::DataPointer())->swap(dp);
            return MdNodePtr::adopt(n);
        }
    }
    return makeNode<MdOwnText>(std::move(t));
}

void release(void *p) noexcept
{
    if (p) releaseIn(blockOf(p, kBlock));
}

void *allocateShortLived(std::size_t bytes)
{
    if (bytes + kHeader > kShortBlock / 4) return allocate(bytes);
    return shortLivedCutter().cut(bytes);
}

void releaseShortLived(void *p, std::size_t bytes) noexcept
{
    if (!p) return;
    if (bytes + kHeader > kShortBlock / 4) release(p);
    else releaseIn(blockOf(p, kShortBlock));
}

void retireShortLived() noexcept { shortLivedCutter().retire(); }

void reuseDeadBlocks() noexcept
{
    nodeCutter().reuseIfDead();
    shortLivedCutter().reuseIfDead();
}

namespace {
constexpr int kDisposers = 64;
std::atomic<Disposer> g_disposers[kDisposers];
std::mutex g_disposerMutex;
int g_disposerCount = 1; // slot 0: the kinds' own types

template <class T> void destroyAs(const MdNode *n) noexcept { static_cast<const T *>(n)->~T(); }
} // namespace

std::uint8_t disposerSlot(Disposer d)
{
    const std::lock_guard<std::mutex> lock(g_disposerMutex);
    for (int k = 1; k < g_disposerCount; ++k)
        if (g_disposers[k].load(std::memory_order_relaxed) == d) return std::uint8_t(k);
    if (g_disposerCount == kDisposers) std::abort();
    g_disposers[g_disposerCount].store(d, std::memory_order_release);
    return std::uint8_t(g_disposerCount++);
}

// A text, the commonest node: apart from the others, so that its end takes a small function
// and not the whole switch's.
void destroyText(const MdNode *n) noexcept
{
    destroyAs<MdText>(n);
    releaseIn(blockOf(const_cast<MdNode *>(n), kBlock));
}

void destroyOther(const MdNode *n) noexcept
{
    if (n->m_dispose) {
        g_disposers[n->m_dispose].load(std::memory_order_acquire)(n);
        return;
    }
    switch (n->kind) {
    case MdKind::Paragraph: destroyAs<MdParagraph>(n); break;
    case MdKind::Heading: destroyAs<MdHeading>(n); break;
    case MdKind::CodeBlock: destroyAs<MdCodeBlock>(n); break;
    case MdKind::BlockLatex: destroyAs<MdBlockLatex>(n); break;
    case MdKind::BlockQuote: destroyAs<MdBlockQuote>(n); break;
    case MdKind::UnorderedList: destroyAs<MdUnorderedList>(n); break;
    case MdKind::OrderedList: destroyAs<MdOrderedList>(n); break;
    case MdKind::Checkbox: destroyAs<MdCheckbox>(n); break;
    case MdKind::Radio: destroyAs<MdRadio>(n); break;
    case MdKind::Table: destroyAs<MdTable>(n); break;
    case MdKind::HorizontalRule: destroyAs<MdHorizontalRule>(n); break;
    case MdKind::FootnoteDefinitions: destroyAs<MdFootnoteDefinitions>(n); break;
    case MdKind::CustomBlock: destroyAs<MdCustomBlock>(n); break;
    case MdKind::Text: destroyAs<MdText>(n); break;
    case MdKind::Bold: destroyAs<MdBold>(n); break;
    case MdKind::Italic: destroyAs<MdItalic>(n); break;
    case MdKind::Strike: destroyAs<MdStrike>(n); break;
    case MdKind::Underline: destroyAs<MdUnderline>(n); break;
    case MdKind::Superscript: destroyAs<MdSuperscript>(n); break;
    case MdKind::Subscript: destroyAs<MdSubscript>(n); break;
    case MdKind::Highlight: destroyAs<MdHighlight>(n); break;
    case MdKind::Link: destroyAs<MdLink>(n); break;
    case MdKind::Image: destroyAs<MdImage>(n); break;
    case MdKind::InlineCode: destroyAs<MdInlineCode>(n); break;
    case MdKind::InlineLatex: destroyAs<MdInlineLatex>(n); break;
    case MdKind::LineBreak: destroyAs<MdLineBreak>(n); break;
    case MdKind::SourceTag: destroyAs<MdSourceTag>(n); break;
    case MdKind::FootnoteReference: destroyAs<MdFootnoteReference>(n); break;
    }
    releaseIn(blockOf(const_cast<MdNode *>(n), kBlock)); // a node is never null
}

} // namespace vellum::tree
