// The LB_* messages of the list box, and the sorted order of its entries.
#include "platform/user/listbox.h"

#include "platform/kernel/file_find.h"
#include "platform/kernel/text.h"
#include "platform/user/listbox_model.h"
#include "platform/user/text_order.h"

#include <QScrollBar>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <utility>

namespace
{

bool LessText(const user::TextOrder &order, std::string_view a, std::string_view b)
{
    return order.Compare(a, b) < 0;
}

// The place of text in a sorted box: after the entries equal to it.  An
// object, not a function, so the search inlines it; in a collation the key
// of text is made once for the whole search.
struct SortsBefore {
    SortsBefore(user::TextOrder textOrder, std::string_view text) : order(textOrder)
    {
        if (!order.Plain())
            order.AppendKey(text, key);
    }
    bool operator()(std::string_view text, const user::ListEntry &entry) const
    {
        if (order.Plain())
            return LessText(order, text, entry.text.View());
        entryKey.clear();
        order.AppendKey(entry.text.View(), entryKey);
        const int byKey = key.compare(entryKey);
        return byKey != 0 ? byKey < 0 : LessText(order, text, entry.text.View());
    }

    user::TextOrder order;
    std::string key;
    mutable std::string entryKey;
};

// From this many texts a sort by numbers goes a byte at a time, in linear
// time, rather than by comparisons.
constexpr std::size_t kRadixSortFrom = 2048;

// Sorts texts by keys that order as the texts do.  Each gets a number, its
// key's first eight bytes (ASCII letters folded with foldAscii) past the
// beginning that all the keys share, so most comparisons are of two numbers
// in one array rather than of two keys elsewhere in memory; only equal
// numbers call tied(i, j), which tells whether text i sorts before text j.
template <typename KeyOf, typename Tied>
void SortByKeys(std::vector<user::ListText> &texts, KeyOf keyOf, bool foldAscii, Tied tied)
{
    const std::string_view first = keyOf(0);
    std::size_t shared = first.size();
    for (std::size_t i = 1; i < texts.size() && shared > 0; ++i) {
        const std::string_view key = keyOf(i);
        const std::size_t n = std::min(shared, key.size());
        shared = static_cast<std::size_t>(
            std::mismatch(first.begin(), first.begin() + static_cast<std::ptrdiff_t>(n),
                          key.begin())
                .first -
            first.begin());
    }
    struct Keyed {
        // Big-endian, padded with zero bytes: a shorter key sorts first, as
        // no text or collation key holds a zero byte.
        std::uint64_t key;
        std::size_t index;
    };
    std::vector<Keyed> keyed(texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const std::string_view rest = keyOf(i).substr(shared);
        std::uint64_t key = 0;
        for (std::size_t j = 0; j < 8; ++j) {
            const unsigned char c = j < rest.size() ? static_cast<unsigned char>(rest[j]) : 0u;
            key = key << 8 | (foldAscii ? kernel::FoldAscii(c) : c);
        }
        keyed[i] = {key, i};
    }
    const auto byTie = [&tied](const Keyed &a, const Keyed &b) { return tied(a.index, b.index); };
    if (keyed.size() < kRadixSortFrom) {
        std::sort(keyed.begin(), keyed.end(), [&byTie](const Keyed &a, const Keyed &b) {
            return a.key != b.key ? a.key < b.key : byTie(a, b);
        });
    } else {
        // A byte at a time from the last, each pass stable, leaving out the
        // bytes that every key has alike (a common ending, zero padding); then
        // each run of equal numbers by its texts.
        std::size_t counts[8][256] = {};
        for (const Keyed &k : keyed)
            for (std::size_t b = 0; b < 8; ++b)
                ++counts[b][k.key >> (8 * b) & 0xFF];
        std::vector<Keyed> moved(keyed.size());
        for (std::size_t b = 0; b < 8; ++b) {
            std::size_t *places = counts[b];
            if (places[keyed[0].key >> (8 * b) & 0xFF] == keyed.size())
                continue;
            for (std::size_t value = 0, start = 0; value < 256; ++value)
                start += std::exchange(places[value], start);
            for (const Keyed &k : keyed)
                moved[places[k.key >> (8 * b) & 0xFF]++] = k;
            keyed.swap(moved);
        }
        for (auto run = keyed.begin(); run != keyed.end();) {
            const auto end = std::find_if(run + 1, keyed.end(),
                                          [&run](const Keyed &k) { return k.key != run->key; });
            if (end - run > 1)
                std::sort(run, end, byTie);
            run = end;
        }
    }
    std::vector<user::ListText> sorted;
    sorted.reserve(texts.size());
    for (const Keyed &k : keyed)
        sorted.push_back(std::move(texts[k.index]));
    texts.swap(sorted);
}

// Sorts texts into a sorted box's order: in the plain order by the texts
// themselves, else by their collation keys, made once for each text.
void SortTexts(std::vector<user::ListText> &texts, const user::TextOrder &order)
{
    if (texts.size() < 2)
        return;
    const auto tied = [&](std::size_t a, std::size_t b) {
        return LessText(order, texts[a].View(), texts[b].View());
    };
    if (order.Plain()) {
        SortByKeys(
            texts, [&texts](std::size_t i) { return texts[i].View(); }, true, tied);
        return;
    }
    // Room for the keys at once: moving tens of megabytes as they grow
    // would cost as much as making them.
    std::size_t bytes = 0;
    for (const user::ListText &text : texts)
        bytes += 8 * text.Size() + 16;
    std::string keys;
    keys.reserve(bytes);
    std::vector<std::size_t> starts;
    starts.reserve(texts.size() + 1);
    for (const user::ListText &text : texts) {
        starts.push_back(keys.size());
        order.AppendKey(text.View(), keys);
    }
    starts.push_back(keys.size());
    const auto keyOf = [&](std::size_t i) {
        return std::string_view(keys).substr(starts[i], starts[i + 1] - starts[i]);
    };
    SortByKeys(texts, keyOf, false, [&](std::size_t a, std::size_t b) {
        const int byKey = keyOf(a).compare(keyOf(b));
        return byKey != 0 ? byKey < 0 : tied(a, b);
    });
}

int ToIndex(WPARAM wParam)
{
    const auto value = static_cast<std::intptr_t>(wParam);
    return (value < INT_MIN || value > INT_MAX) ? INT_MIN : static_cast<int>(value);
}

const char *TextArg(LPARAM lParam)
{
    return reinterpret_cast<const char *>(lParam);
}

} // namespace

