#include "platform/user/listbox.h"

#include "platform/kernel/file_find.h"
#include "platform/kernel/text.h"
#include "platform/user/internal.h"
#include "platform/user/list_entries.h"

#include <QAbstractListModel>
#include <QAccessibleWidget>
#include <QApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QToolTip>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <map>
#include <optional>

namespace
{

bool LessText(std::string_view a, std::string_view b)
{
    return CompareListBoxText(a, b) < 0;
}

// The place of text in a sorted box: after the entries equal to it.  An
// object, not a function, so the search inlines it.
struct SortsBefore {
    bool operator()(std::string_view text, const user::ListEntry &entry) const
    {
        return LessText(text, entry.text.View());
    }
};

// Sorts texts into a sorted box's order.  Each is given a key, its first
// eight folded bytes after the beginning that all of them share, so most
// comparisons are of two numbers in one array rather than of two texts
// elsewhere in memory; only equal keys compare the texts.
void SortTexts(std::vector<user::ListText> &texts)
{
    if (texts.size() < 2)
        return;
    const std::string_view first = texts.front().View();
    std::size_t shared = first.size();
    for (const user::ListText &text : texts) {
        const std::string_view view = text.View();
        const std::size_t n = std::min(shared, view.size());
        shared = static_cast<std::size_t>(
            std::mismatch(first.begin(), first.begin() + static_cast<std::ptrdiff_t>(n),
                          view.begin())
                .first -
            first.begin());
        if (shared == 0)
            break;
    }
    struct Keyed {
        // Big-endian, padded with zero bytes: a shorter text sorts first, as
        // no text holds a zero byte.
        std::uint64_t key;
        std::size_t index;
    };
    std::vector<Keyed> keyed(texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const std::string_view rest = texts[i].View().substr(shared);
        std::uint64_t key = 0;
        for (std::size_t j = 0; j < 8; ++j)
            key = key << 8 |
                  (j < rest.size() ? kernel::FoldAscii(static_cast<unsigned char>(rest[j])) : 0u);
        keyed[i] = {key, i};
    }
    std::sort(keyed.begin(), keyed.end(), [&texts](const Keyed &a, const Keyed &b) {
        if (a.key != b.key)
            return a.key < b.key;
        return LessText(texts[a.index].View(), texts[b.index].View());
    });
    std::vector<user::ListText> sorted;
    sorted.reserve(texts.size());
    for (const Keyed &k : keyed)
        sorted.push_back(std::move(texts[k.index]));
    texts.swap(sorted);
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
    // Equal bytes fold equally: a sorted box compares names that share a
    // long beginning (a folder's path, a common word), so skip it eight bytes
    // at a time before folding byte by byte.
    const std::size_t n = std::min(a.size(), b.size());
    std::size_t same = 0;
    for (; same + 8 <= n; same += 8) {
        std::uint64_t wordA;
        std::uint64_t wordB;
        std::memcpy(&wordA, a.data() + same, 8);
        std::memcpy(&wordB, b.data() + same, 8);
        if (wordA != wordB)
            break;
    }
    const int folded = kernel::CompareNoCase(a.substr(same), b.substr(same));
    return folded != 0 ? folded : a.compare(b);
}

// ---------------------------------------------------------------------------

class ListBoxModel : public QAbstractListModel
{
public:
    using Entry = user::ListEntry;

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(entries_.size());
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != Qt::DisplayRole || !Valid(index.row()))
            return {};
        const std::string_view text = entries_[index.row()].text.View();
        return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    }

    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        if (!Valid(index.row()))
            return Qt::NoItemFlags;
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    }

    bool Valid(int row) const { return row >= 0 && row < static_cast<int>(entries_.size()); }
    const user::ListEntries &Entries() const { return entries_; }
    user::ListEntries &Entries() { return entries_; }
    // Bumped on every change of the texts, for the widest-entry cache.
    unsigned Revision() const { return revision_; }

    // While quiet the views hear of no change; Announce tells them all at
    // once, as a reset.
    void SetQuiet(bool quiet) { quiet_ = quiet; }
    void Announce()
    {
        beginResetModel();
        endResetModel();
    }

    void Insert(int row, user::ListText text)
    {
        if (!quiet_)
            beginInsertRows(QModelIndex(), row, row);
        entries_.Insert(static_cast<std::size_t>(row), Entry{std::move(text), 0});
        ++revision_;
        if (!quiet_)
            endInsertRows();
    }

    // count entries at the end, the i-th made by make(i).
    template <typename Make> void AppendMade(std::size_t count, Make make)
    {
        if (count == 0)
            return;
        const int first = static_cast<int>(entries_.size());
        if (!quiet_)
            beginInsertRows(QModelIndex(), first, first + static_cast<int>(count) - 1);
        entries_.AppendMade(count, std::move(make));
        ++revision_;
        if (!quiet_)
            endInsertRows();
    }

    // count entries instead of those there were, the i-th made by make(i).
    template <typename Make> void ReplaceMade(std::size_t count, Make make)
    {
        if (!quiet_)
            beginResetModel();
        entries_.Assign({});
        entries_.AppendMade(count, std::move(make));
        ++revision_;
        if (!quiet_)
            endResetModel();
    }

    void Clear()
    {
        ReplaceMade(0, [](std::size_t) { return Entry{}; });
    }

    void Remove(int row)
    {
        if (!quiet_)
            beginRemoveRows(QModelIndex(), row, row);
        entries_.Erase(static_cast<std::size_t>(row));
        ++revision_;
        if (!quiet_)
            endRemoveRows();
    }

