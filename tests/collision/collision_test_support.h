// Small Movers with hand-made hit shapes for the collision tests.
#pragma once

#include <memory>
#include <vector>

#include "app/image_element.h"
#include "collision/cell_list.h"
#include "collision/mover.h"

namespace coltest {

struct HitRun {
    int x1, y, x2;
};

// Elements built from a path that does not exist (so no runs are scanned and
// no picture is loaded), then given the runs by hand.
std::shared_ptr<ImageBulletElementEx> sheet(int w, int h, const std::vector<HitRun>& runs);
std::shared_ptr<ImageElementEx> picture(int w, int h, const std::vector<HitRun>& runs);
// A picture made from a path alone: runs but no declared size.
std::shared_ptr<ImageElementEx> pictureWithoutSize(const std::vector<HitRun>& runs);
// The runs of a filled disc as wide as the frame, row by row.
std::vector<HitRun> discRuns(int diameter);

class TestMover : public Mover {
public:
    TestMover(float x, float y, float r) : fx(x), fy(y) { set(x, y, r); }

    float getX() const override { return fx; }
    float getY() const override { return fy; }
    float getAngle() const override { return angle; }
    std::shared_ptr<ImageElementEx> getImageElement() const override { return pictureElement; }
    std::shared_ptr<ImageBulletElementEx> getImageBulletElement() const override { return bulletElement; }

    void moveTo(float x, float y) {
        fx = x;
        fy = y;
    }

    float fx;
    float fy;
    float angle = 0.0f;
    std::shared_ptr<ImageElementEx> pictureElement;
    std::shared_ptr<ImageBulletElementEx> bulletElement;
};

// A Mover at (x, y) with a 16 x 16 disc sheet and its radius, 11.313708.
std::unique_ptr<TestMover> disc16(float x, float y);

// The owners of the nodes of ring `index`, from the front.
std::vector<Mover*> ringOf(const CellList& grid, int index);

}  // namespace coltest
