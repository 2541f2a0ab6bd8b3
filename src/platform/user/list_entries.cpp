#include "platform/user/list_entries.h"

#include <cstring>
#include <iterator>
#include <new>

namespace user
{

// ---------------------------------------------------------------------------
// Shared texts

namespace
{

// Longer texts keep their first this many bytes; no list holds such a text.
constexpr std::size_t kLongestText = 0x7FFFFFFF;

// The texts lately copied out of a list box, two for each place their bytes
// hash to, the newer first.  A copy of the whole hidden list goes out in
// batches of a thousand or so before the batch comes back, so a few thousand
// places keep nearly all of a batch.  Weak: a text forgets its place when it
// is freed.
constexpr std::size_t kCopiedPlaces = 4096;
constexpr std::size_t kWays = 2;
ListText::Node *copiedOut[kCopiedPlaces][kWays];
// How many ways hold a text: while none does, a text added looks for nothing.
std::size_t copiedOutHeld = 0;

std::size_t PlaceOf(std::string_view text)
{
    std::uint64_t h = 0x9E3779B97F4A7C15ull ^ text.size();
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + i, 8);
        h = (h ^ word) * 0xBF58476D1CE4E5B9ull;
        h ^= h >> 31;
    }
    std::uint64_t tail = 0;
    std::memcpy(&tail, text.data() + i, text.size() - i);
    h = (h ^ tail) * 0x94D049BB133111EBull;
    h ^= h >> 29;
    return static_cast<std::size_t>(h >> 20) % kCopiedPlaces;
}

} // namespace

ListText::ListText(std::string_view text)
{
    if (text.empty())
        return;
    const std::size_t size = std::min(text.size(), kLongestText);
    void *memory = ::operator new(sizeof(Node) + size + 1);
    node_ = new (memory) Node{1, static_cast<std::uint32_t>(size), 0};
    std::memcpy(node_->Bytes(), text.data(), size);
    node_->Bytes()[size] = '\0';
}

void ListText::Free()
{
    if (node_->remembered)
        for (Node *&way : copiedOut[PlaceOf(View())])
            if (way == node_) {
                way = nullptr;
                --copiedOutHeld;
            }
    node_->~Node();
    ::operator delete(node_);
}

ListText ListText::Of(std::string_view text)
{
    if (text.empty())
        return {};
    if (copiedOutHeld == 0)
        return ListText(text);
    for (Node *way : copiedOut[PlaceOf(text)])
        if (way && way->size == text.size() &&
            std::memcmp(way->Bytes(), text.data(), text.size()) == 0) {
            ListText shared;
            shared.node_ = way;
            ++way->refs;
            return shared;
        }
    return ListText(text);
}

void ListText::RememberCopiedOut() const
{
    if (!node_)
        return;
    // First in its place, so that the copy finds these bytes before any
    // equal ones read before.  The text pushed out keeps its mark, and looks
    // for itself in vain when freed: clearing the mark would touch its memory
    // now, for nothing.
    Node **ways = copiedOut[PlaceOf(View())];
    Node **last = std::find(ways, ways + kWays - 1, node_);
    if (*last == nullptr)
        ++copiedOutHeld;
    std::copy_backward(ways, last, last + 1);
    ways[0] = node_;
    node_->remembered = 1;
}

// ---------------------------------------------------------------------------
// The blocks and their running counts

std::size_t ListEntries::StartOf(std::size_t block) const
{
    std::size_t start = 0;
    for (std::size_t i = block; i > 0; i &= i - 1)
        start += counts_[i];
    return start;
}

std::pair<std::size_t, std::size_t> ListEntries::Locate(std::size_t index) const
{
    if (lastKnown_ && index >= lastStart_) {
        std::size_t offset = index - lastStart_;
        if (offset < blocks_[lastBlock_].size())
            return {lastBlock_, offset};
        offset -= blocks_[lastBlock_].size();
        if (lastBlock_ + 1 < blocks_.size() && offset < blocks_[lastBlock_ + 1].size()) {
            lastStart_ += blocks_[lastBlock_].size();
            ++lastBlock_;
            return {lastBlock_, offset};
        }
    }
    // Down the tree: the last block whose start is not past index.
    const std::size_t blocks = blocks_.size();
    std::size_t step = 1;
    while (step * 2 <= blocks)
        step *= 2;
    std::size_t block = 0;
    std::size_t before = 0;
    for (; step > 0; step /= 2) {
        const std::size_t next = block + step;
        if (next <= blocks && before + counts_[next] <= index) {
            block = next;
            before += counts_[next];
        }
    }
    lastBlock_ = block;
    lastStart_ = before;
    lastKnown_ = true;
    return {block, index - before};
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

void ListEntries::Count(std::size_t block, std::ptrdiff_t delta)
{
    lastKnown_ = false;
    count_ += static_cast<std::size_t>(delta);
    for (std::size_t i = block + 1; i < counts_.size(); i += i & (~i + 1))
        counts_[i] += static_cast<std::size_t>(delta);
}

void ListEntries::Recount()
{
    lastKnown_ = false;
    const std::size_t blocks = blocks_.size();
    counts_.assign(blocks + 1, 0);
    for (std::size_t i = 1; i <= blocks; ++i) {
        counts_[i] += blocks_[i - 1].size();
        const std::size_t parent = i + (i & (~i + 1));
        if (parent <= blocks)
            counts_[parent] += counts_[i];
    }
}

void ListEntries::RemoveBlock(std::size_t block)
{
    blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(block));
    Recount();
}

void ListEntries::Insert(std::size_t index, ListEntry entry)
{
    if (blocks_.empty()) {
        blocks_.emplace_back();
        Recount();
    }
    std::size_t block = blocks_.size() - 1;
    std::size_t offset = blocks_[block].size();
    if (index < size())
        std::tie(block, offset) = Locate(index);
    Block &into = blocks_[block];
    into.insert(into.begin() + static_cast<std::ptrdiff_t>(offset), std::move(entry));
    if (into.size() < 2 * kBlockSize) {
        Count(block, 1);
        return;
    }
    Block second(std::make_move_iterator(into.begin() + kBlockSize),
                 std::make_move_iterator(into.end()));
    into.resize(kBlockSize);
    // Else its room for twice the entries stays: a list added to at its
    // end would keep room for each entry twice over.
    into.shrink_to_fit();
    blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(block) + 1, std::move(second));
    ++count_;
    Recount();
}

void ListEntries::Erase(std::size_t index)
{
    const auto [block, offset] = Locate(index);
    Block &from = blocks_[block];
    from.erase(from.begin() + static_cast<std::ptrdiff_t>(offset));
    if (from.empty()) {
        --count_;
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
        if (other != block && blocks_[other].size() + from.size() <= kBlockSize) {
            const std::size_t first = std::min(block, other);
            Block &kept = blocks_[first];
            Block &joined = blocks_[first + 1];
            kept.insert(kept.end(), std::make_move_iterator(joined.begin()),
                        std::make_move_iterator(joined.end()));
            --count_;
            RemoveBlock(first + 1);
            return;
        }
    }
    Count(block, -1);
}

void ListEntries::Append(std::vector<ListEntry> batch)
{
    AppendMade(batch.size(), [&batch](std::size_t i) { return std::move(batch[i]); });
}

void ListEntries::Assign(std::vector<ListEntry> all)
{
    blocks_.clear();
    count_ = 0;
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
    count_ = 0;
    Recount();
    return all;
}

} // namespace user
