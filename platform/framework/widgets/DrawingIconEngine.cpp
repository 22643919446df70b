/*
 * Renders SVG bytes on demand: paint() draws straight into the caller's painter, while pixmap()
 * goes through scaledPixmap() at scale 1. Each drawing parses the bytes afresh, so clone() needs
 * nothing but them.
 */
#include "framework/widgets/DrawingIconEngine.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOption>
#include <QSvgRenderer>
#include <utility>

DrawingIconEngine::DrawingIconEngine(QByteArray drawing) : drawing_(std::move(drawing)) {}

void DrawingIconEngine::paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) {
    QSvgRenderer(drawing_).render(painter, rect);
}

QPixmap DrawingIconEngine::pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) {
    return scaledPixmap(size, mode, state, 1.0);
}

QPixmap DrawingIconEngine::scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State,
                                        qreal scale) {
    // Drawn at the device's pixels, not scaled up from the logical size.
    QPixmap image(size * scale);
    // A new pixmap's contents are undefined: without this, whatever the drawing leaves uncovered
    // would show garbage.
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        QSvgRenderer(drawing_).render(&painter, QRectF(QPointF(0, 0), QSizeF(size * scale)));
    }
    // Set only after painting, which works in device pixels: 16x16 at scale 2 is drawn as 32x32,
    // then shown as 16x16. Set earlier, the painter would scale the drawing a second time.
    image.setDevicePixelRatio(scale);
    if (mode == QIcon::Disabled && qApp) {
        QStyleOption option;
        option.palette = QApplication::palette();
        return QApplication::style()->generatedIconPixmap(mode, image, &option);
    }
    return image;
}

QIconEngine* DrawingIconEngine::clone() const {
    return new DrawingIconEngine(drawing_);
}

QString DrawingIconEngine::key() const {
    return QStringLiteral("zepdrawing");
}

QList<QSize> DrawingIconEngine::availableSizes(QIcon::Mode, QIcon::State) {
    // Any size; these are the ones a window manager picks from.
    return {QSize(16, 16), QSize(24, 24),   QSize(32, 32),  QSize(48, 48),
            QSize(64, 64), QSize(128, 128), QSize(256, 256)};
}
