#pragma once

class QStyle;

// The application's style with check box and radio button indicators as tall as most
// of a line of their widget's font: a desktop font of 16 points keeps the style's
// 12 pixel box otherwise. Made once for the application, and owned by it.
QStyle* FontSizedIndicators();
