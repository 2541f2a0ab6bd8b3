/*
 * Keeps a long list in blocks, so that an insert or erase shifts the entries of a block or two
 * rather than the whole list. starts_ holds the index of each block's first entry plus the total
 * at its end, and Locate searches it to turn a list index into block and offset. Changes to
 * blocks_ must be followed by a recount, or later lookups land on the wrong entry.
 */
#include "platform/user/list_entries.h"

#include <algorithm>
#include <iterator>

namespace user
{

// Needs at least one block and an index below the total. With starts_ {0, 300, 500}, index 300
// gives block 1, offset 0; the closing 500 is left out of the search as it starts no block.
std::pair<std::size_t, std::size_t> ListEntries::Locate(std::size_t index) const
{
    // starts_ rises strictly (no block is empty): the last start not past
    // index is the block's.
    const auto after = std::upper_bound(starts_.begin(), starts_.end() - 1, index);
    const auto block = static_cast<std::size_t>(after - starts_.begin()) - 1;
    return {block, index - starts_[block]};
}

ListEntry &ListEntries::operator[](std::size_t index)
{
    const auto [block, offset] = Locate(index);
    return blocks_[block][offset];
}

const ListEntry &ListEntries::operator[](std::size_t index) const
{
    const auto [block, offset] = Locate(index);
    return blocks_[block][offset];
}

// Relies on starts_[firstBlock] being right already and rebuilds what follows, so callers pass the
// earliest block whose size changed.
void ListEntries::Recount(std::size_t firstBlock)
{
    starts_.resize(blocks_.size() + 1);
    for (std::size_t b = firstBlock; b < blocks_.size(); ++b)
        starts_[b + 1] = starts_[b] + blocks_[b].size();
}

void ListEntries::RemoveBlock(std::size_t block)
{
    blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(block));
    starts_.erase(starts_.begin() + static_cast<std::ptrdiff_t>(block) + 1);
    // Starts one block early because Erase may just have merged the removed block's entries into
    // the one before.
    Recount(block > 0 ? block - 1 : 0);
}

void ListEntries::Insert(std::size_t index, ListEntry entry)
{
    if (blocks_.empty())
        blocks_.emplace_back();
    std::size_t block = blocks_.size() - 1;
    std::size_t offset = blocks_[block].size();
    // Any index at or past the end keeps the position set above and appends.
    if (index < size())
        std::tie(block, offset) = Locate(index);
    Block &into = blocks_[block];
    into.insert(into.begin() + static_cast<std::ptrdiff_t>(offset), std::move(entry));
    if (into.size() >= 2 * kBlockSize) {
        Block second(std::make_move_iterator(into.begin() + kBlockSize),
                     std::make_move_iterator(into.end()));
        into.resize(kBlockSize);
        // Else its room for twice the entries stays: a list added to at its
        // end would keep room for each entry twice over.
        into.shrink_to_fit();
        // This can move the blocks in memory, so the reference into must not be used afterwards.
        blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(block) + 1, std::move(second));
    }
    Recount(block);
}

void ListEntries::Erase(std::size_t index)
{
    const auto [block, offset] = Locate(index);
    Block &from = blocks_[block];
    from.erase(from.begin() + static_cast<std::ptrdiff_t>(offset));
    // An empty block would give two equal starts, which Locate can't have.
    if (from.empty()) {
        RemoveBlock(block);
        return;
    }
    if (from.size() < kBlockSize / 4) {
        // Into the smaller neighbour, if the two fit in one block.
        std::size_t other = block;
        if (block > 0)
            other = block - 1;
        if (block + 1 < blocks_.size() &&
            (other == block || blocks_[block + 1].size() < blocks_[other].size()))
            other = block + 1;
        // Merging only up to kBlockSize leaves room before the split at twice that, so alternating
        // inserts and erases don't split and join over and over.
        if (other != block && blocks_[other].size() + from.size() <= kBlockSize) {
            // The later block is always appended to the earlier one, whichever was short, which
            // keeps the list order.
            const std::size_t first = std::min(block, other);
            Block &kept = blocks_[first];
            Block &joined = blocks_[first + 1];
            kept.insert(kept.end(), std::make_move_iterator(joined.begin()),
                        std::make_move_iterator(joined.end()));
            RemoveBlock(first + 1);
            return;
        }
    }
    Recount(block);
}

void ListEntries::Append(std::vector<ListEntry> batch)
{
    AppendMade(batch.size(), [&batch](std::size_t i) { return std::move(batch[i]); });
}

void ListEntries::Assign(std::vector<ListEntry> all)
{
    blocks_.clear();
    // The single 0 is the empty list's form, and Recount adds up from it.
    starts_.assign(1, 0);
    Append(std::move(all));
}

std::vector<ListEntry> ListEntries::TakeAll()
{
    std::vector<ListEntry> all;
    all.reserve(size());
    for (Block &block : blocks_)
        all.insert(all.end(), std::make_move_iterator(block.begin()),
                   std::make_move_iterator(block.end()));
    blocks_.clear();
    starts_.assign(1, 0);
    return all;
}

std::size_t ListEntries::RoomForTest() const
{
    std::size_t room = 0;
    for (const Block &block : blocks_)
        room += block.capacity();
    return room;
}

} // namespace user
