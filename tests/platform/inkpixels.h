#pragma once
#include <QImage>

// Pixels darker than mid-grey: printed text on a white page.
inline int inkPixels(const QImage &image)
{
    int ink = 0;
    const QImage img = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x)
            if (qGray(line[x]) < 100)
                ++ink;
    }
    return ink;
}
