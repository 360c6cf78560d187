// Pictures with their hit shapes: the declared size of one frame and the
// horizontal runs of opaque pixels of the first frame, plus the graph handles
// that draw them. Built once at start-up by the picture tables.
#pragma once

#include <memory>
#include <string>
#include <vector>

// The declared size of one frame, with the diagonal and the radius of the
// circle about the frame's centre that encloses it (the collision radius).
class Size {
public:
    Size(int w, int h);

    int w;
    int h;
    float diagonal = 0.0f;
    float radius = 0.0f;

private:
    void calcDiagonal();
};

// One run of at least two opaque pixels of a row: (x1, y) to (x2, y), both
// ends inclusive, relative to the frame's top-left pixel.
struct LineSegment {
    int x1;
    int y1;
    int x2;
    int y2;
};

class ImageElement {
public:
    ImageElement() = default;
    // Runs of the first of `frames` frames, and a Size of its own with the
    // template's width and height.
    ImageElement(const std::string& path, int frames, const std::shared_ptr<Size>& sizeTemplate);

    // Appends the runs of the first of `frames` equal frames laid side by
    // side. A picture that cannot be loaded adds nothing.
    void buildHitLines(const std::string& path, int frames);

    std::shared_ptr<Size> size;  // empty for an element made from a path alone
    std::vector<std::shared_ptr<LineSegment>> lines;
};

// A single picture: its hit shape and one graph handle (-1 when it failed).
class ImageElementEx : public ImageElement {
public:
    explicit ImageElementEx(const std::string& path);
    ImageElementEx(const std::string& path, const std::shared_ptr<Size>& size);

    int handle = -1;
};

// A bullet sheet: eight colour frames side by side in one row, the hit shape
// of the first, and one graph handle per frame (all -1 when it failed).
class ImageBulletElementEx : public ImageElement {
public:
    static constexpr int kFrames = 8;

    ImageBulletElementEx(const std::string& path, const std::shared_ptr<Size>& frameSize);

    int handles[kFrames] = {-1, -1, -1, -1, -1, -1, -1, -1};
};
