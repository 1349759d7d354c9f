/*
 * Keeps shared values in one list ordered by recency, with an index per kind pointing into it and
 * spare pixel blocks beside them, all counted in bytes_ under one mutex. A lookup or insert puts
 * its entry at the front; an insert or a returned block first evicts until it fits. Values and
 * blocks are released with the mutex unlocked, since a dying value may hand its memory back
 * through giveBlock, which locks it again. When the last Use ends, everything is let go.
 */
#include "KeptStore.h"

#include "SystemMemory.h"

namespace zel::platform {

KeptStore& KeptStore::instance() {
    static auto* store = new KeptStore(); // reachable for the whole process
    return *store;
}

std::shared_ptr<const void> KeptStore::findAny(Kind kind, const std::string& key) {
    const std::lock_guard<std::mutex> lock(mutex_);
    auto& at = index(kind);
    auto found = at.find(key);
    if (found == at.end())
        return nullptr;
    // Splicing relinks the node without moving it, so the iterator stored in the index stays
    // valid.
    entries_.splice(entries_.begin(), entries_, found->second);
    return found->second->value;
}

std::shared_ptr<const void> KeptStore::keepAny(Kind kind, const std::string& key,
                                               std::shared_ptr<const void> value,
                                               std::size_t bytes) {
    if (!value || !keepable(bytes))
        return value;
    std::vector<std::shared_ptr<const void>> gone; // let go outside the lock
    std::vector<Block> freed;
    std::shared_ptr<const void> kept;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        auto& at = index(kind);
        // The slot is claimed before room is made. makeRoom cannot evict it, as no list entry
        // names it yet, and erasing other keys leaves it in place, so the entry can point at the
        // map's own key.
        auto [slot, inserted] = at.try_emplace(key);
        if (!inserted) {
            entries_.splice(entries_.begin(), entries_, slot->second);
            return slot->second->value; // another thread kept the same meanwhile
        }
        makeRoom(bytes, gone, freed);
        entries_.push_front(Entry{kind, &slot->first, value, bytes});
        slot->second = entries_.begin();
        bytes_ += bytes;
        kept = std::move(value);
    }
    for (const Block& b : freed)
        b.free(b.block);
    return kept;
}

void KeptStore::makeRoom(std::size_t bytes, std::vector<std::shared_ptr<const void>>& gone,
                         std::vector<Block>& freed) {
    // With 23 MiB kept and 3 MiB coming, at least 2 MiB must go to stay within 24. Since callers
    // pass at most a quarter of the budget, emptying both lists always makes enough room.
    while (bytes_ + bytes > kBudget && !blocks_.empty()) {
        bytes_ -= blocks_.back().size;
        freed.push_back(blocks_.back());
        blocks_.pop_back();
    }
    while (bytes_ + bytes > kBudget && !entries_.empty()) {
        Entry& last = entries_.back();
        bytes_ -= last.bytes;
        gone.push_back(std::move(last.value));
        // The index is erased while the list node still exists, because the kind and key are read
        // from it.
        index(last.kind).erase(*last.key);
        entries_.pop_back();
    }
}

unsigned char* KeptStore::takeBlock(std::size_t bytes) {
    const std::lock_guard<std::mutex> lock(mutex_);
    // The smallest free block that fits without wasting more than half of it.
    auto best = blocks_.end();
    // For 1000 bytes a block of 2000 qualifies and one of 2002 does not; among equal sizes the
    // earliest wins.
    for (auto it = blocks_.begin(); it != blocks_.end(); ++it)
        if (it->size >= bytes && it->size / 2 <= bytes &&
            (best == blocks_.end() || it->size < best->size))
            best = it;
    if (best == blocks_.end())
        return nullptr;
    unsigned char* block = best->block;
    bytes_ -= best->size;
    blocks_.erase(best);
    return block;
}

void KeptStore::giveBlock(unsigned char* block, std::size_t size, BlockRelease free) {
    if (!keepable(size)) {
        free(block);
        return;
    }
    std::vector<std::shared_ptr<const void>> gone; // let go outside the lock
    std::vector<Block> freed;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        makeRoom(size, gone, freed);
        blocks_.push_back(Block{block, size, free});
        bytes_ += size;
    }
    for (const Block& b : freed)
        b.free(b.block);
}

KeptStore::Use::Use() {
    KeptStore& s = instance();
    const std::lock_guard<std::mutex> lock(s.mutex_);
    ++s.uses_;
}

KeptStore::Use::~Use() {
    KeptStore& s = instance();
    {
        const std::lock_guard<std::mutex> lock(s.mutex_);
        if (--s.uses_ > 0)
            return;
    }
    s.clear();
    // What was kept came largely from the C allocator's heaps, which would hold on to the pages.
    trimHeap();
}

void KeptStore::clear() {
    Entries gone;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        gone.swap(entries_);
        // The key pointers in gone dangle from here on; only the byte counts are read afterwards.
        for (auto& at : indexes_)
            at.clear();
        for (const Entry& e : gone)
            bytes_ -= e.bytes;
    }
    gone.clear(); // kept pixels give their memory back as free blocks
    std::vector<Block> freed;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        // Blocks are taken in a second step to catch those the entries just gave back. Sizes are
        // subtracted rather than bytes_ zeroed, as other threads may have kept something in
        // between.
        freed.swap(blocks_);
        for (const Block& b : freed)
            bytes_ -= b.size;
    }
    for (const Block& b : freed)
        b.free(b.block);
}

std::size_t KeptStore::bytes() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return bytes_;
}

std::size_t KeptStore::entries() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return entries_.size() + blocks_.size();
}

std::size_t KeptStore::entries(Kind kind) {
    const std::lock_guard<std::mutex> lock(mutex_);
    return index(kind).size();
}

} // namespace zel::platform
