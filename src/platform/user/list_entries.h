// The entries of a list box (layer-private).  They live in blocks of a few
// hundred, so adding to a sorted box or deleting anywhere moves one block's
// entries, not the whole list's: a program that builds a sorted box of
// 100,000 names one by one, or takes it apart entry by entry, stays fast.
#pragma once

#include "platform/user/user.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace user
{

struct ListEntry {
    std::string text;
    LPARAM data = 0;
};

class ListEntries
{
public:
    std::size_t size() const { return starts_.back(); }
    bool empty() const { return size() == 0; }

    ListEntry &operator[](std::size_t index);
    const ListEntry &operator[](std::size_t index) const;

    // index may be size(), to append.
    void Insert(std::size_t index, ListEntry entry);
    void Erase(std::size_t index);
    void Append(std::vector<ListEntry> batch);
    void Assign(std::vector<ListEntry> all);
    // count entries at the end, the i-th made by make(i) in order, each block
    // allocated at its final size: a listing of a big folder goes straight
    // into its blocks, with no copy of the whole list on the way.
    template <typename Make> void AppendMade(std::size_t count, Make make);
    // Every entry in order; the list is empty afterwards.
    std::vector<ListEntry> TakeAll();

    // The index of the first entry that sorts after text (less(text, entry)),
    // for entries kept in that order.
    template <typename Less> std::size_t UpperBound(const std::string &text, Less less) const;

    // fn(index, entry) for each entry in order.
    template <typename Fn> void ForEach(Fn &&fn) const;

    // How many entries the blocks have room for.
    std::size_t RoomForTest() const;

private:
    using Block = std::vector<ListEntry>;

    // Blocks are filled to this size, split at twice it, and a block left
    // with less than a quarter of it joins a neighbour that has room.
    static constexpr std::size_t kBlockSize = 128;

    // The block holding index and the index's place in it; index < size().
    std::pair<std::size_t, std::size_t> Locate(std::size_t index) const;
    void Recount(std::size_t firstBlock);
    void RemoveBlock(std::size_t block);

    std::vector<Block> blocks_;
    // starts_[b]: the index of block b's first entry; one more element holds
    // the count of all entries.
    std::vector<std::size_t> starts_{0};
};

template <typename Less>
std::size_t ListEntries::UpperBound(const std::string &text, Less less) const
{
    // The first block whose last entry sorts after text holds the place.
    std::size_t low = 0;
    std::size_t high = blocks_.size();
    while (low < high) {
        const std::size_t mid = (low + high) / 2;
        if (less(text, blocks_[mid].back()))
            high = mid;
        else
            low = mid + 1;
    }
    if (low == blocks_.size())
        return size();
    const Block &block = blocks_[low];
    std::size_t first = 0;
    std::size_t last = block.size();
    while (first < last) {
        const std::size_t mid = (first + last) / 2;
        if (less(text, block[mid]))
            last = mid;
        else
            first = mid + 1;
    }
    return starts_[low] + first;
}

template <typename Make> void ListEntries::AppendMade(std::size_t count, Make make)
{
    const std::size_t firstNew = blocks_.size();
    for (std::size_t at = 0; at < count;) {
        const std::size_t n = std::min(kBlockSize, count - at);
        Block &block = blocks_.emplace_back();
        block.reserve(n);
        for (const std::size_t end = at + n; at < end; ++at)
            block.push_back(make(at));
    }
    Recount(firstNew);
}

template <typename Fn> void ListEntries::ForEach(Fn &&fn) const
{
    std::size_t index = 0;
    for (const Block &block : blocks_)
        for (const ListEntry &entry : block)
            fn(index++, entry);
}

} // namespace user
