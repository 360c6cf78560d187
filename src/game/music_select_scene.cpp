/*
 * Moves a cursor over twenty rows of the song list, scrolling when there are more songs than rows,
 * and a fresh Z press hands the chosen index to the game scene as MusicNum.
 */
#include "game/music_select_scene.h"

#include "app/pad.h"
#include "music/music.h"
#include "platform/graphics.h"
#include "platform/text.h"

namespace {

// Going down the list scrolls once the cursor is past this row, going up
// once it is before it.
constexpr int kScrollRow = 10;
constexpr const char* kRowRule = "----------------------------------------------------------------------------------";

}  // namespace

// With 30 songs at cursor 11 and scroll 0, Down raises scroll until it reaches 10 (10 + 20 = 30),
// then moves the cursor on, and the clamp stops it at row 19.
SongSelection moveSongSelection(SongSelection s, bool down, bool up, int count) {
    const int rows = MusicSelectScene::kRows;
    if (down) {
        if (count <= rows) {
            s.cursor += 1;
        } else if (s.cursor <= kScrollRow) {
            s.cursor += 1;
        } else if (s.scroll + rows < count) {
            s.scroll += 1;
        } else {
            s.cursor += 1;
        }
    }
    if (up) {
        if (count <= rows) {
            s.cursor -= 1;
        } else if (s.cursor >= kScrollRow) {
            s.cursor -= 1;
        } else if (s.scroll > 0) {
            s.scroll -= 1;
        } else {
            s.cursor -= 1;
        }
    }
    // A cursor starting in 0..19 ends at most one row past either end, so catching exactly -1 and
    // 20 keeps it within the rows.
    if (s.cursor == -1) s.cursor = 0;
    if (s.cursor == rows) s.cursor = rows - 1;
    return s;
}

MusicSelectScene::MusicSelectScene(IOnSceneChangedListener* listener) : AbstractScene(listener) {}

void MusicSelectScene::update() {
    const Pad& pad = Pad::getInstance();
    const Music& music = Music::getInstance();
    // Value 1 is a press's first frame, so a held key moves one step.
    selection = moveSongSelection(selection, pad.get(PadButton::Down) == 1, pad.get(PadButton::Up) == 1, music.count);
    const int chosen = selection.scroll + selection.cursor;
    // A row without a song starts nothing.
    if (pad.get(PadButton::Z) == 1 && chosen < music.count) {
        Parameter parameter;
        parameter.set("MusicNum", chosen);
        listener->onSceneChanged(SceneId::Game, parameter, false);
    }
}

void MusicSelectScene::draw() {
    const platform::Colour white = platform::makeColour(255, 255, 255);
    const Music& music = Music::getInstance();
    platform::setDefaultFontSize(16);
    platform::drawString(100, 100, "音楽選択画面", white, 0);
    for (int i = 0; i < kRows; ++i) {
        // The name and the >> marker both sit 12 pixels above the row's rule.
        const int y = 162 + 30 * i;
        // Song names are the listing's bytes, handed on unchanged.
        const std::string name = music.getName(selection.scroll + i);
        platform::drawFormat(100, y - 12, white, "%s", name.c_str());
        platform::drawString(90, y, kRowRule, white, 0);
    }
    platform::drawString(50, 150 + 30 * selection.cursor, ">>", white, 0);
}
