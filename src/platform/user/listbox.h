// The list box control of the window layer (layer-private).  The entries live
// in one vector behind a flat model, so a box of 100,000 file names fills,
// sorts and scrolls at once.
#pragma once

#include "platform/user/list_entries.h"
#include "platform/user/user.h"

#include <QListView>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class ListBoxModel;
class ListEntryDelegate;
class QAccessibleInterface;

// Order of the entries of a sorted box: lstrcmpi's order (the user's
// collation), ties broken by the plain bytes, so the order is total.
// Negative, zero or positive like strcmp.
int CompareListBoxText(std::string_view a, std::string_view b);

// Makes the accessible object of a ListBoxWidget (listbox_accessible.cpp).
QAccessibleInterface *ListBoxAccessibleFactory(const QString &className, QObject *object);

class ListBoxWidget : public QListView
{
    Q_OBJECT

public:
    // style: LBS_SORT, LBS_NOTIFY, WS_VSCROLL, WS_HSCROLL, WS_BORDER.
    ListBoxWidget(QWidget *parent, DWORD style);
    ~ListBoxWidget() override;

    // Handles the LB_* messages with Windows 3.1 semantics and returns the
    // message's result; LB_ERR for any other message.
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam);

    // LBN_SELCHANGE or LBN_DBLCLK, when the user changed the selection or
    // double-clicked an entry, and only with LBS_NOTIFY; never for the
    // program's own LB_* calls.  It may send the box messages but must not
    // delete the widget (deleteLater is fine).
    std::function<void(WORD code)> notify;

    // The height a box given this height takes: without LBS_NOINTEGRALHEIGHT,
    // a whole number of entries and the frame, so no entry shows cut.
    int WholeEntriesHeight(int height) const;

    // What the box draws for an entry (its middle elided where it is wider
    // than the box) and the entry's tooltip (the whole entry, where elided).
    std::string ShownText(int row);
    std::string ToolTip(int row);

    // What a user does, for the layer's test hooks; a bad index does nothing.
    void UserSelect(int index);
    void UserDoubleClick(int index);

    // The entries, the selected one and the caret (-1 for none), also while
    // the box is not shown.
    int Count() const;
    int SelectedRow() const;
    int CaretRow() const;

    // True when this box's entry and the other's keep one copy of their text.
    bool SharesTextForTest(int row, const ListBoxWidget &other, int otherRow) const;
    // How many entries the box has measured for its widest so far.
    long EntriesMeasuredForTest() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void keyboardSearch(const QString &search) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex &index,
                                                         const QEvent *event) const override;

private:
    int TopIndex();
    void SetTopIndex(int row);
    void ScrollTop(int row);
    // Selects a row (or nothing, for -1) without telling anyone.
    void SelectRow(int row, bool scroll);
    // Brings the caret into view if a selection made while hidden asked to.
    void ScrollToCaret();
    // While the box is not shown its view hears of no change: Detach before a
    // change, Attach whenever the view is needed (shown, scrolled, used).
    void Detach();
    void Attach();
    // Keep the selection and caret of a detached box on their entries.
    void EntriesInserted(int row, int count);
    void EntryRemoved(int row, int keptSelection);
    int FindPrefix(int start, std::string_view prefix) const;
    LRESULT AddOne(const char *text);
    LRESULT InsertOne(int index, const char *text);
    // Adds count entries in one model change, the i-th with the text
    // textOf(i), which a sorted box gives in its order; returns the final
    // index of the last of them, or LB_ERR when there were none.
    template <typename TextOf> LRESULT AddMany(std::size_t count, TextOf textOf);
    void AddCopies(const std::vector<std::string> &texts);
    // The texts added while the box was not shown, into their places.
    void SortInPending();
    LRESULT AddDirectory(UINT attributes, const char *pattern);

    // Runs a user's action and tells about the selection change it made; only
    // the outermost action tells (Qt's handlers call one another).
    template <typename Action> void AsUser(Action &&action);
    void Notify(WORD code);

    // An entry's view option where the box shows it now.
    QStyleOptionViewItem EntryOption(int row);

    DWORD style_;
    ListBoxModel *model_;
    ListEntryDelegate *delegate_;
    bool scrollPending_ = false;
    // While detached: the selected entry, the caret and the top entry.
    bool detached_ = false;
    int selected_ = -1;
    int caret_ = -1;
    int top_ = 0;
    int userDepth_ = 0;
    bool doubleClicked_ = false;
    // Texts a sorted box was given in bulk while not shown, in no order yet;
    // empty whenever anything else reads or changes the box.
    std::vector<user::ListText> pending_;
};
