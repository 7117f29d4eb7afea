#include "host/sdl/x11_window_image.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <bit>

#include "host/sdl/display_loss.h"
#include "host/sdl/x11_connection.h"

struct X11WindowImage::Connection {
    SDL_Window* sdlWindow = nullptr;
    Display* display = nullptr;
    Window window = 0;
    Visual* visual = nullptr;
    int depth = 0;
    GC gc = nullptr;
    XShmSegmentInfo segment{};
    XImage* image = nullptr; // with its pixels in the segment, or none yet
};

namespace {

bool attachRefused = false;

int noteAttachRefused(Display* /*display*/, XErrorEvent* /*error*/) {
    attachRefused = true;
    return 0;
}

std::optional<PixelLayout> layoutOf(const Visual& visual) {
    if (visual.green_mask != 0xFF00) {
        return std::nullopt;
    }
    if (visual.red_mask == 0xFF0000 && visual.blue_mask == 0xFF) {
        return PixelLayout::Argb8888;
    }
    if (visual.red_mask == 0xFF && visual.blue_mask == 0xFF0000) {
        return PixelLayout::Abgr8888;
    }
    return std::nullopt;
}

// The image's words are ours as they are only when the server reads them in our byte order.
constexpr int kOurByteOrder = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;

void dropImage(X11WindowImage::Connection& x) {
    if (x.image == nullptr) {
        return;
    }
    if (!displayLost()) {
        // Taken after every put sent before it; once answered, the server has let go.
        XShmDetach(x.display, &x.segment);
        XSync(x.display, False);
    }
    shmdt(x.segment.shmaddr);
    x.image->data = nullptr; // the segment's, not Xlib's to free
    XDestroyImage(x.image);
    x.image = nullptr;
    x.segment = {};
}

// An image of this size in a new segment the server has attached; false when it cannot be had.
bool makeImage(X11WindowImage::Connection& x, int width, int height) {
    XImage* image = XShmCreateImage(x.display, x.visual, unsigned(x.depth), ZPixmap, nullptr,
                                    &x.segment, unsigned(width), unsigned(height));
    if (image == nullptr) {
        return false;
    }
    if (image->bits_per_pixel != 32 || image->byte_order != kOurByteOrder) {
        XDestroyImage(image);
        return false;
    }
    const std::size_t bytes = std::size_t(image->bytes_per_line) * std::size_t(height);
    // Ours only: the server checks our credentials against the segment's owner.
    x.segment.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (x.segment.shmid < 0) {
        XDestroyImage(image);
        return false;
    }
    void* address = shmat(x.segment.shmid, nullptr, 0);
    if (address == reinterpret_cast<void*>(-1)) {
        shmctl(x.segment.shmid, IPC_RMID, nullptr);
        XDestroyImage(image);
        return false;
    }
    x.segment.shmaddr = static_cast<char*>(address);
    x.segment.readOnly = False;
    image->data = x.segment.shmaddr;
    // A server elsewhere, or one that may not see the segment, refuses it: asked and answered
    // here, with the error kept from SDL's handler.
    attachRefused = false;
    XErrorHandler previous = XSetErrorHandler(noteAttachRefused);
    const bool attached = XShmAttach(x.display, &x.segment) != 0;
    XSync(x.display, False);
    XSetErrorHandler(previous);
    // Gone once both sides let go of it.
    shmctl(x.segment.shmid, IPC_RMID, nullptr);
    if (!attached || attachRefused || displayLost()) {
        shmdt(x.segment.shmaddr);
        image->data = nullptr;
        XDestroyImage(image);
        x.segment = {};
        return false;
    }
    x.image = image;
    return true;
}

} // namespace

std::unique_ptr<X11WindowImage> X11WindowImage::open(SDL_Window* window) {
    const X11Window on = x11WindowOf(window);
    Display* display = on.display;
    if (display == nullptr || displayLost() || XShmQueryExtension(display) == False) {
        return nullptr;
    }
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, on.window, &attributes) == 0 ||
        attributes.visual == nullptr) {
        return nullptr;
    }
    const std::optional<PixelLayout> layout = layoutOf(*attributes.visual);
    if (!layout) {
        return nullptr;
    }
    std::unique_ptr<X11WindowImage> made(new X11WindowImage);
    made->x_ = std::make_unique<Connection>();
    Connection& x = *made->x_;
    x.sdlWindow = window;
    x.display = display;
    x.window = on.window;
    x.visual = attributes.visual;
    x.depth = attributes.depth;
    made->layout_ = *layout;
    // Tried once at the window's size, so a server that will not share is known now.
    int width = 0;
    int height = 0;
    SDL_GetWindowSizeInPixels(window, &width, &height);
    if (width <= 0 || height <= 0 || !makeImage(x, width, height)) {
        return nullptr;
    }
    XGCValues values{};
    values.graphics_exposures = False;
    x.gc = XCreateGC(display, x.window, GCGraphicsExposures, &values);
    if (x.gc == nullptr) {
        return nullptr; // the destructor lets the segment go
    }
    return made;
}

X11WindowImage::~X11WindowImage() {
    if (!x_) {
        return;
    }
    dropImage(*x_);
    if (x_->gc != nullptr && !displayLost()) {
        XFreeGC(x_->display, x_->gc);
    }
}

std::optional<PixelTarget> X11WindowImage::pixels(bool& remade) {
    remade = false;
    if (!x_ || displayLost()) {
        return std::nullopt;
    }
    int width = 0;
    int height = 0;
    SDL_GetWindowSizeInPixels(x_->sdlWindow, &width, &height);
    if (width <= 0 || height <= 0) {
        return std::nullopt;
    }
    if (x_->image == nullptr || x_->image->width != width || x_->image->height != height) {
        dropImage(*x_);
        if (!makeImage(*x_, width, height)) {
            return std::nullopt;
        }
        remade = true;
    }
    return PixelTarget{reinterpret_cast<std::uint8_t*>(x_->image->data), x_->image->width,
                       x_->image->height, x_->image->bytes_per_line};
}

void X11WindowImage::send(const std::vector<SDL_Rect>& rects) {
    if (!x_ || x_->image == nullptr || displayLost()) {
        return;
    }
    for (const SDL_Rect& rect : rects) {
        XShmPutImage(x_->display, x_->window, x_->gc, x_->image, rect.x, rect.y, rect.x, rect.y,
                     unsigned(rect.w), unsigned(rect.h), False);
    }
    x11Flush(x_->display);
}

void X11WindowImage::sendAll() {
    if (x_ && x_->image != nullptr) {
        send({SDL_Rect{0, 0, x_->image->width, x_->image->height}});
    }
}