private:
    user::ListEntries entries_;
    unsigned revision_ = 0;
    bool quiet_ = false;
};

namespace
{

} // namespace

// Draws an entry wider than its box with its middle elided, so the end (a
// file name) stays in sight, and shows the whole entry as its tooltip; the
// model, LB_GETTEXT and the accessible name keep the whole text.
//
// With uniform item sizes the view measures one sample entry (its last) for
// all.  A horizontally scrolled box measures its widest entry instead, or the
// scroll bar stops short of the long names (and nothing is elided there);
// any other box gives each entry its own width.
class ListEntryDelegate : public QStyledItemDelegate
{
public:
    ListEntryDelegate(const ListBoxModel *model, bool measureWidest, QObject *parent)
        : QStyledItemDelegate(parent), model_(model), measureWidest_(measureWidest)
    {
        if (!measureWidest_)
            return;
        // Entries added or removed one at a time are measured one at a time.
        connect(model_, &QAbstractItemModel::rowsInserted, this,
                [this](const QModelIndex &, int first, int last) { EntriesAdded(first, last); });
        connect(model_, &QAbstractItemModel::rowsRemoved, this,
                [this](const QModelIndex &, int first, int last) { EntriesRemoved(first, last); });
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        if (!measureWidest_) {
            // As wide as the box: a long entry is elided, never cut by the
            // box's edge.
            const QSize size = QStyledItemDelegate::sizeHint(option, index);
            return {1, size.height()};
        }
        const int widest = WidestRow(option.font);
        return QStyledItemDelegate::sizeHint(option, widest >= 0 ? model_->index(widest) : index);
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        opt.text = Elided(opt);
        opt.textElideMode = Qt::ElideNone; // cut once, where we chose
        const QWidget *widget = option.widget;
        QStyle *style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
    }

    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override
    {
        if (event->type() != QEvent::ToolTip)
            return QStyledItemDelegate::helpEvent(event, view, option, index);
        const QString tip = ToolTip(option, index);
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(event->globalPos(), tip, view, option.rect);
        return true;
    }

    // The text drawn for an entry in this option's rectangle.
    QString ShownText(const QStyleOptionViewItem &option, const QModelIndex &index) const
    {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        return Elided(opt);
    }

    // The whole entry where it is shown elided; empty otherwise.
    QString ToolTip(const QStyleOptionViewItem &option, const QModelIndex &index) const
    {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        return Elided(opt) == opt.text ? QString() : opt.text;
    }

    // How many entries were measured for the widest, for the tests.
    long EntriesMeasured() const { return measured_; }

private:
    // An option filled for its entry: its text as it fits.
    static QString Elided(const QStyleOptionViewItem &filled)
    {
        if (filled.textElideMode == Qt::ElideNone)
            return filled.text;
        const QWidget *widget = filled.widget;
        QStyle *style = widget ? widget->style() : QApplication::style();
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
        const int width =
            style->subElementRect(QStyle::SE_ItemViewItemText, &filled, widget).width() -
            2 * margin;
        return user::ElideMiddleKeepingEnd(filled.fontMetrics, filled.text, width);
    }

