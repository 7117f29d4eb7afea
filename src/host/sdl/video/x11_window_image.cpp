#include "host/sdl/video/x11_window_image.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xrender.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <bit>
#include <functional>

#include "host/sdl/video/display_loss.h"
#include "host/sdl/video/x11_connection.h"
#include "host/shared/viewport.h"

struct X11WindowImage::Connection {
    SDL_Window* sdlWindow = nullptr;
    Display* display = nullptr;
    Window window = 0;
    Visual* visual = nullptr;
    int depth = 0;
    GC gc = nullptr;
    XShmSegmentInfo segment{};
    XImage* image = nullptr; // with its pixels in the segment, or none yet
    // Where the server scales: the segment as a pixmap, drawn through RENDER into the window.
    Pixmap pixmap = 0;
    Picture source = 0;
    Picture destination = 0;
    int windowWidth = 0; // the window's size at the last look
    int windowHeight = 0;
    ViewportRect transformFit{}; // what the source's transform scales to
};

namespace {

// The requests taken, on a connection that is still there.
bool serverTakes(Display* display, const std::function<bool()>& requests) {
    return x11ServerTakes(display, requests) && !displayLost();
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

// Lets go of what the server draws from and into; the caller then lets go of the segment.
void dropScaling(X11WindowImage::Connection& x) {
    if (!displayLost()) {
        if (x.source != 0) {
            XRenderFreePicture(x.display, x.source);
        }
        if (x.destination != 0) {
            XRenderFreePicture(x.display, x.destination);
        }
        if (x.pixmap != 0) {
            XFreePixmap(x.display, x.pixmap);
        }
    }
    x.source = 0;
    x.destination = 0;
    x.pixmap = 0;
    x.transformFit = {};
}

void dropImage(X11WindowImage::Connection& x) {
    dropScaling(x);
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
    XImage* image =
        XShmCreateImage(x.display, x.visual, static_cast<unsigned>(x.depth), ZPixmap, nullptr,
                        &x.segment, static_cast<unsigned>(width), static_cast<unsigned>(height));
    if (image == nullptr) {
        return false;
    }
    if (image->bits_per_pixel != 32 || image->byte_order != kOurByteOrder) {
        XDestroyImage(image);
        return false;
    }
    const std::size_t bytes =
        static_cast<std::size_t>(image->bytes_per_line) * static_cast<std::size_t>(height);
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
    // here.
    const bool attached =
        serverTakes(x.display, [&x] { return XShmAttach(x.display, &x.segment) != 0; });
    // Gone once both sides let go of it.
    shmctl(x.segment.shmid, IPC_RMID, nullptr);
    if (!attached) {
        shmdt(x.segment.shmaddr);
        image->data = nullptr;
        XDestroyImage(image);
        x.segment = {};
        return false;
    }
    x.image = image;
    return true;
}

// The screen's own pixels in a segment the server also has as a pixmap, which it draws into the
// window scaled, each window pixel from the screen pixel under its centre. False, with nothing
// kept, where the server has no RENDER or cannot make a pixmap of shared memory.
bool makeScaledImage(X11WindowImage::Connection& x) {
    int eventBase = 0;
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    if (XRenderQueryExtension(x.display, &eventBase, &errorBase) == False ||
        XRenderQueryVersion(x.display, &major, &minor) == 0 || (major == 0 && minor < 6)) {
        return false; // transforms and filters came in 0.6
    }
    int shmMajor = 0;
    int shmMinor = 0;
    Bool sharedPixmaps = False;
    if (XShmQueryVersion(x.display, &shmMajor, &shmMinor, &sharedPixmaps) == False ||
        sharedPixmaps == False || XShmPixmapFormat(x.display) != ZPixmap) {
        return false;
    }
    XRenderPictFormat* format = XRenderFindVisualFormat(x.display, x.visual);
    if (format == nullptr || !makeImage(x, kScreenWidth, kScreenHeight)) {
        return false;
    }
    const bool made = serverTakes(x.display, [&x, format] {
        x.pixmap = XShmCreatePixmap(
            x.display, x.window, x.segment.shmaddr, &x.segment, static_cast<unsigned>(kScreenWidth),
            static_cast<unsigned>(kScreenHeight), static_cast<unsigned>(x.depth));
        XRenderPictureAttributes attributes{};
        x.source = XRenderCreatePicture(x.display, x.pixmap, format, 0, &attributes);
        x.destination = XRenderCreatePicture(x.display, x.window, format, 0, &attributes);
        XRenderSetPictureFilter(x.display, x.source, FilterNearest, nullptr, 0);
        return true;
    });
    if (!made) {
        // What the server refused to make is not there to free: its errors stay quiet too.
        serverTakes(x.display, [&x] {
            dropImage(x);
            return true;
        });
        return false;
    }
    return true;
}

// Scales the source to the fit, when it is not already.
void scaleTo(X11WindowImage::Connection& x, const ViewportRect& fit) {
    if (x.transformFit == fit) {
        return;
    }
    // The transform takes a window pixel, from the fit's corner, to the screen.
    XTransform transform{};
    transform.matrix[0][0] = XDoubleToFixed(double(kScreenWidth) / fit.width);
    transform.matrix[1][1] = XDoubleToFixed(double(kScreenHeight) / fit.height);
    transform.matrix[2][2] = XDoubleToFixed(1.0);
    XRenderSetPictureTransform(x.display, x.source, &transform);
    x.transformFit = fit;
}

// The server draws these screen rectangles into the window at the fit.
void compositeScaled(X11WindowImage::Connection& x, const std::vector<SDL_Rect>& rects) {
    const ViewportRect fit = fitScreen(x.windowWidth, x.windowHeight);
    if (fit.width <= 0 || fit.height <= 0) {
        return;
    }
    scaleTo(x, fit);
    for (const SDL_Rect& rect : rects) {
        const int left = firstTargetAtOrAfter(rect.x, fit.width, kScreenWidth);
        const int right = firstTargetAtOrAfter(rect.x + rect.w, fit.width, kScreenWidth);
        const int top = firstTargetAtOrAfter(rect.y, fit.height, kScreenHeight);
        const int bottom = firstTargetAtOrAfter(rect.y + rect.h, fit.height, kScreenHeight);
        if (right > left && bottom > top) {
            XRenderComposite(x.display, PictOpSrc, x.source, None, x.destination, left, top, 0, 0,
                             fit.x + left, fit.y + top, static_cast<unsigned>(right - left),
                             static_cast<unsigned>(bottom - top));
        }
    }
}

// Black where the window shows no screen: the bars on either side of the fit.
void fillBars(X11WindowImage::Connection& x) {
    const ViewportRect fit = fitScreen(x.windowWidth, x.windowHeight);
    const int fitRight = fit.x + fit.width;
    const int fitBottom = fit.y + fit.height;
    const XRectangle bars[] = {
        {0, 0, static_cast<std::uint16_t>(x.windowWidth), static_cast<std::uint16_t>(fit.y)},
        {0, static_cast<std::int16_t>(fitBottom), static_cast<std::uint16_t>(x.windowWidth),
         static_cast<std::uint16_t>(x.windowHeight - fitBottom)},
        {0, static_cast<std::int16_t>(fit.y), static_cast<std::uint16_t>(fit.x),
         static_cast<std::uint16_t>(fit.height)},
        {static_cast<std::int16_t>(fitRight), static_cast<std::int16_t>(fit.y),
         static_cast<std::uint16_t>(x.windowWidth - fitRight),
         static_cast<std::uint16_t>(fit.height)},
    };
    XRectangle shown[4];
    int count = 0;
    for (const XRectangle& bar : bars) {
        if (bar.width > 0 && bar.height > 0) {
            shown[count++] = bar;
        }
    }
    if (count > 0) {
        const XRenderColor black{0, 0, 0, 0xFFFF};
        XRenderFillRectangles(x.display, PictOpSrc, x.destination, &black, shown, count);
    }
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
    if (width <= 0 || height <= 0 || (!makeScaledImage(x) && !makeImage(x, width, height))) {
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
    if (x_->source != 0) {
        remade = width != x_->windowWidth || height != x_->windowHeight;
        x_->windowWidth = width;
        x_->windowHeight = height;
    } else if (x_->image == nullptr || x_->image->width != width || x_->image->height != height) {
        dropImage(*x_);
        if (!makeImage(*x_, width, height)) {
            return std::nullopt;
        }
        remade = true;
    }
    return PixelTarget{reinterpret_cast<std::uint8_t*>(x_->image->data), x_->image->width,
                       x_->image->height, x_->image->bytes_per_line};
}

bool X11WindowImage::scaledByServer() const {
    return x_ && x_->source != 0;
}

void X11WindowImage::send(const std::vector<SDL_Rect>& rects) {
    if (!x_ || x_->image == nullptr || displayLost()) {
        return;
    }
    if (x_->source != 0) {
        compositeScaled(*x_, rects);
        x11Flush(x_->display);
        return;
    }
    for (const SDL_Rect& rect : rects) {
        XShmPutImage(x_->display, x_->window, x_->gc, x_->image, rect.x, rect.y, rect.x, rect.y,
                     static_cast<unsigned>(rect.w), static_cast<unsigned>(rect.h), False);
    }
    x11Flush(x_->display);
}

void X11WindowImage::sendAll() {
    if (!x_ || x_->image == nullptr || displayLost()) {
        return;
    }
    if (x_->source != 0) {
        fillBars(*x_);
    }
    send({SDL_Rect{0, 0, x_->image->width, x_->image->height}});
}
