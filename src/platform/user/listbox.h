// List box control (placeholder until the full control lands).
#pragma once

#include "platform/user/user.h"

#include <QListView>
#include <QStringListModel>

#include <functional>

class ListBoxWidget : public QListView
{
public:
    ListBoxWidget(QWidget *parent, DWORD style);
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam);
    std::function<void(WORD code)> notify;
    void UserSelect(int index);
    void UserDoubleClick(int index);

private:
    struct Item {
        std::string text;
        LPARAM data = 0;
    };
    std::vector<Item> items_;
    QStringListModel model_;
    DWORD style_;
    void Sync();
};
