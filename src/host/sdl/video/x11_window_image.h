#pragma once
// The window's pixels in memory shared with its X server. SDL's window surface waits for the
// server's answer after every update, a second wake-up each frame that shows something; this
// one only sends. The server reads the pixels when it gets to the request, so a later change
// may already be in them: it is sent too, and what the window shows in the end is the last.
// Where the server can draw a shared pixmap scaled (RENDER), the pixels are the screen's own
// 640x480 and the server draws them at the window's size: a changed pixel is written once, not
// once for each window pixel it covers.
#include <SDL.h>

#include <memory>
#include <optional>
#include <vector>

#include "host/sdl/video/surface_presenter.h"
#include "host/shared/screen_converter.h"

class X11WindowImage {
  public:
    // Nothing where the window is not on X, its visual does not take 32-bit words in one of the
    // converter's layouts, or the server cannot share memory with this program.
    static std::unique_ptr<X11WindowImage> open(SDL_Window* window);
    ~X11WindowImage();
    X11WindowImage(const X11WindowImage&) = delete;
    X11WindowImage& operator=(const X11WindowImage&) = delete;

    // The pixels: the screen's size where the server scales them, else the window's size now,
    // made again when that changed. remade says everything in them is to be drawn and sent (the
    // window's size changed); nothing when they cannot be had at this size.
    std::optional<PixelTarget> pixels(bool& remade);
    PixelLayout layout() const { return layout_; }
    // Whether the server draws the pixels at the window's size.
    bool scaledByServer() const;
    // Sends these parts of the pixels to the window, and does not wait.
    void send(const std::vector<SDL_Rect>& rects);
    // Sends all of them, with the bars around them where the server scales them.
    void sendAll();

    struct Connection; // the display, window, visual and drawing context

  private:
    X11WindowImage() = default;

    std::unique_ptr<Connection> x_;
    PixelLayout layout_ = PixelLayout::Argb8888;
};