int CompareListBoxText(std::string_view a, std::string_view b)
{
    return user::TextOrder::Current().Compare(a, b);
}

int ListBoxWidget::FindPrefix(int start, std::string_view prefix) const
{
    const auto &entries = model_->Entries();
    const int count = static_cast<int>(entries.size());
    if (start < 0 || start >= count)
        start = -1;
    for (int i = 1; i <= count; ++i) {
        const int row = (start + i) % count;
        if (kernel::StartsWithNoCase(entries[static_cast<std::size_t>(row)].text.View(), prefix))
            return row;
    }
    return -1;
}

LRESULT ListBoxWidget::AddOne(const char *text)
{
    const std::string_view view(text);
    auto &entries = model_->Entries();
    int row = static_cast<int>(entries.size());
    if (style_ & LBS_SORT)
        row = static_cast<int>(
            entries.UpperBound(view, SortsBefore(user::TextOrder::Current(), view)));
    model_->Insert(row, user::ListText::Of(view));
    EntriesInserted(row, 1);
    return row;
}

LRESULT ListBoxWidget::InsertOne(int index, const char *text)
{
    if (index == -1)
        index = Count();
    if (index < 0 || index > Count())
        return LB_ERR;
    model_->Insert(index, user::ListText::Of(text));
    EntriesInserted(index, 1);
    return index;
}

