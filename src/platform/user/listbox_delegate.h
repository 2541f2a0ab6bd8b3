// How a list box draws and measures its entries (layer-private).
#pragma once

#include "platform/user/elide.h"
#include "platform/user/listbox_model.h"

#include <QApplication>
#include <QHelpEvent>
#include <QStyledItemDelegate>
#include <QToolTip>

#include <optional>
#include <string_view>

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
