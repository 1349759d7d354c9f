// The one owner of what the platform keeps: one budget for every kind, the least recent entry
// first out whatever its kind, free pixel memory before anything a paint would make again, and
// nothing left once the last view service has ended.
#include "KeptStore.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

using namespace zel::platform;

namespace {

using Kind = KeptStore::Kind;
constexpr std::size_t kQuarter = KeptStore::kBudget / 4;

std::shared_ptr<const int> value(int v) {
    return std::make_shared<const int>(v);
}

class KeptStoreTest : public ::testing::Test {
protected:
    void SetUp() override { store.clear(); }
    void TearDown() override { store.clear(); }
    bool kept(Kind kind, const std::string& key) { return store.find<int>(kind, key) != nullptr; }
    KeptStore& store = KeptStore::instance();
};

TEST_F(KeptStoreTest, TheLeastRecentGoesFirstWhateverItsKind) {
    store.keep(Kind::pixels, "a", value(1), kQuarter);
    store.keep(Kind::shapedLine, "b", value(2), kQuarter);
    store.keep(Kind::coverage, "c", value(3), kQuarter);
    store.keep(Kind::font, "d", value(4), kQuarter - 100);
    EXPECT_TRUE(kept(Kind::pixels, "a")); // found: now the most recent
    store.keep(Kind::rampTable, "e", value(5), 200);
    EXPECT_LE(store.bytes(), KeptStore::kBudget);
    EXPECT_FALSE(kept(Kind::shapedLine, "b"));
    for (const auto& [kind, key] : {std::pair{Kind::pixels, "a"}, std::pair{Kind::coverage, "c"},
                                    std::pair{Kind::font, "d"}, std::pair{Kind::rampTable, "e"}})
        EXPECT_TRUE(kept(kind, key)) << key;
    // Kinds are kept apart: the same key of another kind is another entry.
    EXPECT_FALSE(kept(Kind::coverage, "a"));
    EXPECT_EQ(store.entries(), 4u);
}

// Entries found again and again, between ever new ones, are counted once: the total never
// passes the budget however often they are found.
TEST_F(KeptStoreTest, FindingAgainNeverCountsAgain) {
    const std::size_t size = KeptStore::kBudget / 100;
    std::size_t most = 0;
    for (int i = 0; i < 1000; ++i) {
        store.keep(Kind::coverage, std::to_string(i), value(i), size);
        for (int earlier = i / 2; earlier < i; earlier += 7)
            store.find<int>(Kind::coverage, std::to_string(earlier));
        most = std::max(most, store.bytes());
    }
    EXPECT_LE(most, KeptStore::kBudget);
    EXPECT_GE(most, KeptStore::kBudget - size);
    EXPECT_EQ(store.bytes(), size * store.entries());
}

TEST_F(KeptStoreTest, TheFirstKeptWinsAndTooLargeIsNotKept) {
    const auto first = store.keep(Kind::pixels, "k", value(1), 10);
    const auto second = store.keep(Kind::pixels, "k", value(2), 10);
    EXPECT_EQ(*first, 1);
    EXPECT_EQ(*second, 1);
    EXPECT_EQ(store.bytes(), 10u);
    const auto large = store.keep(Kind::pixels, "large", value(3), kQuarter + 1);
    EXPECT_EQ(*large, 3); // handed back for one use
    EXPECT_FALSE(kept(Kind::pixels, "large"));
}

// An entry pushed out while in use lives on with its user, no longer counted.
TEST_F(KeptStoreTest, AnEntryInUseOutlivesItsEviction) {
    const auto held = store.keep(Kind::shapedLine, "held", value(7), kQuarter);
    for (int i = 0; i < 4; ++i)
        store.keep(Kind::coverage, std::to_string(i), value(i), kQuarter);
    EXPECT_FALSE(kept(Kind::shapedLine, "held"));
    EXPECT_EQ(*held, 7);
    EXPECT_EQ(store.bytes(), KeptStore::kBudget);
}

unsigned char* block(std::size_t size) {
    return static_cast<unsigned char*>(std::malloc(size));
}

void freeBlock(unsigned char* b) {
    std::free(b);
}

TEST_F(KeptStoreTest, FreeBlocksGoBeforeEntriesAndAreTakenBySize) {
    store.giveBlock(block(1000), 1000, freeBlock);
    store.giveBlock(block(4000), 4000, freeBlock);
    EXPECT_EQ(store.bytes(), 5000u);
    EXPECT_EQ(store.takeBlock(1999), nullptr); // 4000 would waste more than half
    unsigned char* b = store.takeBlock(900);
    ASSERT_NE(b, nullptr);
    freeBlock(b);
    EXPECT_EQ(store.bytes(), 4000u);
    // An entry that needs the room pushes the free block out, not the older entry.
    store.keep(Kind::pixels, "old", value(1), kQuarter);
    for (const char* key : {"x", "y"})
        store.keep(Kind::pixels, key, value(2), kQuarter);
    store.keep(Kind::pixels, "new", value(3), kQuarter - 100);
    EXPECT_TRUE(kept(Kind::pixels, "old"));
    EXPECT_EQ(store.takeBlock(4000), nullptr);
    // A block given back pushes out the least recent entry, as a new entry does.
    store.giveBlock(block(4000), 4000, freeBlock);
    EXPECT_LE(store.bytes(), KeptStore::kBudget);
    EXPECT_FALSE(kept(Kind::pixels, "x"));
    EXPECT_TRUE(kept(Kind::pixels, "old"));
    b = store.takeBlock(4000);
    EXPECT_NE(b, nullptr);
    freeBlock(b);
}

TEST_F(KeptStoreTest, EverythingGoesWhenTheLastUseEnds) {
    auto outer = std::make_unique<KeptStore::Use>();
    {
        const KeptStore::Use inner;
        store.keep(Kind::font, "f", value(1), 100);
        store.giveBlock(block(500), 500, freeBlock);
    }
    EXPECT_TRUE(kept(Kind::font, "f")); // one use is left
    outer.reset();
    EXPECT_EQ(store.bytes(), 0u);
    EXPECT_EQ(store.entries(), 0u);
}

} // namespace