template <typename TextOf> LRESULT ListBoxWidget::AddMany(std::size_t count, TextOf textOf)
{
    if (count == 0)
        return LB_ERR;
    const int oldCount = Count();
    const user::TextOrder order = user::TextOrder::Current();
    if (!(style_ & LBS_SORT) || oldCount == 0) {
        model_->AppendMade(count, [&](std::size_t i) { return ListBoxModel::Entry{textOf(i), 0}; });
        return Count() - 1;
    }

    std::vector<ListBoxModel::Entry> batch;
    batch.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        batch.push_back({textOf(i), 0});

    // Merge once; existing entries go before equal new ones, as single adds
    // would place them.  A reset loses the selection and the caret, so move
    // them by the number of new entries sorted before them.
    const auto &old = model_->Entries();
    const auto shifted = [&](int row) {
        if (row < 0)
            return row;
        const auto before = std::lower_bound(
            batch.begin(), batch.end(), old[static_cast<std::size_t>(row)].text.View(),
            [&order](const ListBoxModel::Entry &e, std::string_view t) {
                return LessText(order, e.text.View(), t);
            });
        return row + static_cast<int>(before - batch.begin());
    };
    const int selected = shifted(SelectedRow());
    const int current = shifted(CaretRow());
    // The scroll bar as it stands: laying out the old entries just to read it
    // would cost more than the merge.
    const int oldTop = std::min(detached_ ? top_ : verticalScrollBar()->value(), oldCount - 1);
    const int top = oldTop > 0 ? shifted(oldTop) : 0;
    const user::ListText lastNew = batch.back().text;

    std::vector<ListBoxModel::Entry> kept = model_->Entries().TakeAll();
    std::size_t k = 0;
    std::size_t b = 0;
    model_->ReplaceMade(kept.size() + batch.size(), [&](std::size_t) {
        if (b == batch.size() ||
            (k < kept.size() && !LessText(order, batch[b].text.View(), kept[k].text.View())))
            return std::move(kept[k++]);
        return std::move(batch[b++]);
    });

    if (detached_) {
        caret_ = current;
        selected_ = selected;
        top_ = top;
    } else {
        if (current >= 0)
            selectionModel()->setCurrentIndex(model_->index(current),
                                              QItemSelectionModel::NoUpdate);
        if (selected >= 0)
            selectionModel()->select(model_->index(selected), QItemSelectionModel::ClearAndSelect);
        if (top > 0)
            ScrollTop(top);
    }

    const auto after =
        model_->Entries().UpperBound(lastNew.View(), SortsBefore(order, lastNew.View()));
    return static_cast<int>(after) - 1;
}

// The caller keeps its texts: each is copied once, into the box, or shares
// the bytes of the entry it was read from.  A sorted box that is not shown
// keeps them aside until anything but more of them comes: a program that
// adds a big list in batches has it sorted once, not merged batch by batch.
void ListBoxWidget::AddCopies(const std::vector<std::string> &texts)
{
    if (!(style_ & LBS_SORT)) {
        AddMany(texts.size(), [&texts](std::size_t i) { return user::ListText::Of(texts[i]); });
        return;
    }
    // Grown as a vector grows: batch after batch, never to the size of each.
    for (const std::string &text : texts)
        pending_.push_back(user::ListText::Of(text));
    if (!detached_)
        SortInPending();
}

void ListBoxWidget::SortInPending()
{
    if (pending_.empty())
        return;
    std::vector<user::ListText> texts = std::move(pending_);
    pending_ = {};
    SortTexts(texts, user::TextOrder::Current());
    AddMany(texts.size(), [&texts](std::size_t i) { return std::move(texts[i]); });
}

LRESULT ListBoxWidget::AddDirectory(UINT attributes, const char *pattern)
{
    kernel::FileFindOptions options;
    options.directories = attributes & DDL_DIRECTORY;
    options.hidden = attributes & DDL_HIDDEN;
    options.exclusive = attributes & DDL_EXCLUSIVE;
    options.readOnly = attributes & DDL_READONLY;
    std::vector<kernel::FoundFile> found;
    if (!pattern || !kernel::FindFiles(pattern, options, found))
        return LB_ERR;
    // Each name copied once, into the text its entry keeps; sorted as such
    // and moved into the box.
    std::vector<user::ListText> texts;
    texts.reserve(found.size());
    for (const kernel::FoundFile &f : found)
        texts.emplace_back(f.directory ? "[" + f.name + "]" : f.name);
    found = {};
    SortTexts(texts, user::TextOrder::Current());
    return AddMany(texts.size(), [&texts](std::size_t i) { return std::move(texts[i]); });
}