    // Sums per-character advances for ASCII texts (a table lookup per byte, so
    // 100,000 names cost a few milliseconds); other texts are measured whole.
    qreal Width(std::string_view text) const
    {
        ++measured_;
        qreal width = 0;
        for (unsigned char c : text) {
            if (c >= 128)
                return metrics_->horizontalAdvance(
                    QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
            width += advance_[c];
        }
        return width;
    }

    // The first of the widest entries, or -1 for none.  Kept from one change
    // to the next while the changes are heard one by one (EntriesAdded,
    // EntriesRemoved); else, or in another font, every entry is measured.
    int WidestRow(const QFont &font) const
    {
        if (cachedRevision_ == model_->Revision() && metrics_ && cachedFont_ == font)
            return cachedRow_;
        metrics_.emplace(font);
        for (int c = 0; c < 128; ++c)
            advance_[c] = c < 32 ? 0 : metrics_->horizontalAdvance(QChar(c));
        cachedFont_ = font;
        cachedRow_ = -1;
        cachedWidth_ = -1;
        model_->Entries().ForEach([&](std::size_t row, const ListBoxModel::Entry &entry) {
            const qreal width = Width(entry.text.View());
            if (width > cachedWidth_) {
                cachedWidth_ = width;
                cachedRow_ = static_cast<int>(row);
            }
        });
        cachedRevision_ = model_->Revision();
        return cachedRow_;
    }

    // True when the kept widest entry was right before this one change.
    bool KeptUpToThisChange() const
    {
        return metrics_ && cachedRevision_ + 1 == model_->Revision();
    }

    void EntriesAdded(int first, int last)
    {
        if (!KeptUpToThisChange())
            return;
        if (cachedRow_ >= first)
            cachedRow_ += last - first + 1;
        const auto &entries = model_->Entries();
        for (int row = first; row <= last; ++row) {
            const qreal width = Width(entries[static_cast<std::size_t>(row)].text.View());
            if (width > cachedWidth_ || (width == cachedWidth_ && row < cachedRow_)) {
                cachedWidth_ = width;
                cachedRow_ = row;
            }
        }
        cachedRevision_ = model_->Revision();
    }

    void EntriesRemoved(int first, int last)
    {
        if (!KeptUpToThisChange())
            return;
        if (cachedRow_ >= first && cachedRow_ <= last)
            return; // the widest went: the next use measures them all
        if (cachedRow_ > last)
            cachedRow_ -= last - first + 1;
        cachedRevision_ = model_->Revision();
    }

    const ListBoxModel *model_;
    bool measureWidest_;
    mutable unsigned cachedRevision_ = ~0u;
    mutable QFont cachedFont_;
    mutable std::optional<QFontMetricsF> metrics_;
    mutable qreal advance_[128] = {};
    mutable int cachedRow_ = -1;
    mutable qreal cachedWidth_ = -1;
    mutable long measured_ = 0;
};

// ---------------------------------------------------------------------------
// The box as assistive technology sees it: a list whose children are its
// entries.  The toolkit's own item-view interface calls the caret's entry
// focused even while another control has the focus; here an entry is focused
// only while its box has the focus, so one object at a time holds it.

namespace
{

class ListEntryAccessible : public QAccessibleInterface
{
public:
    ListEntryAccessible(ListBoxWidget *box, int row) : box_(box), row_(row) {}

    bool isValid() const override { return box_ && row_ < box_->Count(); }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return box_ ? box_->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override
    {
        return box_ ? QAccessible::queryAccessibleInterface(box_.data()) : nullptr;
    }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessible::Role role() const override { return QAccessible::ListItem; }

    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Name || !isValid())
            return {};
        return box_->model()->index(row_, 0).data(Qt::DisplayRole).toString();
    }
    void setText(QAccessible::Text, const QString &) override {}

    QRect rect() const override
    {
        if (!isValid() || !box_->isVisible())
            return {};
        const QRect shown = box_->visualRect(box_->model()->index(row_, 0));
        return shown.translated(box_->viewport()->mapToGlobal(QPoint(0, 0)));
    }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        state.selectable = true;
        state.focusable = true;
        state.selected = box_->SelectedRow() == row_;
        state.focused = box_->hasFocus() && box_->CaretRow() == row_;
        const QRect inView = rect();
        state.invisible = inView.isEmpty() ||
                          !inView.intersects(QRect(box_->viewport()->mapToGlobal(QPoint(0, 0)),
                                                   box_->viewport()->size()));
        return state;
    }

private:
    QPointer<ListBoxWidget> box_;
    int row_;
};

