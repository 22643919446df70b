#pragma once

// Icon 128, the application icon, as an XPM image.
const char* const* MainIcon();
// The same icon as a scalable drawing (SVG): the one the package installs.
const char* MainIconDrawing();
