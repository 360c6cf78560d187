#include "app/image_element.h"

#include <cmath>

#include "platform/graphics.h"

Size::Size(int w, int h) : w(w), h(h) {
    calcDiagonal();
    radius = diagonal * 0.5f;
}

void Size::calcDiagonal() {
    // Each square is taken in double and rounded to float, the sum is a float
    // sum, and the root is rounded back to float.
    const float heightSquared = static_cast<float>(std::pow(static_cast<double>(static_cast<float>(h)), 2.0));
    const float widthSquared = static_cast<float>(std::pow(static_cast<double>(static_cast<float>(w)), 2.0));
    const float sum = heightSquared + widthSquared;
    diagonal = static_cast<float>(std::sqrt(static_cast<double>(sum)));
}

ImageElement::ImageElement(const std::string& path, int frames, const std::shared_ptr<Size>& sizeTemplate) {
    buildHitLines(path, frames);
    if (sizeTemplate) size = std::make_shared<Size>(sizeTemplate->w, sizeTemplate->h);
}

void ImageElement::buildHitLines(const std::string& path, int frames) {
    const int image = platform::loadSoftImage(path.c_str());
    if (image == -1) return;
    int width = 0;
    int height = 0;
    if (platform::softImageSize(image, &width, &height) != 0 || frames <= 0) {
        platform::deleteSoftImage(image);
        return;
    }
    // Only the first frame is scanned; a run that reaches its last column
    // ends there, whatever the next frame holds.
    const int last = width / frames - 1;
    if (last < 0) {
        platform::deleteSoftImage(image);
        return;
    }
    std::vector<uint8_t> alpha(static_cast<std::size_t>(last) + 1);
    auto opaque = [&alpha](int x) { return alpha[static_cast<std::size_t>(x)] != 0; };
    for (int y = 0; y < height; ++y) {
        if (platform::softImageRowAlpha(image, y, 0, last + 1, alpha.data()) != 0) break;
        int x = 0;
        while (x <= last) {
            if (!opaque(x)) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < last && opaque(x + 1)) ++x;
            // A lone opaque pixel makes no run.
            if (x > start) lines.push_back(std::make_shared<LineSegment>(LineSegment{start, y, x, y}));
            x += 1;
        }
    }
    platform::deleteSoftImage(image);
}

ImageElementEx::ImageElementEx(const std::string& path) {
    buildHitLines(path, 1);
    handle = platform::loadGraph(path.c_str());
}

ImageElementEx::ImageElementEx(const std::string& path, const std::shared_ptr<Size>& size)
    : ImageElement(path, 1, size) {
    handle = platform::loadGraph(path.c_str());
}

ImageBulletElementEx::ImageBulletElementEx(const std::string& path, const std::shared_ptr<Size>& frameSize)
    : ImageElement(path, kFrames, frameSize) {
    if (!frameSize) return;
    if (platform::loadStripGraphs(path.c_str(), kFrames, kFrames, 1, frameSize->w, frameSize->h, handles) != 0) {
        for (int& h : handles) h = -1;
    }
}
