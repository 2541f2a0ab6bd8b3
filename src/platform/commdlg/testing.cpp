// The tests' drivers of the file dialogs: they read what a dialog shows and
// act on it as a user would.  Test code only: nothing installed holds them.
#include "platform/commdlg/testing.h"

#include "platform/commdlg/internal.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTreeView>

#include <algorithm>

namespace commdlg
{

bool IsFileDialog(HWND dialog)
{
    return FindFileDialog(dialog) != nullptr;
}

FileDialogView Inspect(HWND dialog)
{
    FileDialogView view;
    FileDialog *d = FindFileDialog(dialog);
    if (!d)
        return view;
    view.title = d->windowTitle().toStdString();
    view.directory = QFile::encodeName(d->directory().absolutePath()).toStdString();
    if (QLineEdit *edit = d->NameBox())
        view.name = QFile::encodeName(edit->text()).toStdString();
    // As the type list shows them.
    if (auto *combo = d->findChild<QComboBox *>("fileTypeCombo"))
        for (int i = 0; i < combo->count(); ++i)
            view.filters.push_back(combo->itemText(i).toStdString());
    view.filterIndex = d->Pairs.empty() ? 0 : d->ChosenIndex() + 1;
    view.save = d->Save;
    view.help = d->HelpButton && d->HelpButton->isVisible();
    return view;
}

bool ChooseFilter(HWND dialog, int index)
{
    FileDialog *d = FindFileDialog(dialog);
    if (!d || index < 1 || index > d->Filters.size())
        return false;
    d->selectNameFilter(d->Filters[index - 1]);
    return true;
}

bool TypeName(HWND dialog, const std::string &name)
{
    FileDialog *d = FindFileDialog(dialog);
    QLineEdit *edit = d ? d->NameBox() : nullptr;
    if (!edit)
        return false;
    // What was picked in the list gives way to the typed name, as it does
    // when the user types.
    d->ClearListChoice();
    edit->setFocus(Qt::OtherFocusReason);
    edit->setText(QFile::decodeName(name.c_str()));
    // Without the keyboard focus (no active window) the dialog writes what
    // it picked in the list over the box; a user's box keeps what was typed.
    if (edit->text() != QFile::decodeName(name.c_str())) {
        const QSignalBlocker quiet(edit);
        edit->setText(QFile::decodeName(name.c_str()));
    }
    return true;
}

bool Press(HWND dialog, int id)
{
    FileDialog *d = FindFileDialog(dialog);
    auto *box = d ? d->findChild<QDialogButtonBox *>("buttonBox") : nullptr;
    if (!box)
        return false;
    QAbstractButton *button = nullptr;
    if (id == IDOK)
        button = box->button(d->Save ? QDialogButtonBox::Save : QDialogButtonBox::Open);
    else if (id == IDCANCEL)
        button = box->button(QDialogButtonBox::Cancel);
    else if (id == pshHelp)
        button = d->HelpButton;
    if (!button || !button->isEnabled())
        return false;
    button->click();
    return true;
}

DetailView Details(HWND dialog)
{
    DetailView view;
    FileDialog *d = FindFileDialog(dialog);
    auto *tree = d ? d->findChild<QTreeView *>("treeView") : nullptr;
    if (!tree)
        return view;
    // The rows shown are measured once laid out.
    tree->doItemsLayout();
    QHeaderView *header = tree->header();
    for (int column = 0; column < header->count(); ++column) {
        if (header->isSectionHidden(column))
            continue;
        view.columns.push_back(
            {header->model()->headerData(column, Qt::Horizontal).toString().toStdString(),
             header->sectionSize(column), header->sectionSizeHint(column),
             static_cast<const QAbstractItemView *>(tree)->sizeHintForColumn(column)});
    }
    view.viewportWidth = tree->viewport()->width();
    return view;
}

bool PressHelpKey(HWND dialog)
{
    FileDialog *d = FindFileDialog(dialog);
    if (!d)
        return false;
    QWidget *target = d->focusWidget() ? d->focusWidget() : d;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_F1, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &press);
    QCoreApplication::sendEvent(target, &release);
    return true;
}

namespace
{

// The model reads the folder on a thread of its own and says when done.
void WaitUntilRead(FileDialog *d)
{
    const QString dir = d->directory().absolutePath();
    QDeadlineTimer deadline(30000);
    while (!d->Loaded.contains(dir) && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // A new filter is applied on the model's next turn of the loop.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// The names the list shows, in its order.
std::vector<std::string> NamesInListOrder(FileDialog *d)
{
    std::vector<std::string> rows;
    auto *tree = d->findChild<QTreeView *>("treeView");
    if (!tree || !tree->model())
        return rows;
    WaitUntilRead(d);
    const QAbstractItemModel *shown = tree->model();
    for (int i = 0; i < shown->rowCount(tree->rootIndex()); ++i) {
        const QModelIndex row = shown->index(i, 0, tree->rootIndex());
        rows.push_back(
            QFile::encodeName(row.data(QFileSystemModel::FileNameRole).toString()).toStdString());
    }
    return rows;
}

} // namespace

std::vector<std::string> ListedNames(HWND dialog)
{
    std::vector<std::string> names;
    FileDialog *d = FindFileDialog(dialog);
    auto *model = d ? d->findChild<QFileSystemModel *>() : nullptr;
    if (!model)
        return names;
    const QString dir = d->directory().absolutePath();
    WaitUntilRead(d);
    const QModelIndex root = model->index(dir);
    for (int i = 0; i < model->rowCount(root); ++i) {
        const QModelIndex entry = model->index(i, 0, root);
        // What the proxy leaves out is not listed.
        if (d->Programs && !d->Programs->mapFromSource(entry).isValid())
            continue;
        names.push_back(QFile::encodeName(model->fileName(entry)).toStdString());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> ShownNames(HWND dialog)
{
    FileDialog *d = FindFileDialog(dialog);
    return d ? NamesInListOrder(d) : std::vector<std::string>{};
}

} // namespace commdlg
