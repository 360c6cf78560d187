// The song list: 20 visible rows of the play list with a cursor, scrolling
// when there are more songs; Z starts a game with the chosen song.
#pragma once

#include "app/scene.h"

// The cursor row and the play-list index shown in row 0.
struct SongSelection {
    int cursor = 0;
    int scroll = 0;
};

// One frame of cursor movement for a list of `count` songs: Down first, then
// Up, then the cursor is kept within the 20 rows.
SongSelection moveSongSelection(SongSelection selection, bool down, bool up, int count);

class MusicSelectScene : public AbstractScene {
public:
    static constexpr int kRows = 20;

    explicit MusicSelectScene(IOnSceneChangedListener* listener);

    void update() override;
    void draw() override;

    int getCursor() const { return selection.cursor; }
    int getScroll() const { return selection.scroll; }

private:
    SongSelection selection;
};
