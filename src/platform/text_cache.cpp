// Drawn strings keep their rendered picture as a texture in a bounded LRU
// cache, keyed by font, colours and text, so text that is drawn every frame
// is rendered once.
#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "platform/detail/render.h"
#include "platform/detail/text_parts.h"
#include "platform/detail/text_raster.h"

namespace platform::detail {
namespace {

// The cache keeps at most this many strings and this many bytes of pixels.
constexpr std::size_t kCacheEntries = 512;
// 64u << 20 is 67,108,864 bytes; a 500 x 40 picture counts 500 * 40 * 4 = 80,000 bytes toward it,
// so about 838 such strings would fit if the entry limit allowed.
constexpr std::size_t kCacheBytes = 64u << 20;

struct CachedText {
    std::string key;
    SDL_Texture* texture = nullptr;
    int width = 0;
    int height = 0;
    int left = 0;
    int top = 0;
    std::size_t bytes = 0;
};

// The list runs from most to least recently used, and index_ maps each key to its list node, so
// lookups and evictions avoid a scan.
class TextCache {
public:
    CachedText* find(const std::string& key) {
        auto it = index_.find(key);
        if (it == index_.end()) return nullptr;
        // Splicing moves the node to the front without copying it, so the iterator stored in
        // index_ stays valid.
        entries_.splice(entries_.begin(), entries_, it->second);
        return &*it->second;
    }

    // Callers add only a key that find has just missed, so each key has one list node.
    CachedText* add(CachedText entry) {
        bytes_ += entry.bytes;
        entries_.push_front(std::move(entry));
        index_[entries_.front().key] = entries_.begin();
        // Keep the newest entry even when it alone is over the budget.
        while (entries_.size() > 1 && (entries_.size() > kCacheEntries || bytes_ > kCacheBytes)) {
            dropLast();
        }
        return &entries_.front();
    }

    template <class Predicate>
    void dropIf(Predicate predicate) {
        for (auto it = entries_.begin(); it != entries_.end();) {
            if (predicate(*it)) {
                // Advance before dropping: erasing a list node invalidates only that node's
                // iterator.
                auto victim = it++;
                drop(victim);
            } else {
                ++it;
            }
        }
    }

    void clear() {
        while (!entries_.empty()) dropLast();
    }

    int size() const { return static_cast<int>(entries_.size()); }

private:
    void dropLast() { drop(std::prev(entries_.end())); }
    void drop(std::list<CachedText>::iterator it) {
        // The index entry is erased before the node because it->key belongs to the node being
        // erased.
        if (it->texture) SDL_DestroyTexture(it->texture);
        bytes_ -= it->bytes;
        index_.erase(it->key);
        entries_.erase(it);
    }

    std::list<CachedText> entries_;
    std::unordered_map<std::string, std::list<CachedText>::iterator> index_;
    std::size_t bytes_ = 0;
};

TextCache& textCache() {
    static TextCache cache;
    return cache;
}

// The key starts with the raw bytes of font.id; dropCachedTextOf reads that prefix back to match a
// font's entries.
std::string cacheKey(const Font& font, std::string_view text, Colour colour, Colour edgeColour) {
    std::string key;
    key.reserve(16 + text.size());
    key.append(reinterpret_cast<const char*>(&font.id), sizeof font.id);
    key.append(reinterpret_cast<const char*>(&colour), sizeof colour);
    // Fonts without an edge look the same whatever edge colour is passed.
    const Colour edge = font.edge > 0 ? edgeColour : 0;
    key.append(reinterpret_cast<const char*>(&edge), sizeof edge);
    key.append(text);
    return key;
}

int maxTextureWidth(SDL_Renderer* renderer) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) == 0 && info.max_texture_width > 0) {
        // Capping at the renderer's limit keeps SDL_CreateTexture from being asked for a texture
        // wider than it can make.
        return std::min(kMaxTextPixels, info.max_texture_width);
    }
    return kMaxTextPixels;
}

}  // namespace

int drawWith(Font* font, int x, int y, const char* text, Colour colour, Colour edgeColour) {
    if (!font || !text) return -1;
    SDL_Renderer* renderer = detail::renderer();
    if (!renderer) return -1;
    const std::string_view span(text);
    if (span.empty()) return 0;

    // Only the low 24 bits matter to the renderer, so colours differing only in the top byte share
    // one entry.
    const std::string key = cacheKey(*font, span, colour & 0xFFFFFF, edgeColour & 0xFFFFFF);
    TextCache& cache = textCache();
    CachedText* entry = cache.find(key);
    if (!entry) {
        TextImage image = renderText(*font, span, colour, edgeColour, maxTextureWidth(renderer));
        CachedText fresh;
        fresh.key = key;
        if (image.width > 0 && image.height > 0) {
            fresh.texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                              image.width, image.height);
            // A failed texture is not cached, so the next call with this text renders it again.
            if (!fresh.texture) return -1;
            SDL_UpdateTexture(fresh.texture, nullptr, image.pixels.data(), image.width * 4);
            SDL_SetTextureBlendMode(fresh.texture, SDL_BLENDMODE_BLEND);
            fresh.width = image.width;
            fresh.height = image.height;
            fresh.left = image.left;
            fresh.top = image.top;
            // Four bytes per ARGB pixel.
            fresh.bytes = image.pixels.size() * 4;
        }
        // A text that shows nothing (spaces only) is cached as such.
        entry = cache.add(std::move(fresh));
    }
    // An entry with no texture stands for text that draws nothing; it still counts as a success.
    if (!entry->texture) return 0;
    // left and top can be negative when a glyph reaches above or left of the text's corner, moving
    // the picture up or left of (x, y).
    const SDL_FRect dst{static_cast<float>(x + entry->left), static_cast<float>(y + entry->top),
                        static_cast<float>(entry->width), static_cast<float>(entry->height)};
    detail::drawTextureBlended(entry->texture, nullptr, dst);
    return 0;
}

void dropCachedTextOf(uint64_t fontId) {
    textCache().dropIf([fontId](const CachedText& entry) {
        uint64_t entryId;
        // Reads the font id from the first bytes of the key, matching the layout cacheKey writes.
        std::memcpy(&entryId, entry.key.data(), sizeof entryId);
        return entryId == fontId;
    });
}

void clearTextCache() { textCache().clear(); }

int textCacheSize() { return textCache().size(); }

}  // namespace platform::detail
