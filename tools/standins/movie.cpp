// The looping background movie: a dark, low-contrast starfield over slowly
// drifting nebula glows, encoded as Theora in Ogg. Everything in a frame is a
// periodic function of its place in the loop, so the last frame flows into
// the first and the loop has no seam.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <ogg/ogg.h>
#include <theora/theoraenc.h>

#include "canvas.h"
#include "internal.h"
#include "output.h"

namespace standins {
namespace {

// 8 seconds at 15 fps gives a loop of 120 frames.
constexpr int kW = 1280, kH = 960;
constexpr int kFps = 15;
constexpr int kFrames = kFps * 8;  // an 8 second loop
constexpr int kCell = 8;           // the nebula is computed on a coarse grid and interpolated
// One more grid point than cells each way (161 × 121), so the rightmost and bottom pixels still
// have a neighbour to interpolate towards.
constexpr int kGw = kW / kCell + 1, kGh = kH / kCell + 1;

// A nebula glow: a Gaussian of width `sigma` whose centre circles (x, y) on an ellipse of
// half-width `orbit` and half-height 0.6 × `orbit`.
struct Blob {
    double x, y, orbit, sigma, phase;
    int turns;  // whole turns per loop, so the blob is back where it started
    double r, g, b;
};

// A star that circles (x, y) at radius `orbit` once per loop and makes `twinkles` brightness
// cycles per loop.
struct Star {
    double x, y, orbit, bright, phase, twinklePhase;
    int twinkles;
    double size;
};

class Scene {
public:
    // Seed 42 fixes the scene, so each run produces the same movie.
    Scene() {
        Rng rng(42);
        const double palette[][3] = {{0.20, 0.06, 0.32}, {0.05, 0.10, 0.30}, {0.04, 0.20, 0.24},
                                     {0.24, 0.05, 0.18}, {0.10, 0.06, 0.28}, {0.03, 0.14, 0.20}};
        for (const auto& c : palette) {
            // One blob per palette colour, its centre kept 100 px from the sides and 80 px from
            // top and bottom; a coin flip picks its direction round the loop.
            blobs_.push_back({rng.range(100, kW - 100), rng.range(80, kH - 80), rng.range(60, 160),
                              rng.range(180, 340), rng.range(0, 2 * kPi), rng.uniform() < 0.5 ? 1 : -1, c[0], c[1],
                              c[2]});
        }
        for (int i = 0; i < 380; ++i) {
            // Depth ties orbit (4..22 px), peak brightness and size (0.7..2.0) together, so nearer
            // stars move more and look larger; twinkles is 1..3.
            const double depth = rng.uniform();
            stars_.push_back({rng.range(0, kW), rng.range(0, kH), 4 + 18 * depth, 0.15 + 0.35 * depth * rng.uniform(),
                              rng.range(0, 2 * kPi), rng.range(0, 2 * kPi), 1 + static_cast<int>(rng.next() % 3),
                              0.7 + 1.3 * depth});
        }
    }

