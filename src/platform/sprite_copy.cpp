// Additive and blended copies of sprites onto the back buffer's surface, four
// pixels at a time where the processor allows.
#include "platform/detail/sprite_copy.h"

#include <algorithm>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace platform::detail {
namespace {

// SDL weighs each colour by the alpha, truncating: c * a / 255.
uint32_t addPixel(uint32_t s, uint32_t d, uint32_t alphaMod) {
    uint32_t a = s >> 24;
    if (alphaMod != 255) a = a * alphaMod / 255;
    auto channel = [&](int shift) {
        const uint32_t sum = ((s >> shift) & 0xff) * a / 255 + ((d >> shift) & 0xff);
        return std::min(sum, 255u) << shift;
    };
    return (d & 0xff000000u) | channel(16) | channel(8) | channel(0);
}

uint32_t blendPixel(uint32_t s, uint32_t d) {
    const uint32_t a = s >> 24;
    if (a == 0) return d;
    if (a == 255) return s;
    auto channel = [&](uint32_t sc, int shift) {
        return ((sc * a >> 8) + (((d >> shift) & 0xff) * (255 - a) >> 8)) << shift;
    };
    return channel(255, 24) | channel((s >> 16) & 0xff, 16) | channel((s >> 8) & 0xff, 8) | channel(s & 0xff, 0);
}

uint32_t blendPicturePixel(uint32_t rgba, uint32_t d) {
    const uint32_t a = rgba >> 24;
    if (a == 0) return d;
    const uint32_t s = (rgba & 0xff00ff00u) | ((rgba >> 16) & 0xff) | ((rgba & 0xff) << 16);
    if (a == 255) return s;
    auto channel = [&](int shift) {
        return ((((d >> shift) & 0xff) * (256 - a) + ((s >> shift) & 0xff) * a) >> 8) << shift;
    };
    return ((a + ((d >> 24) * (255 - a) >> 8)) << 24) | channel(16) | channel(8) | channel(0);
}

#ifdef __SSE2__
// The alpha of each of two widened pixels in all four of its lanes.
__m128i alphaLanesOf(__m128i pixels16) {
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(pixels16, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
}

// x / 255 truncated, for every 16-bit lane (exact for all 16-bit x).
__m128i divideBy255(__m128i x) {
    return _mm_srli_epi16(_mm_mulhi_epu16(x, _mm_set1_epi16(static_cast<short>(0x8081))), 7);
}

// Two pixels widened to 16-bit lanes (B G R A B G R A), each colour
// weighted by its pixel's alpha (itself first weighted by alphaMod).
__m128i weighted(__m128i pixels, __m128i alphaMod, bool modulated) {
    __m128i a = alphaLanesOf(pixels);
    if (modulated) a = divideBy255(_mm_mullo_epi16(a, alphaMod));
    return divideBy255(_mm_mullo_epi16(pixels, a));
}
#endif

void addRow(const uint32_t* s, uint32_t* d, int n, uint32_t alphaMod) {
    int i = 0;
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    const __m128i colours = _mm_set1_epi32(0x00ffffff);
    const __m128i mod = _mm_set1_epi16(static_cast<short>(alphaMod));
    const bool modulated = alphaMod != 255;
    for (; i + 4 <= n; i += 4) {
        const __m128i sp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        // Wholly transparent pixels (a sprite's corners) add nothing.
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_andnot_si128(colours, sp), zero)) == 0xffff) continue;
        const __m128i lo = weighted(_mm_unpacklo_epi8(sp, zero), mod, modulated);
        const __m128i hi = weighted(_mm_unpackhi_epi8(sp, zero), mod, modulated);
        const __m128i add = _mm_and_si128(_mm_packus_epi16(lo, hi), colours);
        __m128i* dp = reinterpret_cast<__m128i*>(d + i);
        _mm_storeu_si128(dp, _mm_adds_epu8(_mm_loadu_si128(dp), add));
    }
#endif
    for (; i < n; ++i) d[i] = addPixel(s[i], d[i], alphaMod);
}

#ifdef __SSE2__
// Four sprite pixels (ARGB words) onto four of the surface: wholly
// transparent ones leave it, wholly opaque ones replace it, the others take
// `mix` of the two, widened to 16-bit lanes two pixels at a time.
template <typename Mix>
void blendFour(__m128i sp, uint32_t* to, Mix mix) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i alphas = _mm_set1_epi32(static_cast<int>(0xff000000u));
    const __m128i sa = _mm_and_si128(sp, alphas);
    const __m128i clear = _mm_cmpeq_epi32(sa, zero);
    if (_mm_movemask_epi8(clear) == 0xffff) return;
    const __m128i solid = _mm_cmpeq_epi32(sa, alphas);
    __m128i* dp = reinterpret_cast<__m128i*>(to);
    const __m128i dv = _mm_loadu_si128(dp);
    const __m128i lo = mix(_mm_unpacklo_epi8(sp, zero), _mm_unpacklo_epi8(dv, zero));
    const __m128i hi = mix(_mm_unpackhi_epi8(sp, zero), _mm_unpackhi_epi8(dv, zero));
    const __m128i mixed = _mm_packus_epi16(lo, hi);
    _mm_storeu_si128(dp, _mm_or_si128(_mm_or_si128(_mm_and_si128(clear, dv), _mm_and_si128(solid, sp)),
                                      _mm_andnot_si128(_mm_or_si128(clear, solid), mixed)));
}
#endif

