// The entries of a list box as the view sees them (layer-private): one
// vector behind a flat model, quiet while the box is detached.
#pragma once

#include "platform/user/list_entries.h"

#include <QAbstractListModel>

#include <utility>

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
