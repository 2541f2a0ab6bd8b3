// The entries of a list box (layer-private).  They live in blocks of a few
// hundred, so adding to a sorted box or deleting anywhere moves one block's
// entries, not the whole list's, and a running count of each block's entries
// finds an index in a few steps: a program that builds a sorted box of
// 100,000 names one by one, or takes it apart entry by entry, stays fast.
//
// An entry's text is shared, not copied: a name read out of one box and
// added to another (a hidden sorted list copied to the shown one) is kept
// once for both.
#pragma once

#include "platform/user/user.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace user
{

// A list entry's text: immutable bytes shared by every copy, freed with the
// last.  The list boxes live on the toolkit's one thread, so the count needs
// no atomics.
class ListText
{
public:
    ListText() noexcept = default;
    ListText(std::string_view text);
    ListText(const std::string &text) : ListText(std::string_view(text)) {}
    ListText(const char *text) : ListText(std::string_view(text)) {}
    ListText(const ListText &other) noexcept : node_(other.node_)
    {
        if (node_)
            ++node_->refs;
    }
    ListText(ListText &&other) noexcept : node_(std::exchange(other.node_, nullptr)) {}
    ListText &operator=(const ListText &other) noexcept
    {
        ListText(other).Swap(*this);
        return *this;
    }
    // Inline, as are the move and the end of an empty text: the blocks move
    // their entries by the hundred.
    ListText &operator=(ListText &&other) noexcept
    {
        Node *const taken = std::exchange(other.node_, nullptr);
        if (node_ && --node_->refs == 0)
            Free();
        node_ = taken;
        return *this;
    }
    ~ListText()
    {
        if (node_ && --node_->refs == 0)
            Free();
    }

    std::string_view View() const
    {
        return node_ ? std::string_view(node_->Bytes(), node_->size) : std::string_view();
    }
    // NUL-terminated.
    const char *CStr() const { return node_ ? node_->Bytes() : ""; }
    std::size_t Size() const { return node_ ? node_->size : 0; }
    // Asks for the bytes to be brought into the cache, for a read soon.
    void Prefetch() const { __builtin_prefetch(node_); }

    // The text as an entry keeps it: the bytes of a text lately copied out of
    // a list box (RememberCopiedOut) when they are the same, so that a copy
    // from one box to another shares them; else bytes of its own.
    static ListText Of(std::string_view text);
    // Tells Of that this text was copied out of its box.  Only the last few
    // thousand are remembered, and none once no entry holds it.
    void RememberCopiedOut() const;

    bool SharesBytesWith(const ListText &other) const
    {
        return node_ != nullptr && node_ == other.node_;
    }
    friend bool operator==(const ListText &a, std::string_view b) { return a.View() == b; }

    // The count, the size and the bytes, in one allocation.
    struct Node {
        std::uint32_t refs;
        std::uint32_t size : 31;
        // Put in the table of texts copied out, at its place there; it may
        // have been pushed out since.
        std::uint32_t remembered : 1;
        // The bytes and a NUL follow.

        char *Bytes() { return reinterpret_cast<char *>(this + 1); }
    };

private:
    void Swap(ListText &other) noexcept { std::swap(node_, other.node_); }
    void Free();

    Node *node_ = nullptr;
};

struct ListEntry {
    ListText text;
    LPARAM data = 0;
};

class ListEntries
{
public:
    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }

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
    template <typename Text, typename Less>
    std::size_t UpperBound(const Text &text, Less less) const;

    // fn(index, entry) for each entry in order.
    template <typename Fn> void ForEach(Fn &&fn) const;

private:
    friend std::size_t RoomForTest(const ListEntries &entries);

    using Block = std::vector<ListEntry>;

    // Blocks are filled to this size, split at twice it, and a block left
    // with less than a quarter of it joins a neighbour that has room.
    static constexpr std::size_t kBlockSize = 128;

    // The block holding index and the index's place in it; index < size().
    std::pair<std::size_t, std::size_t> Locate(std::size_t index) const;
    // The index of block's first entry.
    std::size_t StartOf(std::size_t block) const;
    // The running counts after block changed by delta entries.
    void Count(std::size_t block, std::ptrdiff_t delta);
    // The running counts made again, after blocks came or went.
    void Recount();
    void RemoveBlock(std::size_t block);

    std::vector<Block> blocks_;
    // A Fenwick tree of the blocks' sizes: counts_[b] (from 1) holds the
    // entries of the blocks b - lowbit(b) to b - 1, so a block's start and the
    // block of an index take log(blocks) steps, as does a change of one block.
    std::vector<std::size_t> counts_{0};
    std::size_t count_ = 0;
    // The block last located and its start, while no entry came or went: a
    // program reads a box's entries in order, each in the block of the last.
    mutable std::size_t lastBlock_ = 0;
    mutable std::size_t lastStart_ = 0;
    mutable bool lastKnown_ = false;
};

template <typename Text, typename Less>
std::size_t ListEntries::UpperBound(const Text &text, Less less) const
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
    return StartOf(low) + first;
}

template <typename Make> void ListEntries::AppendMade(std::size_t count, Make make)
{
    for (std::size_t at = 0; at < count;) {
        const std::size_t n = std::min(kBlockSize, count - at);
        Block &block = blocks_.emplace_back();
        block.reserve(n);
        for (const std::size_t end = at + n; at < end; ++at)
            block.push_back(make(at));
    }
    count_ += count;
    Recount();
}

template <typename Fn> void ListEntries::ForEach(Fn &&fn) const
{
    std::size_t index = 0;
    for (const Block &block : blocks_)
        for (const ListEntry &entry : block)
            fn(index++, entry);
}

} // namespace user
