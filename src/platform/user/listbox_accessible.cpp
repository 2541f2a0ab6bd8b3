// The list box as assistive technology sees it: a list whose children are its
// entries.  The toolkit's own item-view interface calls the caret's entry
// focused even while another control has the focus; here an entry is focused
// only while its box has the focus, so one object at a time holds it.
#include "platform/user/listbox.h"

#include <QAccessibleWidget>
#include <QPointer>

#include <map>
#include <vector>

namespace
{

// Holds only the box and a row number, no copy of the text, so each query reads the model as it is
// at that moment.
class ListEntryAccessible : public QAccessibleInterface
{
public:
    ListEntryAccessible(ListBoxWidget *box, int row) : box_(box), row_(row) {}

    // Turns false once the box is destroyed or the row lies past the end. A negative row isn't
    // tested here; ListBoxAccessible::child() never creates one.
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
        // visualRect() answers in viewport coordinates, while assistive technology expects screen
        // ones. An entry at (0, 40) in a viewport whose corner is at (300, 200) on the screen is
        // reported at (300, 240).
        const QRect shown = box_->visualRect(box_->model()->index(row_, 0));
        return shown.translated(box_->viewport()->mapToGlobal(QPoint(0, 0)));
    }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        // Everything below dereferences box_, so an entry whose box has gone must leave here.
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        state.selectable = true;
        state.focusable = true;
        state.selected = box_->SelectedRow() == row_;
        state.focused = box_->hasFocus() && box_->CaretRow() == row_;
        // Empty when the box is hidden. The rectangle isn't clipped, so an entry scrolled out of
        // sight can still have one; the intersection with the viewport catches that.
        const QRect inView = rect();
        state.invisible = inView.isEmpty() ||
                          !inView.intersects(QRect(box_->viewport()->mapToGlobal(QPoint(0, 0)),
                                                   box_->viewport()->size()));
        return state;
    }

private:
    // Becomes null by itself when the widget is destroyed, which the checks above rely on.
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
        // The connections belong to the box, which can outlive this object, and their lambda
        // captures this; left connected, a later model change would call into freed memory.
        for (const QMetaObject::Connection &change : changes_)
            QObject::disconnect(change);
        ForgetEntries();
    }

    int childCount() const override { return Box()->Count(); }

    QAccessibleInterface *child(int index) const override
    {
        if (index < 0 || index >= childCount())
            return nullptr;
        // A new row starts with id 0, which Qt never gives out, so 0 means not yet registered. The
        // bounds check comes first because this lookup inserts.
        auto &id = entries_[index];
        if (!id)
            id = QAccessible::registerAccessibleInterface(new ListEntryAccessible(Box(), index));
        return QAccessible::accessibleInterface(id);
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        // Compares pointers, which works because child() returns the same object for a row until
        // ForgetEntries().
        for (const auto &[row, id] : entries_)
            if (QAccessible::accessibleInterface(id) == child)
                return row;
        return -1;
    }

    QAccessibleInterface *childAt(int x, int y) const override
    {
        ListBoxWidget *box = Box();
        // A point below the last entry gives an invalid index, hence no child.
        const QModelIndex at = box->indexAt(box->viewport()->mapFromGlobal(QPoint(x, y)));
        return at.isValid() ? child(at.row()) : nullptr;
    }

private:
    ListBoxWidget *Box() const { return static_cast<ListBoxWidget *>(widget()); }

    void ForgetEntries()
    {
        // Deletes the object along with its id, so pointers handed out earlier dangle afterwards.
        for (const auto &[row, id] : entries_)
            QAccessible::deleteAccessibleInterface(id);
        entries_.clear();
    }

    // Filled on demand by the const child(): a box of 100,000 entries asked for three holds three.
    mutable std::map<int, QAccessible::Id> entries_;
    std::vector<QMetaObject::Connection> changes_;
};

} // namespace

QAccessibleInterface *ListBoxAccessibleFactory(const QString &className, QObject *object)
{
    // The static_cast below checks nothing, so the class name has to be matched first.
    if (className != QLatin1String("ListBoxWidget") || !object || !object->isWidgetType())
        return nullptr;
    return new ListBoxAccessible(static_cast<ListBoxWidget *>(object));
}
