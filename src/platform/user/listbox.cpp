#include "platform/user/listbox.h"

ListBoxWidget::ListBoxWidget(QWidget *parent, DWORD style) : QListView(parent), style_(style)
{
    setModel(&model_);
    setEditTriggers(NoEditTriggers);
}

void ListBoxWidget::Sync()
{
    QStringList l;
    for (auto &i : items_)
        l << QString::fromStdString(i.text);
    model_.setStringList(l);
}

LRESULT ListBoxWidget::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    int idx = static_cast<int>(static_cast<std::intptr_t>(wParam));
    switch (msg) {
    case LB_ADDSTRING:
        items_.push_back({reinterpret_cast<const char *>(lParam), 0});
        Sync();
        return static_cast<LRESULT>(items_.size() - 1);
    case LB_GETCOUNT:
        return static_cast<LRESULT>(items_.size());
    case LB_RESETCONTENT:
        items_.clear();
        Sync();
        return 0;
    case LB_GETCURSEL:
        return currentIndex().isValid() ? currentIndex().row() : LB_ERR;
    case LB_SETCURSEL:
        if (idx < 0 || idx >= int(items_.size())) {
            setCurrentIndex({});
            return LB_ERR;
        }
        setCurrentIndex(model_.index(idx));
        return idx;
    default:
        return LB_ERR;
    }
}

void ListBoxWidget::UserSelect(int index)
{
    setCurrentIndex(model_.index(index));
}
void ListBoxWidget::UserDoubleClick(int index)
{
    setCurrentIndex(model_.index(index));
}