class ListBoxAccessible : public QAccessibleWidget
{
public:
    explicit ListBoxAccessible(ListBoxWidget *box) : QAccessibleWidget(box, QAccessible::List)
    {
        // An entry's object stands for a row: when the rows change, new
        // objects, so that nobody holds on to what a row said before.
        QAbstractItemModel *model = box->model();
        const auto forget = [this] { ForgetEntries(); };
        changes_ = {
            QObject::connect(model, &QAbstractItemModel::modelReset, box, forget),
            QObject::connect(model, &QAbstractItemModel::rowsInserted, box, forget),
            QObject::connect(model, &QAbstractItemModel::rowsRemoved, box, forget),
            QObject::connect(model, &QAbstractItemModel::dataChanged, box, forget),
        };
    }

    ~ListBoxAccessible() override
    {
        for (const QMetaObject::Connection &change : changes_)
            QObject::disconnect(change);
        ForgetEntries();
    }

    int childCount() const override { return Box()->Count(); }

    QAccessibleInterface *child(int index) const override
    {
        if (index < 0 || index >= childCount())
            return nullptr;
        auto &id = entries_[index];
        if (!id)
            id = QAccessible::registerAccessibleInterface(new ListEntryAccessible(Box(), index));
        return QAccessible::accessibleInterface(id);
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        for (const auto &[row, id] : entries_)
            if (QAccessible::accessibleInterface(id) == child)
                return row;
        return -1;
    }

    QAccessibleInterface *childAt(int x, int y) const override
    {
        ListBoxWidget *box = Box();
        const QModelIndex at = box->indexAt(box->viewport()->mapFromGlobal(QPoint(x, y)));
        return at.isValid() ? child(at.row()) : nullptr;
    }

private:
    ListBoxWidget *Box() const { return static_cast<ListBoxWidget *>(widget()); }

    void ForgetEntries()
    {
        for (const auto &[row, id] : entries_)
            QAccessible::deleteAccessibleInterface(id);
        entries_.clear();
    }

    mutable std::map<int, QAccessible::Id> entries_;
    std::vector<QMetaObject::Connection> changes_;
};

QAccessibleInterface *ListBoxAccessibleFactory(const QString &className, QObject *object)
{
    if (className != QLatin1String("ListBoxWidget") || !object || !object->isWidgetType())
        return nullptr;
    return new ListBoxAccessible(static_cast<ListBoxWidget *>(object));
}

} // namespace

ListBoxWidget::ListBoxWidget(QWidget *parent, DWORD style)
    : QListView(parent), style_(style), model_(new ListBoxModel(this))
{
    static const bool accessibleAsBox = [] {
        QAccessible::installFactory(ListBoxAccessibleFactory);
        return true;
    }();
    Q_UNUSED(accessibleAsBox);
    setModel(model_);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformItemSizes(true);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollBarPolicy((style & WS_VSCROLL) ? Qt::ScrollBarAsNeeded
                                                    : Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy((style & WS_HSCROLL) ? Qt::ScrollBarAsNeeded
                                                      : Qt::ScrollBarAlwaysOff);
    delegate_ = new ListEntryDelegate(model_, style & WS_HSCROLL, this);
    setItemDelegate(delegate_);
    setTextElideMode((style & WS_HSCROLL) ? Qt::ElideNone : Qt::ElideMiddle);
    if (!(style & WS_BORDER))
        setFrameShape(QFrame::NoFrame);
    connect(this, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex &index) { doubleClicked_ = index.isValid(); });
}

ListBoxWidget::~ListBoxWidget() = default;

QStyleOptionViewItem ListBoxWidget::EntryOption(int row)
{
    Attach();
    executeDelayedItemsLayout();
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualRect(model_->index(row));
    return option;
}

std::string ListBoxWidget::ShownText(int row)
{
    if (!model_->Valid(row))
        return {};
    return delegate_->ShownText(EntryOption(row), model_->index(row)).toStdString();
}

std::string ListBoxWidget::ToolTip(int row)
{
    if (!model_->Valid(row))
        return {};
    return delegate_->ToolTip(EntryOption(row), model_->index(row)).toStdString();
}

int ListBoxWidget::WholeEntriesHeight(int height) const
{
    if (style_ & LBS_NOINTEGRALHEIGHT)
        return height;
    // An entry's height as the delegate measures a line of text.
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.features |= QStyleOptionViewItem::HasDisplay;
    option.text = QStringLiteral("Xg");
    const int entry =
        style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), this).height();
    const int frame = 2 * frameWidth();
    const int entries = entry > 0 ? (height - frame) / entry : 0;
    return entries >= 1 ? entries * entry + frame : height;
}