    // Frame `i` of the loop into the three planes (4:2:0).
    void render(int i, std::vector<uint8_t>& y, std::vector<uint8_t>& cb, std::vector<uint8_t>& cr) {
        // theta = 2π i / 120, so frame 120 would equal frame 0, and every term using a whole
        // multiple of theta repeats without a seam.
        const double theta = 2 * kPi * i / kFrames;
        // Nebula colour on the coarse grid.
        for (int gy = 0; gy < kGh; ++gy) {
            for (int gx = 0; gx < kGw; ++gx) {
                const double px = gx * kCell, py = gy * kCell;
                // A dim base colour whose blue rises towards the bottom.
                double r = 0.015, g = 0.012, b = 0.05 + 0.03 * py / kH;
                for (const Blob& bl : blobs_) {
                    const double cx = bl.x + bl.orbit * std::cos(bl.turns * theta + bl.phase);
                    const double cy = bl.y + bl.orbit * 0.6 * std::sin(bl.turns * theta + bl.phase);
                    const double d2 = ((px - cx) * (px - cx) + (py - cy) * (py - cy)) / (bl.sigma * bl.sigma);
                    // Each blob's brightness also swings between 0.6 and 1.0 once per loop.
                    const double k = std::exp(-d2) * (0.8 + 0.2 * std::sin(theta + bl.phase));
                    r += bl.r * k;
                    g += bl.g * k;
                    b += bl.b * k;
                }
                // Studio-range YCbCr with BT.601 weights: luma 16..235 and chroma centred on 128
                // for colour in 0..1.
                gridY_[gy * kGw + gx] = 16 + 219 * (0.299 * r + 0.587 * g + 0.114 * b);
                gridCb_[gy * kGw + gx] = 128 + 224 * (-0.168736 * r - 0.331264 * g + 0.5 * b);
                gridCr_[gy * kGw + gx] = 128 + 224 * (0.5 * r - 0.418688 * g - 0.081312 * b);
            }
        }
        upsample(gridY_, y, kW, kH, 1);
        // Chroma planes are half size each way for 4:2:0, so they sample the grid with step 2.
        upsample(gridCb_, cb, kW / 2, kH / 2, 2);
        upsample(gridCr_, cr, kW / 2, kH / 2, 2);
        // Stars drift round small circles and twinkle, all in whole cycles per loop.
        for (const Star& s : stars_) {
            const double sx = s.x + s.orbit * std::cos(theta + s.phase);
            const double sy = s.y + s.orbit * std::sin(theta + s.phase);
            const double light = 255 * s.bright * (0.65 + 0.35 * std::sin(s.twinkles * theta + s.twinklePhase));
            // Each star touches a 7 × 7 pixel square round its centre.
            const int x0 = static_cast<int>(sx - 3), y0 = static_cast<int>(sy - 3);
            for (int py = y0; py <= y0 + 6; ++py) {
                for (int px = x0; px <= x0 + 6; ++px) {
                    // wrap, so stars near an edge come in on the other side
                    const int wx = (px % kW + kW) % kW, wy = (py % kH + kH) % kH;
                    // The falloff uses the unwrapped position, so a wrapped pixel gets the weight
                    // it would have if the frame continued.
                    const double dx = px + 0.5 - sx, dy = py + 0.5 - sy;
                    const double k = std::exp(-(dx * dx + dy * dy) / (s.size * s.size));
                    if (k < 0.02) continue;
                    uint8_t& v = y[static_cast<size_t>(wy) * kW + wx];
                    // Stars add to luma only and stop at 235, the top of studio range.
                    v = static_cast<uint8_t>(std::min(235.0, v + light * k));
                }
            }
        }
    }

private:
    // Bilinear from the coarse grid (one grid cell = kCell / step pixels of the plane).
    static void upsample(const std::vector<double>& grid, std::vector<uint8_t>& plane, int w, int h, int step) {
        // Maps a plane pixel centre into grid units, e.g. luma pixel 1279 to 159.94 and chroma
        // pixel 639 (step 2) to 159.875.
        const double scale = static_cast<double>(step) / kCell;
        for (int yy = 0; yy < h; ++yy) {
            const double gy = (yy + 0.5) * scale;
            // Capping the cell at kGh − 2 (and kGw − 2 below) keeps the +1 neighbour inside the
            // grid.
            const int iy = std::min(static_cast<int>(gy), kGh - 2);
            const double fy = gy - iy;
            for (int xx = 0; xx < w; ++xx) {
                const double gx = (xx + 0.5) * scale;
                const int ix = std::min(static_cast<int>(gx), kGw - 2);
                const double fx = gx - ix;
                const double* row0 = &grid[static_cast<size_t>(iy) * kGw + ix];
                const double* row1 = row0 + kGw;
                const double v = (row0[0] * (1 - fx) + row0[1] * fx) * (1 - fy) + (row1[0] * (1 - fx) + row1[1] * fx) * fy;
                // Rounded and clamped to 0..255 before narrowing to a byte.
                plane[static_cast<size_t>(yy) * w + xx] = static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L));
            }
        }
    }

    std::vector<Blob> blobs_;
    std::vector<Star> stars_;
    // gridY_ is declared first, so it is built before the two copies that take its size.
    std::vector<double> gridY_ = std::vector<double>(kGw * kGh), gridCb_ = gridY_, gridCr_ = gridY_;
};

