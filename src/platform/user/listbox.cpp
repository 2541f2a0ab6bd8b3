// The list box control: its state, its view kept apart while hidden, and what
// the user does.  Its messages are in listbox_messages.cpp, its drawing in
// listbox_delegate.h, its accessibility in listbox_accessible.cpp.
#include "platform/user/listbox.h"

#include "platform/user/listbox_delegate.h"
#include "platform/user/listbox_model.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QScrollBar>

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
    SortInPending();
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
    SortInPending();
    if (!model_->Valid(index))
        return;
    AsUser([&] { SelectRow(index, true); });
}

void ListBoxWidget::UserDoubleClick(int index)
{
    SortInPending();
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