bool ListBoxWidget::SharesTextForTest(int row, const ListBoxWidget &other, int otherRow) const
{
    return model_->Valid(row) && other.model_->Valid(otherRow) &&
           model_->Entries()[static_cast<std::size_t>(row)].text.SharesBytesWith(
               other.model_->Entries()[static_cast<std::size_t>(otherRow)].text);
}

long ListBoxWidget::EntriesMeasuredForTest() const
{
    return delegate_->EntriesMeasured();
}

int ListBoxWidget::Count() const
{
    return model_->rowCount();
}

int ListBoxWidget::SelectedRow() const
{
    if (detached_)
        return selected_;
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    return selected.isEmpty() ? -1 : selected.first().row();
}

int ListBoxWidget::CaretRow() const
{
    if (detached_)
        return caret_;
    return currentIndex().isValid() ? currentIndex().row() : -1;
}

void ListBoxWidget::SelectRow(int row, bool scroll)
{
    if (detached_) {
        if (!model_->Valid(row)) {
            selected_ = -1;
            return;
        }
        selected_ = caret_ = row;
        scrollPending_ = scrollPending_ || scroll;
        return;
    }
    if (!model_->Valid(row)) {
        selectionModel()->clearSelection();
        return;
    }
    const QModelIndex index = model_->index(row);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    if (!scroll)
        return;
    if (isVisible())
        scrollTo(index);
    else
        scrollPending_ = true;
}

// A box that is not shown keeps its entries, selection, caret and top to
// itself and tells the view once, when it is shown or the view is needed.
// Otherwise each change while hidden costs the view's bookkeeping, and each
// scroll a layout of every entry and a question to the display: a program
// that takes a hidden sorted box apart entry by entry would be quadratic.
void ListBoxWidget::Detach()
{
    if (detached_ || isVisible())
        return;
    selected_ = SelectedRow();
    caret_ = CaretRow();
    top_ = Count() > 0 ? std::clamp(verticalScrollBar()->value(), 0, Count() - 1) : 0;
    selectionModel()->clear();
    detached_ = true;
    model_->SetQuiet(true);
}

void ListBoxWidget::Attach()
{
    if (!detached_)
        return;
    detached_ = false;
    model_->SetQuiet(false);
    model_->Announce();
    if (model_->Valid(caret_))
        selectionModel()->setCurrentIndex(model_->index(caret_), QItemSelectionModel::NoUpdate);
    if (model_->Valid(selected_))
        selectionModel()->select(model_->index(selected_), QItemSelectionModel::ClearAndSelect);
    if (top_ > 0 && Count() > 0)
        ScrollTop(std::min(top_, Count() - 1));
    ScrollToCaret();
}

void ListBoxWidget::EntriesInserted(int row, int count)
{
    if (!detached_)
        return;
    for (int *at : {&selected_, &caret_})
        if (*at >= row)
            *at += count;
}

void ListBoxWidget::EntryRemoved(int row, int keptSelection)
{
    if (!detached_) {
        if (SelectedRow() != keptSelection)
            SelectRow(keptSelection, false);
        return;
    }
    selected_ = keptSelection;
    // The caret goes to the next entry, or the last when it was the last.
    if (caret_ > row || (caret_ == row && caret_ >= Count()))
        --caret_;
}

void ListBoxWidget::ScrollToCaret()
{
    if (!scrollPending_)
        return;
    scrollPending_ = false;
    if (currentIndex().isValid())
        scrollTo(currentIndex());
}

void ListBoxWidget::showEvent(QShowEvent *event)
{
    Attach();
    QListView::showEvent(event);
    ScrollToCaret();
}

int ListBoxWidget::TopIndex()
{
    if (Count() == 0)
        return 0;
    Attach();
    ScrollToCaret();
    executeDelayedItemsLayout();
    // Per-item scrolling: the scroll bar counts rows.
    return std::clamp(verticalScrollBar()->value(), 0, Count() - 1);
}

void ListBoxWidget::SetTopIndex(int row)
{
    Attach();
    scrollPending_ = false;
    ScrollTop(row);
}

