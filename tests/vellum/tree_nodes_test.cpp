// The tree's own storage: child lists against std::vector, the counted references, text
// nodes sharing their buffer, and nodes that die on another thread than the one that made them.
#include "vellum/plusparse/ast.h"
#include "vellum/plusparse/line_views.h"
#include "vellum/plusparse/node_alloc.h"

#include <gtest/gtest.h>

#include <QString>

#include <algorithm>
#include <random>
#include <thread>
#include <vector>

namespace {

using namespace vellum;

MdNodePtr text(int k) { return makeNode<MdText>(QString::number(k)); }

std::vector<const MdNode *> addresses(const MdNodes &l)
{
    std::vector<const MdNode *> out;
    for (const MdNodePtr &p : l) out.push_back(p.get());
    return out;
}
std::vector<const MdNode *> addresses(const std::vector<MdNodePtr> &l)
{
    std::vector<const MdNode *> out;
    for (const MdNodePtr &p : l) out.push_back(p.get());
    return out;
}

// Random edits applied to a child list and to a vector side by side: the same elements in
// the same order after each, through a list of one held in place and the growth past it.
TEST(TreeNodes, ChildListsFollowAVector)
{
    std::mt19937 rng(7);
    std::vector<MdNodePtr> pool;
    for (int k = 0; k < 16; ++k) pool.push_back(text(k));
    for (int round = 0; round < 200; ++round) {
        MdNodes list;
        std::vector<MdNodePtr> model;
        for (int step = 0; step < 24; ++step) {
            const MdNodePtr &n = pool[rng() % pool.size()];
            const size_t at = model.empty() ? 0 : rng() % (model.size() + 1);
            switch (rng() % 8) {
            case 0:
            case 1:
                list.push_back(n);
                model.push_back(n);
                break;
            case 2:
                // An element of the list itself, while the list may grow under it.
                if (!model.empty()) {
                    list.push_back(list[0]);
                    model.push_back(model[0]);
                }
                break;
            case 3: {
                const MdNodePtr some[] = {n, pool[0], pool[1]};
                list.insert(list.begin() + at, std::begin(some), std::end(some));
                model.insert(model.begin() + qsizetype(at), std::begin(some), std::end(some));
                break;
            }
            case 4:
                list.insert(list.begin() + at, n);
                model.insert(model.begin() + qsizetype(at), n);
                break;
            case 5:
                if (at < model.size()) {
                    list.erase(list.begin() + at);
                    model.erase(model.begin() + qsizetype(at));
                }
                break;
            case 6: {
                MdNodes copy(list);
                MdNodes moved(std::move(copy));
                EXPECT_TRUE(copy.empty());
                list = std::move(moved);
                break;
            }
            case 7:
                if (!model.empty()) {
                    list.pop_back();
                    model.pop_back();
                }
                break;
            }
            ASSERT_EQ(addresses(list), addresses(model)) << "round " << round << " step " << step;
        }
    }
    // Every reference the lists took was given back: the pool holds the only ones.
    for (const MdNodePtr &p : pool) EXPECT_EQ(p->m_refs.load(), 1u);
}

TEST(TreeNodes, ReferencesCountTheirHolders)
{
    MdNodePtr a = makeNode<MdParagraph>(MdNodes{text(1), text(2)});
    EXPECT_EQ(a->m_refs.load(), 1u);
    {
        const MdNodePtr b = a;
        MdNodes held{a, b};
        EXPECT_EQ(a->m_refs.load(), 4u);
    }
    EXPECT_EQ(a->m_refs.load(), 1u);
    MdNodePtr c = std::move(a);
    EXPECT_FALSE(a);
    EXPECT_EQ(c->m_refs.load(), 1u);
    const MdNodePtr &same = c;
    c = same; // assigned itself, the node stays
    ASSERT_TRUE(c);
    EXPECT_EQ(mdAs<MdParagraph>(c)->children.size(), 2u);
}

TEST(TreeNodes, TextNodesShareTheirBuffer)
{
    const QString source = QStringLiteral("one two three").toUpper(); // a buffer of its own
    const MdNodePtr part = makeNode<MdText>(sharedSlice(source, 4, 3));
    EXPECT_EQ(mdAs<MdText>(part)->view().data(), source.constData() + 4);
    EXPECT_EQ(mdAs<MdText>(part)->text(), QStringLiteral("TWO"));

    const QString shared = source;
    const MdNodePtr whole = makeNode<MdText>(shared);
    const MdText *t = mdAs<MdText>(whole);
    EXPECT_EQ(t->view().data(), source.constData());
    EXPECT_EQ(t->text().constData(), source.constData());
    EXPECT_EQ(t->text(), source);

    // A literal has no buffer to share: the node keeps a copy of its own.
    const MdNodePtr literal = makeNode<MdText>(QStringLiteral("literal"));
    EXPECT_EQ(mdAs<MdText>(literal)->text(), QStringLiteral("literal"));
    EXPECT_TRUE(mdAs<MdText>(makeNode<MdText>(QString()))->view().isEmpty());
}

// Texts of several buffers cut one after another from the same blocks (most find their buffer
// at their block's head, the rest hold their own), some dying while others are made, the
// blocks cut again once their nodes are gone: each reads its own bytes where they lie, and
// every reference on a buffer goes back with the last text of it.
TEST(TreeNodes, TextsOfSeveralBuffersReadTheirOwn)
{
    const QByteArray a = QByteArray("alpha beta gamma ").repeated(40);
    const QByteArray b = QByteArray("one two three ").repeated(40);
    const QString u = QStringLiteral("sixteen bits ").repeated(40);
    struct Made {
        MdNodePtr node;
        QByteArray bytes; // what a UTF-8 text reads
        const void *at;   // where it reads it
        const QByteArray *from = nullptr;
    };
    std::mt19937 rng(3);
    std::vector<Made> made;
    auto make = [&](const QByteArray &from, int k) {
        const qsizetype pos = qsizetype(rng() % quint32(from.size() - 20)), len = 1 + qsizetype(rng() % 19);
        switch (k % 4) {
        case 0:
            made.push_back({tree::makeTextIn(from, pos, len), from.mid(pos, len), from.constData() + pos, &from});
            break;
        case 1:
            made.push_back(
                {makeNode<MdText>(sharedSlice(from, pos, len)), from.mid(pos, len), from.constData() + pos, &from});
            break;
        case 2:
            made.push_back({makeNode<MdText>(sharedSlice(u, pos % 400, len)), {}, u.constData() + pos % 400});
            break;
        case 3: {
            const QByteArray own = "copy " + QByteArray::number(k);
            made.push_back({makeNode<MdText>(own), own, own.constData()});
            break;
        }
        }
    };
    auto check = [&] {
        for (const Made &m : made) {
            const MdText *t = mdAs<MdText>(m.node);
            ASSERT_TRUE(t);
            if (t->isUtf8()) {
                EXPECT_EQ(t->utf8(), m.bytes);
                EXPECT_EQ(static_cast<const void *>(t->utf8().data()), m.at);
                EXPECT_EQ(t->utf8Bytes(), m.bytes);
            } else {
                EXPECT_EQ(static_cast<const void *>(t->view().data()), m.at);
            }
        }
    };
    for (int round = 0; round < 4; ++round) {
        for (int k = 0; k < 3000; ++k) make(rng() % 2 ? a : b, int(rng() % 4));
        check();
        // Half go, a's first, then the blocks are cut on from where they are or from their starts.
        std::stable_partition(made.begin(), made.end(), [&](const Made &m) { return m.from != &a; });
        made.resize(made.size() / 2);
        if (round % 2) tree::reuseDeadBlocks();
        const QByteArray c = QByteArray("fresh buffer ").repeated(30) + QByteArray::number(round);
        for (int k = 0; k < 2000; ++k) make(c, int(rng() % 2));
        check();
    }
    made.clear();
    EXPECT_TRUE(a.isDetached());
    EXPECT_TRUE(b.isDetached());
    EXPECT_TRUE(u.isDetached());
}

// Nodes made on one thread die on another while the first goes on cutting from the same
// blocks; what it made later stays whole.
TEST(TreeNodes, NodesDieOnAnyThread)
{
    for (int round = 0; round < 20; ++round) {
        std::vector<MdNodePtr> early;
        const QByteArray bytes = QByteArray("0123456789").repeated(300);
        for (int k = 0; k < 3000; ++k) early.push_back(k % 2 ? text(k) : tree::makeTextIn(bytes, k, 7));
        std::thread killer([list = std::move(early)]() mutable { list.clear(); });
        std::vector<MdNodePtr> late;
        for (int k = 0; k < 3000; ++k) late.push_back(makeNode<MdText>(QString::number(k * 7)));
        killer.join();
        for (int k = 0; k < 3000; k += 97) {
            late.push_back(text(k));
            EXPECT_EQ(mdAs<MdText>(late[size_t(k)])->text(), QString::number(k * 7));
        }
    }
}

} // namespace
