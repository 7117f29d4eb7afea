#include "host/sdl/video/renderer_presenter.h"

#include <cstring>

#include "host/sdl/video/display_loss.h"
#include "host/shared/viewport.h"

PixelLayout textureLayoutFor(SDL_Renderer* target) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(target, &info) != 0) {
        return PixelLayout::Argb8888;
    }
    // OpenGL keeps RGBA bytes: Mesa's software rasterizer swizzles every BGRA upload (see
    // bench/history.md). Other renderers (software, Direct3D, Metal) take BGRA words as they are.
    if (std::strncmp(info.name, "opengl", 6) == 0) {
        for (Uint32 i = 0; i < info.num_texture_formats; ++i) {
            if (info.texture_formats[i] == SDL_PIXELFORMAT_ABGR8888) {
                return PixelLayout::Abgr8888;
            }
        }
    }
    return PixelLayout::Argb8888;
}

void textureUploadRows(SDL_Texture* texture, const ScreenConverter& screen,
                       const std::vector<RowRun>& runs) {
    textureUploadRows(texture, screen.pixels(), runs);
}

void textureUploadRows(SDL_Texture* texture, const std::uint32_t* pixels,
                       const std::vector<RowRun>& runs) {
    for (const RowRun& run : runs) {
        const SDL_Rect rect{run.firstColumn, run.firstRow, run.columnCount, run.rowCount};
        SDL_UpdateTexture(texture, &rect,
                          pixels + static_cast<std::size_t>(run.firstRow) * kScreenWidth +
                              run.firstColumn,
                          static_cast<int>(ScreenConverter::kPixelPitchBytes));
    }
}

std::unique_ptr<RendererPresenter> RendererPresenter::open(SDL_Renderer* renderer,
                                                           ShownPicture& picture) {
    if (renderer == nullptr) {
        return nullptr;
    }
    std::unique_ptr<RendererPresenter> made(new RendererPresenter(renderer));
    if (!made->createTexture(picture)) {
        return nullptr;
    }
    return made;
}

// A renderer whose X connection is gone is let go without a call: SDL would wait for the dead
// server for ever.
RendererPresenter::~RendererPresenter() {
    if (displayLost()) {
        return;
    }
    if (texture_ != nullptr) {
        SDL_DestroyTexture(texture_);
    }
    SDL_DestroyRenderer(renderer_);
}

bool RendererPresenter::createTexture(ShownPicture& picture) {
    if (texture_ != nullptr) {
        SDL_DestroyTexture(texture_);
    }
    const PixelLayout layout = textureLayoutFor(renderer_);
    texture_ = SDL_CreateTexture(renderer_,
                                 layout == PixelLayout::Abgr8888 ? SDL_PIXELFORMAT_ABGR8888
                                                                 : SDL_PIXELFORMAT_ARGB8888,
                                 SDL_TEXTUREACCESS_STREAMING, kScreenWidth, kScreenHeight);
    if (texture_ == nullptr) {
        return false;
    }
    SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
    SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE); // opaque: nothing read back to blend
    pictureSetLayout(picture, layout);
    return true;
}

bool RendererPresenter::targetsReset(ShownPicture& picture) {
    // The texture's contents are gone; every row is uploaded again.
    return createTexture(picture);
}

PresentResult RendererPresenter::present(ShownPicture& picture, const std::vector<RowRun>& runs,
                                         bool /*whole*/) {
    textureUploadRows(texture_, picturePixels(picture), runs);
    int outputWidth = 0;
    int outputHeight = 0;
    SDL_GetRendererOutputSize(renderer_, &outputWidth, &outputHeight); // pixels, HiDPI included
    const ViewportRect fit = fitScreen(outputWidth, outputHeight);
    const SDL_Rect destination{fit.x, fit.y, fit.width, fit.height};
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255); // the bars around the screen
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, &destination);
    SDL_RenderPresent(renderer_);
    return PresentResult::Shown;
}