void ListBoxWidget::ScrollTop(int row)
{
    executeDelayedItemsLayout();
    updateGeometries();
    verticalScrollBar()->setValue(row);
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
        row = static_cast<int>(entries.UpperBound(view, SortsBefore()));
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
        const auto before = std::lower_bound(batch.begin(), batch.end(),
                                             old[static_cast<std::size_t>(row)].text.View(),
                                             [](const ListBoxModel::Entry &e, std::string_view t) {
                                                 return LessText(e.text.View(), t);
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
            (k < kept.size() && !LessText(batch[b].text.View(), kept[k].text.View())))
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

    const auto after = model_->Entries().UpperBound(lastNew.View(), SortsBefore());
    return static_cast<int>(after) - 1;
}

// The caller keeps its texts: each is copied once, into the box, or shares
// the bytes of the entry it was read from.
LRESULT ListBoxWidget::AddCopies(const std::vector<std::string> &texts)
{
    if (!(style_ & LBS_SORT))
        return AddMany(texts.size(),
                       [&texts](std::size_t i) { return user::ListText::Of(texts[i]); });
    std::vector<user::ListText> sorted;
    sorted.reserve(texts.size());
    for (const std::string &text : texts)
        sorted.push_back(user::ListText::Of(text));
    SortTexts(sorted);
    return AddMany(sorted.size(), [&sorted](std::size_t i) { return std::move(sorted[i]); });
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
    SortTexts(texts);
    return AddMany(texts.size(), [&texts](std::size_t i) { return std::move(texts[i]); });
}

LRESULT ListBoxWidget::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    const int index = ToIndex(wParam);
    const auto &entries = model_->Entries();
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
        return Count();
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
        return model_->Valid(index) ? index : LB_ERR;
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

// ---------------------------------------------------------------------------
// What the user does

void ListBoxWidget::Notify(WORD code)
{
    if ((style_ & LBS_NOTIFY) && notify)
        notify(code);
}

template <typename Action> void ListBoxWidget::AsUser(Action &&action)
{
    const int before = SelectedRow();
    if (userDepth_++ == 0)
        doubleClicked_ = false;
    action();
    if (--userDepth_ > 0)
        return;
    const bool doubleClicked = doubleClicked_;
    doubleClicked_ = false;
    QPointer<ListBoxWidget> self(this);
    if (SelectedRow() != before)
        Notify(LBN_SELCHANGE);
    if (self && doubleClicked)
        Notify(LBN_DBLCLK);
}

void ListBoxWidget::UserSelect(int index)
{
    if (!model_->Valid(index))
        return;
    AsUser([&] { SelectRow(index, true); });
}

void ListBoxWidget::UserDoubleClick(int index)
{
    if (!model_->Valid(index))
        return;
    AsUser([&] {
        SelectRow(index, true);
        doubleClicked_ = true;
    });
}

void ListBoxWidget::keyPressEvent(QKeyEvent *event)
{
    // The dialog manager presses the default or cancel button for these.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
        event->key() == Qt::Key_Escape) {
        event->ignore();
        return;
    }
    Attach();
    AsUser([&] { QListView::keyPressEvent(event); });
}

void ListBoxWidget::mousePressEvent(QMouseEvent *event)
{
    Attach();
    AsUser([&] { QListView::mousePressEvent(event); });
}

void ListBoxWidget::mouseMoveEvent(QMouseEvent *event)
{
    Attach();
    AsUser([&] { QListView::mouseMoveEvent(event); });
}

void ListBoxWidget::mouseReleaseEvent(QMouseEvent *event)
{
    Attach();
    AsUser([&] { QListView::mouseReleaseEvent(event); });
}

void ListBoxWidget::mouseDoubleClickEvent(QMouseEvent *event)
{
    Attach();
    AsUser([&] { QListView::mouseDoubleClickEvent(event); });
}

// A typed character selects the next entry that begins with it, wrapping, as
// in the original list box; no timed multi-letter search.
void ListBoxWidget::keyboardSearch(const QString &search)
{
    if (search.isEmpty() || !search.at(0).isPrint() || Count() == 0)
        return;
    const QByteArray prefix = search.toUtf8();
    Attach();
    const int start = CaretRow();
    const int row = FindPrefix(start, std::string_view(prefix.constData(), prefix.size()));
    if (row >= 0)
        SelectRow(row, true);
}

// A single-selection list box has no way to deselect with Ctrl.
QItemSelectionModel::SelectionFlags ListBoxWidget::selectionCommand(const QModelIndex &index,
                                                                    const QEvent *event) const
{
    QItemSelectionModel::SelectionFlags flags = QListView::selectionCommand(index, event);
    if (flags & (QItemSelectionModel::Deselect | QItemSelectionModel::Toggle))
        return QItemSelectionModel::ClearAndSelect;
    return flags;
}
