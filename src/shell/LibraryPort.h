#pragma once
// The library steps of start-up and shutdown, behind a small interface so
// that every failure path of start-up can be exercised without breaking X.
// The game uses AllegroLibraryPort; tests use a port that fails on demand.

struct BITMAP;

class LibraryPort {
  public:
    virtual ~LibraryPort() = default;
    virtual void setUformatAscii() = 0;
    virtual int allegroInit() = 0; // 0 on success
    virtual void setColorDepth(int depth) = 0;
    virtual int setGfxMode(bool fullscreen) = 0; // 800x600; 0 on success
    virtual BITMAP* createBackbuffer(int depth) = 0;
    // The back buffer's clip, the window's title and its close button's handler.
    virtual void setClipAndTitle(BITMAP* backbuffer, const char* title) = 0;
    virtual int installKeyboard() = 0;
    virtual int installMouse() = 0; // -1 on failure
    virtual int installTimer() = 0;
    virtual int installSound() = 0;
    virtual void removeSound() = 0;
    virtual void removeTimer() = 0;
    virtual void removeMouse() = 0;
    virtual void removeKeyboard() = 0;
    virtual void destroyBackbuffer(BITMAP* backbuffer) = 0;
    virtual void setTextMode() = 0;
    virtual void allegroExit() = 0;
};

// The real library.
LibraryPort* allegroLibraryPort();

// Start-up runs once per process; tests that build several games in one
// process open the gate again with this.
void allowStartupAgain();
