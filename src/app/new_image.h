// Pictures with their hit shapes (ImageElementEx), loaded once at start-up.
#pragma once

#include <memory>

#include "app/image.h"
#include "app/image_element.h"
#include "app/singleton.h"

class NewImage : public Singleton<NewImage> {
    friend class Singleton<NewImage>;

public:
    using Element = std::shared_ptr<ImageElementEx>;

    Element body[Image::kBodyFrames];
    Element title;
    Element boss;  // the only one with a Size: 300 x 300, whatever the picture
    Element hpRing;
    Element hpRingBackSpell;
    Element hitMark;
    Element stock;
    Element magicCircle[2];  // A, then B
    Element movie;           // not a still picture: no runs

protected:
    NewImage();
    ~NewImage() override = default;
};