void blendRow(const uint32_t* s, uint32_t* d, int n) {
    int i = 0;
#ifdef __SSE2__
    const __m128i full = _mm_set1_epi16(255);
    // The sprite's alpha lane counts as 255.
    const __m128i alphaLanes = _mm_set_epi16(255, 0, 0, 0, 255, 0, 0, 0);
    auto mix = [&](__m128i src16, __m128i dst16) {
        const __m128i a = alphaLanesOf(src16);
        const __m128i weighted = _mm_srli_epi16(_mm_mullo_epi16(_mm_or_si128(src16, alphaLanes), a), 8);
        const __m128i kept = _mm_srli_epi16(_mm_mullo_epi16(dst16, _mm_sub_epi16(full, a)), 8);
        return _mm_add_epi16(weighted, kept);
    };
    for (; i + 4 <= n; i += 4) blendFour(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i)), d + i, mix);
#endif
    for (; i < n; ++i) d[i] = blendPixel(s[i], d[i]);
}

void blendPictureRow(const uint32_t* s, uint32_t* d, int n) {
    int i = 0;
#ifdef __SSE2__
    const __m128i greens = _mm_set1_epi32(static_cast<int>(0xff00ff00u));
    const __m128i low = _mm_set1_epi32(0xff);
    const __m128i whole = _mm_set1_epi16(256);
    // The picture's alpha counts as 256 in its own lane, and the surface's
    // alpha is kept by 255 - a, not 256 - a.
    const __m128i alphaLaneSource = _mm_set_epi16(256, 0, 0, 0, 256, 0, 0, 0);
    const __m128i alphaLaneOne = _mm_set_epi16(1, 0, 0, 0, 1, 0, 0, 0);
    const __m128i colourLanes = _mm_set_epi16(0, -1, -1, -1, 0, -1, -1, -1);
    auto mix = [&](__m128i src16, __m128i dst16) {
        const __m128i a = alphaLanesOf(src16);
        const __m128i source = _mm_or_si128(_mm_and_si128(src16, colourLanes), alphaLaneSource);
        const __m128i keep = _mm_sub_epi16(_mm_sub_epi16(whole, a), alphaLaneOne);
        return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(dst16, keep), _mm_mullo_epi16(source, a)), 8);
    };
    for (; i + 4 <= n; i += 4) {
        const __m128i raw = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        // RGBA bytes to the surface's ARGB words: red and blue change places.
        const __m128i sp = _mm_or_si128(
            _mm_and_si128(raw, greens),
            _mm_or_si128(_mm_and_si128(_mm_srli_epi32(raw, 16), low), _mm_slli_epi32(_mm_and_si128(raw, low), 16)));
        blendFour(sp, d + i, mix);
    }
#endif
    for (; i < n; ++i) {
        uint32_t rgba = 0;
        std::memcpy(&rgba, s + i, 4);  // the bytes of a decoded picture
        d[i] = blendPicturePixel(rgba, d[i]);
    }
}

template <typename Row>
void eachRow(const uint32_t* src, int srcPitch, int w, int h, SDL_Surface* dst, int x, int y, const SDL_Rect& clip,
             Row row) {
    if (!src || !dst) return;
    SDL_Rect area{0, 0, dst->w, dst->h};
    if (!SDL_IntersectRect(&area, &clip, &area)) return;
    const int left = std::max(x, area.x), right = std::min(x + w, area.x + area.w);
    const int top = std::max(y, area.y), bottom = std::min(y + h, area.y + area.h);
    if (left >= right || top >= bottom) return;
    const auto* from = reinterpret_cast<const uint8_t*>(src);
    auto* to = static_cast<uint8_t*>(dst->pixels);
    for (int r = top; r < bottom; ++r) {
        const auto* s =
            reinterpret_cast<const uint32_t*>(from + static_cast<std::ptrdiff_t>(r - y) * srcPitch) + (left - x);
        auto* d = reinterpret_cast<uint32_t*>(to + static_cast<std::ptrdiff_t>(r) * dst->pitch) + left;
        row(s, d, right - left);
    }
}

}  // namespace

void addPixels(const uint32_t* src, int srcPitch, int w, int h, SDL_Surface* dst, int x, int y,
               const SDL_Rect& clip, uint8_t alphaMod) {
    if (alphaMod == 0) return;
    eachRow(src, srcPitch, w, h, dst, x, y, clip,
            [alphaMod](const uint32_t* s, uint32_t* d, int n) { addRow(s, d, n, alphaMod); });
}

void blendPixels(const uint32_t* src, int srcPitch, int w, int h, SDL_Surface* dst, int x, int y,
                 const SDL_Rect& clip) {
    eachRow(src, srcPitch, w, h, dst, x, y, clip, blendRow);
}

void blendPicturePixels(const uint8_t* rgba, int srcPitch, int w, int h, SDL_Surface* dst, int x, int y,
                        const SDL_Rect& clip) {
    eachRow(reinterpret_cast<const uint32_t*>(rgba), srcPitch, w, h, dst, x, y, clip, blendPictureRow);
}

}  // namespace platform::detail
