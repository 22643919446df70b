#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "vrnksec/AccountCache.h"

namespace vrnksec {

// A walk through the regular accounts outside one group, an account per call, carried
// from call to call by the caller's resume value. It goes on over the listing and the
// group it began with: a refresh part way neither skips nor repeats an account, and a
// further call asks the account system nothing again.
class AccountWalk {
public:
    // Whether a call for this group, at this resume value, goes on with this walk; a
    // walk that is begun again (resume 0) sees the account system as it is now.
    bool Continues(const char* group, std::uint32_t resume) const;
    void Begin(std::string_view group, std::shared_ptr<const std::vector<const Account*>> accounts,
               GroupRef members);
    // The first account outside the group at or after at, with at moved to it; null at
    // the end, with at at the end.
    const Account* Find(std::uint32_t& at) const;
    // The account at at was handed out: the walk goes on after it.
    void HandedOut(std::uint32_t at) { next_ = at + 1; }
    // Lets go of the listing, which a later refresh may have replaced.
    void End();

private:
    std::string group_;
    std::shared_ptr<const std::vector<const Account*>> accounts_;
    GroupRef members_;
    std::uint32_t next_ = 0;
};

}  // namespace vrnksec
