#pragma once

#include <vector>

#include "framework/face/CString.h"

// The name behind each entry of a list or combo box, kept in the entry's item data:
// two entries with the same text, or a text that cannot be taken apart again, still
// lead each to its own name.
class EntryNames {
public:
    void Clear() { names_.clear(); }
    void Reserve(size_t more) { names_.reserve(names_.size() + more); }

    // Adds an entry showing text for name; its place, or the box's error.
    template <class Box>
    int Add(Box& box, const CString& text, LPCSTR name) {
        const int at = box.AddString(text);
        if (at < 0) return at;
        box.SetItemData(at, names_.size());
        names_.emplace_back(name);
        return at;
    }

    // The name of the entry at index; false for an entry this did not add.
    template <class Box>
    bool NameAt(const Box& box, int index, CString& name) const {
        if (index < 0) return false;
        const auto entry = box.GetItemData(index);
        if (entry >= names_.size()) return false;
        name = names_[entry];
        return true;
    }

    // The name of the selected entry; false when nothing is selected.
    template <class Box>
    bool Selected(const Box& box, CString& name) const {
        return NameAt(box, box.GetCurSel(), name);
    }

private:
    std::vector<CString> names_;
};
