#include "vrnksec/AccountWalk.h"

#include <cstring>

namespace vrnksec {

bool AccountWalk::Continues(const char* group, std::uint32_t resume) const {
    return accounts_ && resume != 0 && resume == next_ && std::strcmp(group, group_.c_str()) == 0;
}

void AccountWalk::Begin(std::string_view group,
                        std::shared_ptr<const std::vector<const Account*>> accounts,
                        GroupRef members) {
    group_ = group;
    accounts_ = std::move(accounts);
    members_ = std::move(members);
    next_ = 0;
}

const Account* AccountWalk::Find(std::uint32_t& at) const {
    static const std::vector<const Account*> none;
    const std::vector<const Account*>& accounts = accounts_ ? *accounts_ : none;
    for (; at < accounts.size(); ++at)
        if (!members_ || !members_->Holds(*accounts[at])) return accounts[at];
    at = static_cast<std::uint32_t>(accounts.size());
    return nullptr;
}

void AccountWalk::End() {
    accounts_.reset();
    members_.reset();
    next_ = 0;
}

}  // namespace vrnksec
