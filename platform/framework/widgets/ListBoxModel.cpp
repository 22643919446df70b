#include "framework/widgets/ListBoxModel.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace {

// The platform's order for list boxes: bytes compared with ASCII letters folded.
int CompareFolded(std::string_view a, std::string_view b) {
    const size_t common = std::min(a.size(), b.size());
    // Neighbours in a long list share long beginnings: equal bytes are passed eight at
    // a time, as equal bytes are equal folded too.
    size_t i = 0;
    for (std::uint64_t x, y; i + sizeof x <= common; i += sizeof x) {
        std::memcpy(&x, a.data() + i, sizeof x);
        std::memcpy(&y, b.data() + i, sizeof y);
        if (x != y) {
            // Straight to the first byte that differs.
            if constexpr (std::endian::native == std::endian::little)
                i += static_cast<size_t>(std::countr_zero(x ^ y)) / 8;
            break;
        }
    }
    for (; i < common; ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

}  // namespace

int ListBoxModel::rowCount(const QModelIndex& parent) const {
    // The view learns of a batch only when it ends.
    return parent.isValid() ? 0 : static_cast<int>(batching_ ? shown_ : entries_.size());
}

QVariant ListBoxModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !Valid(index.row())) return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole || role == Qt::AccessibleTextRole)
        return QString::fromLocal8Bit(QByteArrayView(Text(index.row())));
    return {};
}

void ListBoxModel::Clear() {
    beginResetModel();
    entries_.clear();
    entries_.shrink_to_fit();
    texts_.clear();
    texts_.shrink_to_fit();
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
    // Entries mostly come in order already: then there is nothing to move.
    auto before = [this](const Entry& a, const Entry& b) {
        return CompareFolded(TextOf(a), TextOf(b)) < 0;
    };
    if (sorted_ && !std::is_sorted(entries_.begin(), entries_.end(), before))
        std::stable_sort(entries_.begin(), entries_.end(), before);
    batching_ = false;
    shown_ = entries_.size();
    endResetModel();
}

int ListBoxModel::SortedRow(std::string_view text) const {
    auto after = [&](size_t row) { return CompareFolded(TextOf(entries_[row]), text) <= 0; };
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

int ListBoxModel::Add(std::string_view text) {
    const Entry entry{texts_.size(), text.size(), 0};
    texts_.append(text);
    if (batching_) {
        entries_.push_back(entry);
        return Count() - 1;
    }
    const int row = sorted_ ? SortedRow(text) : Count();
    beginInsertRows({}, row, row);
    entries_.insert(entries_.begin() + row, entry);
    endInsertRows();
    return row;
}

void ListBoxModel::Remove(int row) {
    beginRemoveRows({}, row, row);
    entries_.erase(entries_.begin() + row);
    endRemoveRows();
}
