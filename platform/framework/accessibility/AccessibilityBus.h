#pragma once

// A program started by pkexec keeps no session bus, through which the toolkit would
// ask where the accessibility bus is: the desktop's launcher also puts that address on
// the X display's root window, where assistive technology looks for it.

// Before the toolkit starts: takes the root window's address as the toolkit's
// accessibility bus when the environment names no bus, and only a plain local socket
// of the person who started the program.
void FindAccessibilityBus();
// Once the toolkit runs: makes sure it announces the program on a bus it was given,
// which the toolkit of this platform fails to do by itself.
void AnnounceOnAccessibilityBus();
