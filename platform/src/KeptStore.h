#pragma once

#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace zel::platform {

// What the platform keeps between paints, under one owner.
//
// A panel is painted whole many times a second, and most of what a paint makes is what the last
// paint made: coverage masks, gradient pixels, ramp tables, shaped lines, fonts and the blocks
// of memory pixels are drawn into. They are kept here, keyed by everything that decides them.
//
// Budget: kBudget bytes for everything together, each entry counted at the bytes it holds:
// pixels at stride times rows, tables at their entries, shaped lines and fonts at what their
// records and glyphs take (the text library's own records at an estimate), keys included.
// Eviction: free blocks of pixel memory first, then the entry least recently kept or found,
// whatever its kind, until a new one fits. Finding an entry makes it the most recent without
// counting it again. An entry or free block larger than a quarter of the budget is not kept.
// A free block given back is the most recent thing kept: a paint takes it again at once, where
// the entries pushed out for it were not used lately (a moving needle's old coverage), and a
// block given up would be faulted in anew on every paint. Entries never
// change once kept and are shared: one that goes while in use lives on with its users, no
// longer counted.
//
// Lifetime: every view service holds a Use; when the last one ends, everything kept is let go
// and the C allocator hands its free pages back to the system. With no view service ever made
// (a tool drawing into bitmaps), what is kept stays within the budget for the whole process.
//
// Threads: any thread. One lock, held only to look up, keep and evict; what is kept is made
// outside it, and when two threads make the same entry meanwhile, the first one kept wins.
class KeptStore {
public:
    static constexpr std::size_t kBudget = 24u << 20;

    enum class Kind { coverage, pixels, rampTable, shapedLine, font, count };

    // The one store of the process.
    static KeptStore& instance();

    // What is kept under `key`, now the most recent; null when nothing is.
    template <typename T> std::shared_ptr<const T> find(Kind kind, const std::string& key) {
        return std::static_pointer_cast<const T>(findAny(kind, key));
    }
    // Keeps `value`, `bytes` large, under `key`, unless something is kept there already; returns
    // what is kept there (or `value` itself when it is too large to keep).
    template <typename T>
    std::shared_ptr<const T> keep(Kind kind, const std::string& key, std::shared_ptr<const T> value,
                                  std::size_t bytes) {
        return std::static_pointer_cast<const T>(keepAny(kind, key, std::move(value), bytes));
    }
    // Whether an entry of `bytes` would be kept.
    static bool keepable(std::size_t bytes) { return bytes <= kBudget / 4; }

    // Pixel memory: a free block of at least `bytes`, and not more than twice that, taken out of
    // the store; null when none is kept. `give` keeps a block `size` bytes long for later, or
    // hands it back to `free` when it does not fit the budget.
    using BlockRelease = void (*)(unsigned char* block);
    unsigned char* takeBlock(std::size_t bytes);
    void giveBlock(unsigned char* block, std::size_t size, BlockRelease free);

    // Held by each view service for as long as it exists.
    class Use {
    public:
        Use();
        ~Use();
        Use(const Use&) = delete;
        Use& operator=(const Use&) = delete;
    };

    // Lets go of everything kept.
    void clear();

    // The bytes and entries kept (free blocks included), and the entries of one kind, for tests
    // and measurements.
    std::size_t bytes();
    std::size_t entries();
    std::size_t entries(Kind kind);

private:
    struct Entry {
        Kind kind;
        const std::string* key; // the index's own copy
        std::shared_ptr<const void> value;
        std::size_t bytes;
    };
    struct Block {
        unsigned char* block;
        std::size_t size;
        BlockRelease free;
    };
    using Entries = std::list<Entry>; // the most recent first

    KeptStore() = default;
    std::shared_ptr<const void> findAny(Kind kind, const std::string& key);
    std::shared_ptr<const void> keepAny(Kind kind, const std::string& key,
                                        std::shared_ptr<const void> value, std::size_t bytes);
    // Evicts until `bytes` more fit; what goes is appended to `gone`, let go after the lock.
    void makeRoom(std::size_t bytes, std::vector<std::shared_ptr<const void>>& gone,
                  std::vector<Block>& freed);
    std::unordered_map<std::string, Entries::iterator>& index(Kind kind) {
        return indexes_[static_cast<std::size_t>(kind)];
    }

    std::mutex mutex_;
    Entries entries_;
    std::unordered_map<std::string, Entries::iterator>
        indexes_[static_cast<std::size_t>(Kind::count)];
    std::vector<Block> blocks_;
    std::size_t bytes_ = 0;
    int uses_ = 0;
};

} // namespace zel::platform
