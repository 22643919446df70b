#pragma once

// Ports of the loopback address, for servers a test starts of its own.
namespace loopback {

// A port that nothing listens on now.
int FreePort();
// Whether something accepts connections on the port now.
bool Listening(int port);

}  // namespace loopback
