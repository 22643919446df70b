#pragma once

namespace vrnksec {

// Asks sssd, through its InfoPipe responder on the system bus, whether every domain
// it serves is online. 0 when they all are; EHOSTDOWN when one is offline; ENOTCONN
// when sssd could not be asked (no system bus, no "ifp" among sssd's services, no
// answer in time).
int SssdDomainsOnline();

}  // namespace vrnksec