LRESULT ListBoxWidget::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    const int index = ToIndex(wParam);
    const auto &entries = model_->Entries();
    if (msg == LB_RESETCONTENT)
        pending_ = {};
    else if (msg != LB_ADDSTRINGS)
        SortInPending();
    if (msg != LB_GETTOPINDEX && msg != LB_SETTOPINDEX)
        Detach();
    switch (msg) {
    case LB_ADDSTRING:
        return TextArg(lParam) ? AddOne(TextArg(lParam)) : LB_ERR;
    case LB_INSERTSTRING:
        return TextArg(lParam) ? InsertOne(index, TextArg(lParam)) : LB_ERR;
    case LB_ADDSTRINGS: {
        const auto *texts = reinterpret_cast<const std::vector<std::string> *>(lParam);
        if (!texts)
            return LB_ERR;
        AddCopies(*texts);
        return Count() + static_cast<LRESULT>(pending_.size());
    }
    case LB_DELETESTRING: {
        if (!model_->Valid(index))
            return LB_ERR;
        // Qt moves the selection to a neighbour when the current entry goes;
        // the list box keeps what it had, or nothing.
        const int selected = SelectedRow();
        const int kept = selected == index ? -1 : selected > index ? selected - 1 : selected;
        model_->Remove(index);
        EntryRemoved(index, kept);
        return Count();
    }
    case LB_RESETCONTENT:
        model_->Clear();
        selected_ = caret_ = -1;
        top_ = 0;
        scrollPending_ = false;
        return LB_OKAY;
    case LB_GETCOUNT:
        return Count();
    case LB_SETCURSEL:
        SelectRow(index, true);
        if (!model_->Valid(index))
            return LB_ERR;
        // A program reads the text it selects, as GetSelString does: start
        // bringing it in while the messages before the read go by.
        entries[index].text.Prefetch();
        return index;
    case LB_GETCURSEL: {
        const int row = SelectedRow();
        return row >= 0 ? row : LB_ERR;
    }
    case LB_GETSEL:
        return model_->Valid(index) ? (SelectedRow() == index ? 1 : 0) : LB_ERR;
    case LB_SETSEL: // multiple-selection boxes only
        return LB_ERR;
    case LB_GETTEXT: {
        char *buffer = reinterpret_cast<char *>(lParam);
        if (!model_->Valid(index) || !buffer)
            return LB_ERR;
        const user::ListText &text = entries[index].text;
        std::memcpy(buffer, text.CStr(), text.Size() + 1);
        // Should the program add it to a box again, the entries share it.
        text.RememberCopiedOut();
        return static_cast<LRESULT>(text.Size());
    }
    case LB_GETTEXTBOUNDED: {
        const auto *into = reinterpret_cast<const LBTEXTBUFFER *>(lParam);
        if (!model_->Valid(index) || !into)
            return LB_ERR;
        const user::ListText &text = entries[index].text;
        if (into->text && text.Size() < into->size) {
            std::memcpy(into->text, text.CStr(), text.Size() + 1);
            text.RememberCopiedOut();
        }
        return static_cast<LRESULT>(text.Size());
    }
    case LB_GETTEXTS: {
        auto *texts = reinterpret_cast<std::vector<std::string> *>(lParam);
        if (!texts)
            return LB_ERR;
        texts->clear();
        texts->reserve(entries.size());
        entries.ForEach([texts](std::size_t, const ListBoxModel::Entry &entry) {
            texts->emplace_back(entry.text.View());
        });
        return Count();
    }
    case LB_GETTEXTLEN:
        return model_->Valid(index) ? static_cast<LRESULT>(entries[index].text.Size()) : LB_ERR;
    case LB_GETITEMDATA:
        return model_->Valid(index) ? entries[index].data : LB_ERR;
    case LB_SETITEMDATA:
        if (!model_->Valid(index))
            return LB_ERR;
        model_->Entries()[index].data = lParam;
        return LB_OKAY;
    case LB_FINDSTRING: {
        if (!TextArg(lParam))
            return LB_ERR;
        const int row = FindPrefix(index, TextArg(lParam));
        return row >= 0 ? row : LB_ERR;
    }
    case LB_SELECTSTRING: {
        if (!TextArg(lParam))
            return LB_ERR;
        const int row = FindPrefix(index, TextArg(lParam));
        if (row < 0)
            return LB_ERR;
        SelectRow(row, true);
        return row;
    }
    case LB_GETTOPINDEX:
        return TopIndex();
    case LB_SETTOPINDEX:
        if (!model_->Valid(index))
            return LB_ERR;
        SetTopIndex(index);
        return LB_OKAY;
    case LB_DIR:
        return AddDirectory(static_cast<UINT>(wParam), TextArg(lParam));
    default:
        return LB_ERR;
    }
}
