/*
 * Holds the entries of a list box as rows of a Qt list model and keeps them in order, sorted or as
 * they came. Outside a batch, an added entry goes straight to its place and the view is told of
 * that one row. Inside a batch, entries are only appended while the view goes on seeing the count
 * held in shown_; the end of the batch sorts once and resets the model.
 */
#include "framework/ListBoxModel.h"

#include <strings.h>

#include <algorithm>

int ListBoxModel::rowCount(const QModelIndex& parent) const {
    // The view learns of a batch only when it ends.
    return parent.isValid() ? 0 : static_cast<int>(batching_ ? shown_ : entries_.size());
}

QVariant ListBoxModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !Valid(index.row())) return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole || role == Qt::AccessibleTextRole)
        return QString::fromLocal8Bit(Text(index.row()));
    return {};
}

void ListBoxModel::Clear() {
    beginResetModel();
    entries_.clear();
    entries_.shrink_to_fit();
    shown_ = 0;
    endResetModel();
}

void ListBoxModel::SetBatching(bool batching) {
    if (batching == batching_) return;
    if (batching) {
        batching_ = true;
        shown_ = entries_.size();
        return;
    }
    beginResetModel();
    // The order one by one would have given: equal entries keep the order they came in.
    if (sorted_)
        std::stable_sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
            return strcasecmp(a.text.c_str(), b.text.c_str()) < 0;
        });
    batching_ = false;
    shown_ = entries_.size();
    endResetModel();
}

// Binary search for the first row that sorts after the text, so that a duplicate lands below its
// equals. For "C" among a, c, e: the end test fails on e, mid 1 moves low to 2, mid 2 moves high
// to 2, and row 2 is returned.
int ListBoxModel::SortedRow(const std::string& text) const {
    auto after = [&](size_t row) {
        return strcasecmp(entries_[row].text.c_str(), text.c_str()) <= 0;
    };
    size_t high = entries_.size();
    // Entries mostly come in order: try the end first.
    size_t low = high > 0 && after(high - 1) ? high : 0;
    while (low < high) {
        size_t mid = (low + high) / 2;
        if (after(mid))
            low = mid + 1;
        else
            high = mid;
    }
    return static_cast<int>(low);
}

// In a batch the returned row is the place of arrival, which the closing sort may change.
int ListBoxModel::Add(std::string text) {
    if (batching_) {
        entries_.push_back(Entry{std::move(text), 0});
        return Count() - 1;
    }
    // The row is found before the text is moved into its entry, and beginInsertRows needs it
    // before entries_ changes.
    const int row = sorted_ ? SortedRow(text) : Count();
    beginInsertRows({}, row, row);
    entries_.insert(entries_.begin() + row, Entry{std::move(text), 0});
    endInsertRows();
    return row;
}

void ListBoxModel::Remove(int row) {
    beginRemoveRows({}, row, row);
    entries_.erase(entries_.begin() + row);
    endRemoveRows();
}
