#pragma once

#include <QAbstractListModel>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The entries of a list or combo box as the program gave them: 8-bit text and a
// number of the program's, one small record each, their texts packed in one buffer
// until the box is emptied. A sorted box keeps them in the platform's order, without
// regard to case; an entry equal to others goes after them.
class ListBoxModel : public QAbstractListModel {
public:
    ListBoxModel(bool sorted, QObject* parent) : QAbstractListModel(parent), sorted_(sorted) {}

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    void Clear();
    void Reserve(size_t more) { entries_.reserve(entries_.size() + more); }
    // Returns the row the entry took; while batching, a row that holds until the batch
    // ends, when every entry takes its place at once.
    int Add(std::string_view text);
    // Entries added while batching are sorted once and shown in one go at the end.
    void SetBatching(bool batching);
    bool Batching() const { return batching_; }
    void Remove(int row);
    int Count() const { return static_cast<int>(entries_.size()); }
    std::string_view Text(int row) const { return TextOf(entries_[static_cast<size_t>(row)]); }
    std::uintptr_t Data(int row) const { return entries_[static_cast<size_t>(row)].data; }
    void SetData(int row, std::uintptr_t data) { entries_[static_cast<size_t>(row)].data = data; }
    bool Valid(int row) const { return row >= 0 && row < Count(); }

private:
    struct Entry {
        std::size_t at = 0;
        std::size_t length = 0;
        std::uintptr_t data = 0;
    };
    std::string_view TextOf(const Entry& entry) const {
        return std::string_view(texts_).substr(entry.at, entry.length);
    }
    int SortedRow(std::string_view text) const;

    bool sorted_;
    bool batching_ = false;
    // Rows below this are shown; those above were added in the current batch.
    size_t shown_ = 0;
    std::vector<Entry> entries_;
    std::string texts_;
};