// Moves pages from the stream into `out`: with `flush` a partial page is forced out too, otherwise
// only full pages leave.
void appendPages(ogg_stream_state& os, std::vector<uint8_t>& out, bool flush) {
    ogg_page page;
    while (flush ? ogg_stream_flush(&os, &page) : ogg_stream_pageout(&os, &page)) {
        out.insert(out.end(), page.header, page.header + page.header_len);
        out.insert(out.end(), page.body, page.body + page.body_len);
    }
}

}  // namespace

bool makeMovie(const std::string& root, std::string& error) {
    th_info info;
    th_info_init(&info);
    info.frame_width = kW;
    info.frame_height = kH;
    info.pic_width = kW;
    info.pic_height = kH;
    info.pic_x = 0;
    info.pic_y = 0;
    info.colorspace = TH_CS_UNSPECIFIED;
    info.pixel_fmt = TH_PF_420;
    // With no target bitrate the encoder works to `quality` instead.
    info.target_bitrate = 0;
    info.quality = 32;  // a dim, soft background needs little
    info.fps_numerator = kFps;
    info.fps_denominator = 1;
    info.aspect_numerator = 1;
    info.aspect_denominator = 1;
    // Allows keyframes to be up to 2^6 = 64 frames apart.
    info.keyframe_granule_shift = 6;
    th_enc_ctx* enc = th_encode_alloc(&info);
    th_info_clear(&info);
    if (!enc) {
        error = "movie encoder refused its settings";
        return false;
    }
    int speed = 0;
    // Uses the highest speed level the encoder reports, and only when that query succeeds.
    if (th_encode_ctl(enc, TH_ENCCTL_GET_SPLEVEL_MAX, &speed, sizeof(speed)) == 0) {
        th_encode_ctl(enc, TH_ENCCTL_SET_SPLEVEL, &speed, sizeof(speed));
    }

    std::vector<uint8_t> out;
    ogg_stream_state os;
    // A fixed serial number for the single logical stream.
    ogg_stream_init(&os, 0x4B4D3132);
    th_comment comment;
    th_comment_init(&comment);
    ogg_packet packet;
    bool ok = true;
    // The identification header must sit alone on the first page.
    for (int n = 0; ok; ++n) {
        // Positive for each header packet, 0 once all are out, negative on failure.
        const int r = th_encode_flushheader(enc, &comment, &packet);
        if (r == 0) break;
        if (r < 0) {
            ok = false;
            break;
        }
        ogg_stream_packetin(&os, &packet);
        if (n == 0) appendPages(os, out, true);
    }
    // Flushes the remaining headers, so the first frame's data starts on a new page.
    appendPages(os, out, true);
    th_comment_clear(&comment);

    Scene scene;
    std::vector<uint8_t> y(static_cast<size_t>(kW) * kH), cb(static_cast<size_t>(kW / 2) * (kH / 2)), cr(cb.size());
    for (int i = 0; ok && i < kFrames; ++i) {
        scene.render(i, y, cb, cr);
        th_ycbcr_buffer buf;
        buf[0] = {kW, kH, kW, y.data()};
        buf[1] = {kW / 2, kH / 2, kW / 2, cb.data()};
        buf[2] = {kW / 2, kH / 2, kW / 2, cr.data()};
        // A failed frame stops the loop, but the cleanup below still runs.
        if (th_encode_ycbcr_in(enc, buf) != 0) {
            ok = false;
            break;
        }
        const bool last = i == kFrames - 1;
        int r;
        // The last frame passes 1, so its final packet is marked as the end of the stream.
        while ((r = th_encode_packetout(enc, last ? 1 : 0, &packet)) > 0) {
            ogg_stream_packetin(&os, &packet);
            appendPages(os, out, false);
        }
        if (r < 0) ok = false;
    }
    // Flushes whatever partial page is left after the last packet.
    appendPages(os, out, true);
    ogg_stream_clear(&os);
    th_encode_free(enc);
    if (!ok) {
        error = "movie encoding failed";
        return false;
    }
    return writeFileAtomic(root + "/dat/image/background/movie/nc153131.ogv", out, error);
}

}  // namespace standins
