#pragma once

#include <QByteArray>
#include <QIconEngine>

// An icon drawn from its scalable drawing (SVG) at whatever size and scale it is
// shown, so that it stays sharp on a screen of any density.
class DrawingIconEngine : public QIconEngine {
public:
    explicit DrawingIconEngine(QByteArray drawing);

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override;
    QIconEngine* clone() const override;
    QString key() const override;
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override;

private:
    QByteArray drawing_;
};
