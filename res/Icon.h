#pragma once

// Icon 128, the application icon, as an XPM image.
const char* const* MainIcon();
