/*
 * Puts a proxy over a style of the same kind as the application's and shares one instance among
 * callers.
 */
#include "framework/widgets/FontSizedIndicators.h"

#include <QApplication>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QWidget>
#include <algorithm>

namespace {

class IndicatorStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override {
        // Four fifths of the font's height, rounded up, but never below the style's own size:
        // height 21 gives (84 + 4) / 5 = 17.
        const int own = QProxyStyle::pixelMetric(metric, option, widget);
        if (!widget || !IsIndicator(metric)) return own;
        // The style's size suits its own small font; a larger one takes the box along.
        return std::max(own, (widget->fontMetrics().height() * 4 + 4) / 5);
    }

private:
    static bool IsIndicator(PixelMetric metric) {
        return metric == PM_IndicatorWidth || metric == PM_IndicatorHeight ||
               metric == PM_ExclusiveIndicatorWidth || metric == PM_ExclusiveIndicatorHeight;
    }
};

}  // namespace

QStyle* FontSizedIndicators() {
    // Becomes null when qApp deletes its child, so a later call makes a new style instead of
    // returning a dangling pointer.
    static QPointer<QStyle> style;
    if (!style) {
        style = new IndicatorStyle(QStyleFactory::create(QApplication::style()->name()));
        style->setParent(qApp);
    }
    return style;
}
