#pragma once

#include <string>
#include <vector>

#include "registry/WinTypes.h"

// The window's own menu, standing in for the system menu: items the dialog appends.
class CMenu {
public:
    struct Item {
        UINT flags;
        UINT id;
        std::string text;
    };

    BOOL AppendMenu(UINT flags, UINT id = 0, LPCSTR text = nullptr);
    const std::vector<Item>& Items() const { return items_; }

private:
    std::vector<Item> items_;
};
