// Text, buttons and hit tests of the platform's own small windows.
#include "platform/detail/dialog_parts.h"

#include <cstdint>
#include <vector>

#include "platform/detail/text_raster.h"

namespace platform::detail {

// Rasterises the string and uploads it as a blended texture; a null renderer, failed rasterising,
// an empty image or a failed texture all return a default DialogText, which drawTextCentred then
// skips.
DialogText makeDialogText(SDL_Renderer* renderer, const char* utf8, int pixelSize) {
    DialogText t;
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    if (!renderer || !rasteriseText(utf8, pixelSize, pixels, w, h) || w <= 0 || h <= 0) return t;
    SDL_Texture* texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h);
    if (!texture) return t;
    // The pitch is w * 4 because each pixel is one 32-bit value.
    SDL_UpdateTexture(texture, nullptr, pixels.data(), w * 4);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    // Rasterised white; the windows' text is black.
    SDL_SetTextureColorMod(texture, 0, 0, 0);
    t.texture = texture;
    t.width = w;
    t.height = h;
    return t;
}

void destroyDialogText(DialogText& text) {
    if (text.texture) SDL_DestroyTexture(text.texture);
    // Resetting to the default leaves no dangling pointer, so destroying twice does nothing.
    text = DialogText{};
}

void drawTextCentred(SDL_Renderer* renderer, const DialogText& text, const SDL_Rect& box) {
    if (!text.texture) return;
    // Integer halving centres the text; text wider than the box spills evenly on both sides, e.g.
    // box width 100 and text width 120 give x - 10.
    const SDL_Rect dst{box.x + (box.w - text.width) / 2, box.y + (box.h - text.height) / 2, text.width, text.height};
    SDL_RenderCopy(renderer, text.texture, nullptr, &dst);
}

bool nextEventWithin(SDL_Event& event, Uint32 timeoutMs) {
    // Short enough that a click or key feels immediate.
    constexpr Uint32 kPollMs = 5;
    // Unsigned subtraction keeps the elapsed time right even when SDL_GetTicks wraps round.
    const Uint32 start = SDL_GetTicks();
    for (;;) {
        if (SDL_PollEvent(&event)) return true;
        // A timeout of 0 still polls once before giving up.
        if (SDL_GetTicks() - start >= timeoutMs) return false;
        SDL_Delay(kPollMs);
    }
}

bool rectContains(const SDL_Rect& rect, int x, int y) {
    const SDL_Point p{x, y};
    return SDL_PointInRect(&p, &rect) == SDL_TRUE;
}

void drawPushButton(SDL_Renderer* r, const SDL_Rect& box, const DialogText& text, bool held, bool isDefault) {
    // A held button fills light blue, any other flat grey.
    SDL_SetRenderDrawColor(r, held ? 204 : 225, held ? 228 : 225, held ? 247 : 225, 255);
    SDL_RenderFillRect(r, &box);
    // The default button's blue border is drawn twice, the second one pixel inside, so it is two
    // pixels thick.
    SDL_SetRenderDrawColor(r, isDefault ? 0 : 173, isDefault ? 120 : 173, isDefault ? 215 : 173, 255);
    SDL_RenderDrawRect(r, &box);
    if (isDefault) {
        const SDL_Rect inner{box.x + 1, box.y + 1, box.w - 2, box.h - 2};
        SDL_RenderDrawRect(r, &inner);
    }
    drawTextCentred(r, text, box);
}

}  // namespace platform::detail
